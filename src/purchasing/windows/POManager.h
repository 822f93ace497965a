#pragma once
// The Purchase Order Manager "Purchase Order Manager": the orders of `PORec` in one grid, in four views by index,
// with New, Edit and Delete through the purchase order editor and the postings, the Goto PO Number search, Find,
// the vendor filter and Refresh. Its hidden TextMemo and TempGrid are work controls of the purchase order
// documents.
//
// Its document commands (print, file copy, PDF, quick view, clipboard, e-mail, batch) are in POManagerDocuments.cpp.

#include "masterdata/windows/ManagerForm.h"
#include "platform/ui/FormInstance.h"
#include "purchasing/POPosting.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class FrameShape;
struct POPrintRow;

class TPOManager : public TManagerForm {
    Q_OBJECT
public:
    explicit TPOManager(QWidget *parent = nullptr);

    qvn::db::Table *table() const override;

    // Handlers.
    void FormShow();
    void Button1Click(); // New
    void EdittnClick();  // Edit
    void Button2Click(); // Delete (also the Delete key anywhere in the window)
    void BTNVInvClick(); // Quick View (also a double click in the grid)
    void PrnBtnClick();
    void PrintFileCopy1Click();
    void PrinterSetup1Click();
    void BatchPrinButnClick();
    void PrnPDFClick();
    void EMInvClick();
    void ClipBtnClick();
    void FBtnClick();
    void SBVFilterClick();
    void RefreshDataBtnClick();
    void InvCloseClick();
    void POSearchEBChange();
    // The View menu, POViewLBL and POViewIndex brought in line with the index of `PORec`.
    void ShowPOIndexView();
    void showView(const QString &index);

    // --- controls (object names are the system's) ---
    QMenu *PurchaseOrder1 = nullptr;
    QMenu *View1 = nullptr;
    QMenu *Help1 = nullptr;
    QList<QAction *> ViewItems;           // ByDate1, ByNumber1, byName1, ByKeyCode1
    QToolButton *NewBtn = nullptr;        // Button1
    QToolButton *SpeedButton2 = nullptr;  // Edit
    QToolButton *SpeedButton3 = nullptr;  // Delete
    QToolButton *BTNVInv = nullptr;       // View
    QToolButton *SpeedButton1 = nullptr;  // Print
    QToolButton *BatchPrinButn = nullptr; // Batch Print
    QToolButton *SpeedButton4 = nullptr;  // Copy to Clipboard
    QToolButton *PrnPDF = nullptr;        // Send to PDF
    QToolButton *EMInv = nullptr;         // Email PO
    QToolButton *FBtn = nullptr;          // Find
    QToolButton *RefreshDataBtn = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr; // Help
    QToolButton *SBVFilter = nullptr;    // Filter
    FrameShape *Shape1 = nullptr;        // the filter state behind SBVFilter
    QLabel *POViewLBL = nullptr;
    QLineEdit *POSearchEB = nullptr;    // "&Goto PO Number:", at most 10 characters (the whole PO number)
    QPlainTextEdit *TextMemo = nullptr; // hidden: plain-text bodies of the documents
    QTableWidget *TempGrid = nullptr;   // hidden: line buffer of the documents

protected:
    void showEvent(QShowEvent *event) override;
    void gridDoubleClicked() override { BTNVInvClick(); }
    void gridEnterPressed() override;
    void deleteCommand() override { Button2Click(); }
    void searchTextChanged() override { POSearchEBChange(); }
    void closeTables() override;

private:
    void buildButtons();
    void buildMenus();
    POTables poTables() const;
    POPrintRow currentPrintRow() const;
    PostingContext postingContext() const;
    void addToLabelQueue(const QString &vendNo);
    void setFilterOff();
};

extern qvn::ui::FormInstance<TPOManager> POManager;
