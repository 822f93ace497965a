#pragma once
// The Invoice Manager "Invoice Manager": every row of `Invs` (invoices, quotes, repeat masters, generated
// invoices, partial payments and deposits) in one grid, in six views by index, on the document manager base
// (DocumentManager.h) with the invoice editor and postings, the customer filter, and beside the shared commands the
// View and Customer Data quick views, the packing slip, file copy and pick list, Repeat Billing Setup and the timer.
//
// The print, PDF, packing slip, file copy, pick list and clipboard commands and the View quick view hand the current
// row to the document renderers (InvoicePrinting.h); the Email and Batch Print/Email commands live in InvoiceEmail.h
// and InvoiceBatch.h.

#include "documents/windows/DocumentManager.h"
#include "invoicing/InvoicePosting.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "platform/ui/FormInstance.h"

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

// The `Invs` index of the current view: kept while the window is closed, so a view survives closing it.
extern QString InvIndexName;

class TInvManager : public TDocumentManager {
    Q_OBJECT
public:
    explicit TInvManager(QWidget *parent = nullptr);

    qvn::db::Table *table() const override;

    // Handlers of its own.
    void BTNVInvClick(); // View (also a double click in the grid)
    void CustDataBtnClick();
    void PrintFileCopy1Click() override;
    void PrintPackingSlip1Click();
    void PrintPickList1Click();
    void RepeatBillingSetup1Click();
    void SBFilterClick() { filterClick(); }
    void TimerBtnClick();

    // --- controls (object names are the system's) ---
    QMenu *Invoice1 = nullptr;
    QToolButton *CustDataButn = nullptr; // Customer Data
    QToolButton *SpeedButton6 = nullptr; // Print Packing Slip
    QToolButton *TimerBtn = nullptr;
    QToolButton *SBFilter = nullptr; // Filter
    QLabel *ViewLBL = nullptr;
    QLineEdit *InvSearchEB = nullptr; // "&Goto Invoice Number:", at most 9 characters

protected:
    void gridDoubleClicked() override { BTNVInvClick(); }
    void addOwnCommands(Place place, QMenu *m) override;
    void addPopupCommands(QMenu *popup) override;
    void takeDraft() override;
    std::function<QString()> newDocumentPrinter() override;
    void postNew(const NewDocumentPrint &print) override;
    void newStored() override;
    void editLocked() override;
    void deleteCurrent(const QString &number) override;
    QString dispatchPrint(bool printCommand) override;

private:
    InvoiceTables invoiceTables() const;
    // The note when the customer is over the credit limit after a posting.
    void creditLimitNote(const QString &custNo, const QString &creditLimit);
    // The gate of the packing slip, pick list and file copy: only invoices of type I.
    bool isInvoice(const QString &refusal);
    PrintRow currentPrintRow() const;
    // The receipt in receipt printer mode, else the full page.
    static std::function<QString()> mainRenderer();
    // One renderer for the current row in the mode given, and its status.
    void printOneDocument(QString mode, const std::function<QString()> &render);

    InvoiceDraft m_draft; // what the editor held when it closed with OK
    NewInvoiceResult m_stored;
};

extern qvn::ui::FormInstance<TInvManager> InvManager;
