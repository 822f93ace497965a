#pragma once
// The invoice editor "New Invoice" / "Edit Invoice": customer, number, date, terms, notes, shipping address, tax,
// paid amount and up to 99 lines, with line extensions, totals and the stock figures of the current line kept up
// to date while the user types. It writes nothing: the invoice manager fills it, shows it modally and, when it
// closes with OK, posts what draft() gathers (InvoicePosting.h).
//
// The grid's rows 0 to 98 are lines 1 to 99; the values kept beside each line (cost, stock on hand, stock flag,
// stored quantity and code) travel with it through insert, delete and sort. Line 1 of an empty invoice shows the
// hint "Dbl-Click me" in its code cell: a hint, not a code, so it is never stored.

#include "invoicing/InvoiceEditing.h"
#include "invoicing/InvoicePosting.h"
#include "platform/ui/FormInstance.h"

#include "platform/ui/Form.h"

#include <QString>

#include <vector>

class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class FrameShape;

// The editor's state shared with the manager and the postings.
extern int InvEditMode;       // 0 new, 1 edit; set by the manager before showing
extern bool InvQuoteMode;     // the document is a quote; set by the manager and by the quote switch
extern QString InvOrigNumber; // the stored number while editing, trimmed, upper case; empty for a new invoice
extern QString InvOrigTotal;  // the stored total while editing (commas removed); "0" for a new invoice

inline constexpr char kLineOneHint[] = "Dbl-Click me";
inline constexpr char kProductPickHint[] =
    "Double-click on a product to select or highlight product and press the <enter> key... ";

class TEditInvoice : public qvn::ui::Form {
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
    // Grid line of the current cell (1 to 99), 0 when none.
    int currentLine() const;
    void setCurrentLine(int line, int column = 1);

    // Handlers.
    void FormShow();
    void ClearInvoiceGrid();
    void BitBtn3Click(); // Select Customer (also Label12)
    void ShipBtnClick();
    void calbuttonClick();
    void TermsBtnClick();
    void GetProdSBClick(); // Find Product
    void DeleteSBClick();
    void InsertSBClick();
    void goToLine(int line); // SpeedButton1-3
    void EditLineSBClick();
    void SBSortLinesClick();
    void UndoAllClick();
    void LinesSaveClick();
    void LinesImportClick();
    void SpeedButton8Click(); // Calculator
    void TimerBtnClick();
    void InvGridSetEditText(int line);
    void InvGridDblClick(int line, int column);
    // Enter on a code cell: a typed code is looked up, an empty one opens the product pick.
    void CodeEntered(int line);
    void IPaidChange();
    void CTaxRateChange();
    void CheckBox2Click();
    void CurCostChange();
    void AquoteClick();
    void OKButtonClick();
    // Recomputes the sub-total and discount lines and the totals (ComputeInvoiceTotals).
    void ComputeInvoiceTotals();

    // --- controls (object names are the system's) ---
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Invoice1 = nullptr;
    QMenu *LineItems1 = nullptr;
    QMenu *Tools1 = nullptr;
    FrameShape *Shape1 = nullptr;   // header frame
    FrameShape *Shape2 = nullptr;   // footer frame
    QToolButton *BitBtn3 = nullptr; // "Customers"
    QLabel *Label12 = nullptr;      // "Customer:", "Tax Exempt", "(Tax Exempt)"
    QLabel *ICustName = nullptr;
    QLabel *ICustNo = nullptr;
    QLabel *ICredLimit = nullptr;
    QLineEdit *EBSName = nullptr; // 10
    QPushButton *ShipBtn = nullptr;
    QAction *ShipToAddress1 = nullptr;
    QLineEdit *INum = nullptr;  // 9
    QLineEdit *IDate = nullptr; // "99/99/9999"
    QLabel *Label7 = nullptr;   // "Mo/Dy/Year" / "Dy/Mo/Year"
    QToolButton *calbutton = nullptr;
    QLineEdit *INVNOTES = nullptr; // 80
    QLineEdit *KeyCode = nullptr;  // 8
    QPushButton *TermsBtn = nullptr;
    QLabel *ITerms = nullptr;
    QLineEdit *IStmntNote = nullptr; // 35
    QLabel *Label4 = nullptr;        // login
    QLabel *Label11 = nullptr;       // timer state
    QLabel *StkName = nullptr;
    QLabel *StockData = nullptr;
    QLabel *StkBal = nullptr;
    QLabel *OldLineQuan = nullptr;
    QLabel *Label19 = nullptr;
    QLineEdit *CurCost = nullptr; // 10
    QToolButton *GetProdSB = nullptr;
    QToolButton *DeleteSB = nullptr;
    QToolButton *InsertSB = nullptr;
    QToolButton *SpeedButton1 = nullptr; // line 1
    QToolButton *SpeedButton2 = nullptr; // line 50
    QToolButton *SpeedButton3 = nullptr; // line 99
    QToolButton *EditLineSB = nullptr;
    QToolButton *SBSortLines = nullptr;
    QToolButton *UndoAll = nullptr;
    QToolButton *ExportButn = nullptr;
    QToolButton *ImportButn = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QToolButton *TimerBtn = nullptr;
    QTableWidget *InvGrid = nullptr;
    QLineEdit *CTaxRate = nullptr;  // 6
    QCheckBox *CheckBox2 = nullptr; // "Calculate &Tax"
    QCheckBox *Aquote = nullptr;    // "Make this a &QUOTE"
    QLabel *Inet = nullptr;
    QLabel *ITax = nullptr;
    QLabel *ITotal = nullptr;
    QLabel *BalDue = nullptr;
    QLabel *Label1 = nullptr;   // "&Paid Amount:"
    QLabel *Label9 = nullptr;   // "Balance Due:"
    QLineEdit *IPaid = nullptr; // 10
    QCheckBox *PrintFlag = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *BitBtn1 = nullptr; // Cancel
    QPushButton *BitBtn2 = nullptr; // Help
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

    // The customer's flags: "N" tax exempt (the tax switch off and disabled), "Y" credit hold.
    QString Taxable = QStringLiteral("Y");

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Grid rows count from 0, the system's lines from 1.
    static int rowOf(int line) { return line - 1; }
    // The quantity a new line starts with (the forms options' default).
    static QString defaultQuantity();
    void buildControls();
    void buildMenus();
    void buildGrid();
    // The lines into the grid (all, or one), and the line's cells from the grid.
    void showLines();
    void showLine(int line);
    void takeCellsFromGrid(int line);
    // The stock labels of the current line.
    void showStock(const LineStockView &view);
    void clearStockLabels();
    void applyTaxSwitch(const QString &exemptCaption);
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
    bool m_updating = false;
    bool m_keepContents = false;
    bool m_hint = false;
};

extern qvn::ui::FormInstance<TEditInvoice> EditInvoice;
