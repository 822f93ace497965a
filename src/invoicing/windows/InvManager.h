#pragma once
// The Invoice Manager "Invoice Manager": every row of `Invs` (invoices, quotes, repeat masters, generated
// invoices, partial payments and deposits) in one grid, in six views by index, with New, Edit and Delete through
// the invoice editor and the postings, the Goto Invoice Number search, Find, the customer filter, the View and
// Customer Data quick views, and the document commands. Its hidden TextMemo and TempGrid are work controls the
// document text builders use.
//
// The print, PDF, packing slip, file copy, pick list and clipboard commands and the View quick view hand the current
// row to the document renderers (InvoicePrinting.h); the Email and Batch Print/Email commands live in InvoiceEmail.h
// and InvoiceBatch.h.

#include "invoicing/InvoicePosting.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/ui/FormInstance.h"

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class FrameShape;

// The `Invs` index of the current view: kept while the window is closed, so a view survives closing it.
extern QString InvIndexName;

class TInvManager : public TManagerForm {
    Q_OBJECT
public:
    explicit TInvManager(QWidget *parent = nullptr);

    qvn::db::Table *table() const override;

    // Handlers.
    void FormShow();
    void Button1Click(); // New
    void EdittnClick();  // Edit
    void Button2Click(); // Delete (also the Delete key anywhere in the window)
    void BTNVInvClick(); // View (also a double click in the grid)
    void CustDataBtnClick();
    void PrnBtnClick();
    void PrintFileCopy1Click();
    void PrintPackingSlip1Click();
    void PrintPickList1Click();
    void BatchPrinButnClick();
    void PrinterSetup1Click();
    void PrnPDFClick();
    void EMInvClick();
    void ClipBtnClick();
    void RepeatBillingSetup1Click();
    void FBtnClick();
    void SBFilterClick();
    void RefreshDataBtnClick();
    void TimerBtnClick();
    void InvCloseClick();
    void InvSearchEBChange();
    // The view menu, ViewLBL and InvIndexName brought in line with the index of `Invs`.
    void SyncInvoiceView();
    void showView(const QString &index);

    // --- controls (object names are the system's) ---
    QMenu *Invoice1 = nullptr;
    QMenu *View1 = nullptr;
    QMenu *Help1 = nullptr;
    QList<QAction *> ViewItems;           // ByDate1 ... ByPaidDate1
    QToolButton *NewBtn = nullptr;        // Button1
    QToolButton *SpeedButton2 = nullptr;  // Edit
    QToolButton *SpeedButton3 = nullptr;  // Delete
    QToolButton *BTNVInv = nullptr;       // View
    QToolButton *CustDataButn = nullptr;  // Customer Data
    QToolButton *SpeedButton1 = nullptr;  // Print
    QToolButton *BatchPrinButn = nullptr; // Batch Print/Email
    QToolButton *SpeedButton4 = nullptr;  // Copy to Clipboard
    QToolButton *PrnPDF = nullptr;        // Send to PDF
    QToolButton *EMInv = nullptr;         // Email Invoice
    QToolButton *SpeedButton6 = nullptr;  // Print Packing Slip
    QToolButton *FBtn = nullptr;          // Find
    QToolButton *RefreshDataBtn = nullptr;
    QToolButton *TimerBtn = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr; // Help
    QToolButton *SBFilter = nullptr;     // Filter
    FrameShape *Shape1 = nullptr;        // the filter state behind SBFilter
    QLabel *ViewLBL = nullptr;
    QLineEdit *InvSearchEB = nullptr;   // "&Goto Invoice Number:", at most 9 characters
    QPlainTextEdit *TextMemo = nullptr; // hidden: plain-text bodies of the text builders
    QTableWidget *TempGrid = nullptr;   // hidden: work grid of the clipboard text builder

protected:
    void showEvent(QShowEvent *event) override;
    void gridDoubleClicked() override { BTNVInvClick(); }
    void gridEnterPressed() override;
    void deleteCommand() override { Button2Click(); }
    void searchTextChanged() override { InvSearchEBChange(); }
    void closeTables() override;

private:
    void buildButtons();
    void buildMenus();
    InvoiceTables invoiceTables() const;
    // What Edit tests before it rewrites a stored document (right 3, the "A" limit, the audit trail), each
    // refusal shown.
    bool mayRewriteStoredDocument();
    PostingContext postingContext() const;
    // The note when the customer is over the credit limit after a posting.
    void creditLimitNote(const QString &custNo, const QString &creditLimit);
    void addToLabelQueue(const QString &custNo);
    // The gate of the packing slip, pick list and file copy: only invoices of type I.
    bool isInvoice(const QString &refusal);
    PrintRow currentPrintRow() const;
    // The receipt in receipt printer mode, else the full page.
    static std::function<QString()> mainRenderer();
    // One renderer for the current row in the mode given, and its status.
    void printOneDocument(QString mode, const std::function<QString()> &render);
    void setFilterOff();
};

extern qvn::ui::FormInstance<TInvManager> InvManager;
