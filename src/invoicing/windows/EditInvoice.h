#pragma once
// The invoice editor "New Invoice" / "Edit Invoice": customer, number, date, terms, notes, shipping address, tax,
// paid amount and up to 99 lines, with line extensions, totals and the stock figures of the current line kept up
// to date while the user types. It writes nothing: the invoice manager fills it, shows it modally and, when it
// closes with OK, posts what draft() gathers (InvoicePosting.h).
//
// The grid, the controls and the handlers it shares with the purchase order editor are TDocumentEditor's; the
// values kept beside each line (cost, stock on hand, stock flag, stored quantity and code) travel with it through
// insert, delete and sort.

#include "documents/windows/DocumentEditor.h"
#include "invoicing/InvoiceEditing.h"
#include "invoicing/InvoicePosting.h"
#include "platform/ui/FormInstance.h"

#include <QString>

#include <vector>

class FrameShape;

// The editor's state shared with the manager and the postings.
extern int InvEditMode;       // 0 new, 1 edit; set by the manager before showing
extern bool InvQuoteMode;     // the document is a quote; set by the manager and by the quote switch
extern QString InvOrigNumber; // the stored number while editing, trimmed, upper case; empty for a new invoice
extern QString InvOrigTotal;  // the stored total while editing (commas removed); "0" for a new invoice

class TEditInvoice : public TDocumentEditor {
    Q_OBJECT
public:
    explicit TEditInvoice(QWidget *parent = nullptr);

    // What the postings read.
    InvoiceDraft draft() const;
    // A stored document into the boxes and the grid (the edit's preparation).
    void loadStored(const StoredInvoice &stored);
    const InvoiceLines &lines() const { return m_lines; }
    const std::vector<DeletedLine> &deletedLines() const { return m_deleted; }
    // The next showing keeps the contents (a new document shown again after a refusal of its posting).
    void keepContentsOnNextShow() { m_keepContents = true; }
    // Handlers.
    void FormShow();
    void ClearInvoiceGrid();
    void BitBtn3Click() override; // Select Customer (also Label12)
    void ShipBtnClick();
    void calbuttonClick();
    void GetProdSBClick() override; // Find Product
    void DeleteSBClick() override;
    void InsertSBClick() override;
    void EditLineSBClick() override;
    void SBSortLinesClick();
    void UndoAllClick() override;
    void LinesSaveClick() override;
    void LinesImportClick() override;
    void TimerBtnClick();
    void InvGridSetEditText(int line) override;
    void InvGridDblClick(int line, int column) override;
    void CodeEntered(int line) override;
    void IPaidChange();
    void CTaxRateChange();
    void CheckBox2Click();
    void CurCostChange();
    void AquoteClick();
    void OKButtonClick() override;
    // Recomputes the sub-total and discount lines and the totals (ComputeInvoiceTotals). keepRateBox: the rate box
    // is being typed in, so an emptied box stays empty for the next rate instead of becoming "0".
    void ComputeInvoiceTotals(bool keepRateBox = false);

    // --- its own controls (object names are the system's) ---
    QMenu *Invoice1 = nullptr;
    FrameShape *Shape1 = nullptr; // header frame
    FrameShape *Shape2 = nullptr; // footer frame
    QLabel *ICredLimit = nullptr;
    QPushButton *ShipBtn = nullptr;
    QAction *ShipToAddress1 = nullptr;
    QLineEdit *IStmntNote = nullptr; // 35
    QLabel *Label11 = nullptr;       // timer state
    QLabel *StkName = nullptr;
    QLabel *StockData = nullptr;
    QLabel *StkBal = nullptr;
    QLabel *OldLineQuan = nullptr;
    QLabel *Label19 = nullptr;
    QLineEdit *CurCost = nullptr; // 10
    QToolButton *SBSortLines = nullptr;
    QToolButton *TimerBtn = nullptr;
    QCheckBox *Aquote = nullptr; // "Make this a &QUOTE"
    QLabel *BalDue = nullptr;
    QLabel *Label1 = nullptr;   // "&Paid Amount:"
    QLabel *Label9 = nullptr;   // "Balance Due:"
    QLineEdit *IPaid = nullptr; // 10

protected:
    void showEvent(QShowEvent *event) override;
    void setUpCellEditor(QLineEdit *edit, int column) const override;
    bool takeGridKey(int line, int column, const QKeyEvent &key) override;

private:
    void buildControls();
    void buildMenus();
    void buildInvoiceGrid();
    // The lines into the grid (all, or one), and the line's cells from the grid.
    void showLines();
    void showLine(int line);
    void takeCellsFromGrid(int line);
    // The stock labels of the current line.
    void showStock(const LineStockView &view);
    void clearStockLabels();
    void applyQuoteSwitch(bool quote);
    void runProductPick(int line);
    // Takes a picked or looked-up product into the line, unless its code is on another line.
    bool takeProduct(int line, const QString &code, const QString &description, const QString &price,
                     const QString &taxed, const LineValues &values);
    // The stock values of a code from `Products`: not on file gives "T" and no cost (a blank code "X").
    LineValues lookUpValues(const QString &code, const LineValues &keep);
    void runLineEditor(int line);
    void focusRefusal(const OkRefusal &refusal);

    InvoiceLines m_lines = EmptyInvoiceLines();
    std::vector<DeletedLine> m_deleted;
    bool m_keepContents = false;
};

extern qvn::ui::FormInstance<TEditInvoice> EditInvoice;
