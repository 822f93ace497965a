#pragma once
// The purchase order editor "New Purchase Order" / "Edit PO": vendor, number, date, date required, received date,
// notes, key code, terms, ship-to address, two signature lines, the tax rate and up to 99 lines, with extensions
// and totals kept up to date while the user types. It writes nothing: the purchase order manager fills it, shows
// it modally and, when it closes with OK, posts what draft() gathers (POPosting.h).
//
// The grid's rows 0 to 98 are lines 1 to 99, the columns those of the invoice editor; the line editor serves it
// in mode "P". Line 1 of an empty order shows the hint "Dbl-Click me" in its code cell: a hint, not a code, so it
// is never looked up or stored.

#include "platform/ui/FormInstance.h"
#include "purchasing/POEditing.h"
#include "purchasing/POPosting.h"

#include "platform/ui/Form.h"

#include <QString>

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

class TEditPO : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TEditPO(QWidget *parent = nullptr);

    // The boxes of a new order (the manager's New), and of a stored one (its Edit).
    void prepareNew();
    void loadStored(const StoredPO &stored, const POVendor &vendor);
    // What the postings read.
    PODraft draft() const;
    // The lines as the grid holds them.
    InvoiceLines lines() const;
    // The next showing keeps the contents (a new order shown again after a refusal of its posting).
    void keepContentsOnNextShow() { m_keepContents = true; }
    // Grid line of the current cell (1 to 99), 0 when none.
    int currentLine() const;
    void setCurrentLine(int line, int column = 1);

    // Handlers.
    void FormShow();
    void ClearPOGrid();
    void RecalcPOTotals();
    void BitBtn3Click(); // Select Vendor (also Label12)
    void Button1Click(); // Ship To
    void CalbuttonClick();
    void DateReqClick();
    void ARecCalClick();
    void TermsBtnClick();
    void MarkRecdClick();
    void GetProdSBClick();
    void EditLineSBClick();
    void DeleteSBClick();
    void InsertSBClick();
    void UndoAllClick();
    void goToLine(int line); // SpeedButton1-3
    void POSBSortLinesClick();
    void LinesSaveClick();
    void LinesImportClick();
    void SpeedButton8Click(); // Calculator
    void InvGridSetEditText(int line);
    void InvGridDblClick(int line, int column);
    // Enter on a code cell: a typed code is looked up, an empty one opens the product pick.
    void CodeEntered(int line);
    void OKButtonClick();

    // --- controls (object names are the system's) ---
    QMenuBar *MainMenu1 = nullptr;
    QMenu *PurchaseOrder1 = nullptr;
    QMenu *LineItems1 = nullptr;
    QMenu *Tools1 = nullptr;
    QAction *SelectVendor1 = nullptr;
    FrameShape *POHeaderShape = nullptr;
    FrameShape *POHeaderShape2 = nullptr;
    QToolButton *BitBtn3 = nullptr; // "Vendors"
    QLabel *Label12 = nullptr;      // "Vendor:", "Tax Exempt", "(Tax Exempt)"
    QLabel *ICustName = nullptr;
    QLabel *ICustNo = nullptr;
    QLineEdit *EBSName = nullptr; // 10
    QLineEdit *INum = nullptr;    // 9
    QLineEdit *IDate = nullptr;   // "99/99/9999"
    QToolButton *calbutton = nullptr;
    QLabel *Label7 = nullptr;      // "Mo/Dy/Year" / "Dy/Mo/Year"
    QLineEdit *INVNOTES = nullptr; // 80
    QLineEdit *KeyCode = nullptr;  // 8
    QPushButton *TermsBtn = nullptr;
    QLabel *ITerms = nullptr;
    QLineEdit *MEDateReq = nullptr;
    QToolButton *DateReq = nullptr;
    QPushButton *Button1 = nullptr;      // "&Ship To"
    QLabel *Label4 = nullptr;            // login
    QToolButton *SpeedButton1 = nullptr; // line 1
    QToolButton *SpeedButton2 = nullptr; // line 50
    QToolButton *SpeedButton3 = nullptr; // line 99
    QToolButton *POSBSortLines = nullptr;
    QToolButton *GetProdSB = nullptr;
    QToolButton *EditLineSB = nullptr;
    QToolButton *DeleteSB = nullptr;
    QToolButton *InsertSB = nullptr;
    QToolButton *UndoAll = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QToolButton *ImportButn = nullptr;
    QToolButton *ExportButn = nullptr;
    QToolButton *InvClose = nullptr;
    QTableWidget *InvGrid = nullptr;
    QCheckBox *CheckBox2 = nullptr; // "Calculate &Tax"
    QLineEdit *CTaxRate = nullptr;  // 6
    QLabel *Inet = nullptr;
    QLabel *ITax = nullptr;
    QLabel *ITotal = nullptr;
    QCheckBox *MarkRecd = nullptr; // "Mar&k PO Received on:"
    QLineEdit *ARecDate = nullptr;
    QToolButton *ARecCal = nullptr;
    QCheckBox *PrintFlag = nullptr; // "P&rint PO when complete."
    QLineEdit *Sig1 = nullptr;      // 75
    QLineEdit *Sig2 = nullptr;      // 75
    QPushButton *OKButton = nullptr;
    QPushButton *BitBtn1 = nullptr; // Cancel
    QPushButton *BitBtn2 = nullptr; // Help
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

    // The vendor's flag: "N" tax exempt (the tax switch off and disabled).
    QString Taxable = QStringLiteral("Y");

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int rowOf(int line) { return line - 1; }
    static QString defaultQuantity();
    void buildControls();
    void buildMenus();
    void buildGrid();
    void showLines(const InvoiceLines &lines);
    void showLine(int line, const InvoiceLine &l);
    void applyTaxSwitch(const QString &exemptCaption);
    void runProductPick(int line);
    // Takes a product into the line, unless its code is on another line (compared upper-cased when typed).
    bool takeProduct(int line, const QString &code, const QString &description, const QString &cost,
                     const QString &taxed, bool typed);
    void runLineEditor(int line);
    void focusRefusal(const POOkRefusal &refusal);
    QString todayText() const;

    bool m_updating = false;
    bool m_keepContents = false;
    bool m_hint = false;

    friend class POGridDelegate;
};

extern qvn::ui::FormInstance<TEditPO> EditPO;
