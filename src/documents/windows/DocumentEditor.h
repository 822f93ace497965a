#pragma once
// What the invoice editor and the purchase order editor share: the boxes both have, the grid of 99 lines with its
// cells, keys and the hint of line 1, the column headings the forms options name, the Line Items menu and the tool
// buttons of the line commands, the party's tax switch, the terms, calendar and ship-to dialogs, the saved-lines
// file dialogs, the product pick and the look-up of a typed code, and the line editor. Each editor keeps its own
// lines, totals and checks: what differs comes in as EditorTraits or through the hooks below.
//
// The grid's rows 0 to 98 are lines 1 to 99, its columns those of LineArithmetic.h. Line 1 of an empty document
// shows the hint "Dbl-Click me" in its code cell: a hint, not a code, so it is never looked up or stored.

#include "invoicing/LineArithmetic.h"
#include "invoicing/SavedLines.h"
#include "platform/ui/Form.h"
#include "shell/common/Application.h"

#include <QChar>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace qvn::db {
class Table;
}

inline constexpr char kLineOneHint[] = "Dbl-Click me";
inline constexpr char kProductPickHint[] =
    "Double-click on a product to select or highlight product and press the <enter> key... ";

// What one editor does its own way.
struct EditorTraits {
    QChar lineEditMode;   // the line editor's LineEditMode: "I" invoice, "P" purchase order
    QString partyCaption; // Label12 of a taxable party: "Customer:", "Vendor:"
    QString helpTopic;    // BitBtn2
    int rowHeight = 0;    // the grid's row height; 0: the style's
    // A click on Label12 picks the party also while BitBtn3 is hidden (a stored document).
    bool labelPicksWhenHidden = false;
};

class TDocumentEditor : public qvn::ui::Form {
    Q_OBJECT
public:
    // Grid line of the current cell (1 to 99), 0 when none.
    int currentLine() const;
    void setCurrentLine(int line, int column = 1);

    // Handlers both editors have.
    void goToLine(int line); // SpeedButton1-3
    void TermsBtnClick();
    void SpeedButton8Click();        // Calculator
    virtual void BitBtn3Click() = 0; // select the party (also Label12)
    virtual void GetProdSBClick() = 0;
    virtual void EditLineSBClick() = 0;
    virtual void DeleteSBClick() = 0;
    virtual void InsertSBClick() = 0;
    virtual void UndoAllClick() = 0;
    virtual void LinesSaveClick() = 0;
    virtual void LinesImportClick() = 0;
    virtual void InvGridSetEditText(int line) = 0;
    virtual void InvGridDblClick(int line, int column) = 0;
    // Enter on a code cell: a typed code is looked up, an empty one opens the product pick.
    virtual void CodeEntered(int line) = 0;
    virtual void OKButtonClick() = 0;

    // --- the controls both editors have (object names are the system's) ---
    QMenuBar *MainMenu1 = nullptr;
    QMenu *LineItems1 = nullptr;
    QMenu *Tools1 = nullptr;
    QToolButton *BitBtn3 = nullptr; // "Customers", "Vendors"
    QLabel *Label12 = nullptr;      // the party's caption, "Tax Exempt", "(Tax Exempt)"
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
    QLabel *Label4 = nullptr;            // login
    QToolButton *SpeedButton1 = nullptr; // line 1
    QToolButton *SpeedButton2 = nullptr; // line 50
    QToolButton *SpeedButton3 = nullptr; // line 99
    QToolButton *GetProdSB = nullptr;
    QToolButton *EditLineSB = nullptr;
    QToolButton *DeleteSB = nullptr;
    QToolButton *InsertSB = nullptr;
    QToolButton *UndoAll = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QToolButton *ImportButn = nullptr;
    QToolButton *ExportButn = nullptr;
    QTableWidget *InvGrid = nullptr;
    QCheckBox *CheckBox2 = nullptr; // "Calculate &Tax"
    QLineEdit *CTaxRate = nullptr;  // 6
    QLabel *Inet = nullptr;
    QLabel *ITax = nullptr;
    QLabel *ITotal = nullptr;
    QCheckBox *PrintFlag = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *BitBtn1 = nullptr; // Cancel
    QPushButton *BitBtn2 = nullptr; // Help
    QFileDialog *SaveDialog1 = nullptr; // the saved-lines dialogs, made when first used and kept
    QFileDialog *OpenDialog1 = nullptr;

    // The party's flag: "N" tax exempt (the tax switch off and disabled).
    QString Taxable = QStringLiteral("Y");

protected:
    TDocumentEditor(QWidget *parent, const QString &positionSection, const EditorTraits &traits);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The cell editor of a column the user types in (its lengths and validators); nothing by default.
    virtual void setUpCellEditor(QLineEdit *edit, int column) const;
    // A key typed into a cell's editor that the column refuses; none by default.
    virtual bool refusesCellKey(int column, const QString &cellText, QChar key) const;
    // A key pressed on the grid while no cell editor is open (Enter on a code cell aside); true when taken.
    virtual bool takeGridKey(int line, int column, const QKeyEvent &key);

    // Grid rows count from 0, the system's lines from 1.
    static int rowOf(int line) { return line - 1; }
    // The quantity a new line starts with (the forms options' default).
    static QString defaultQuantity();

    // A handler of the editor for connect: its errors end in the standard error box.
    template <class Editor>
    auto guarded(void (Editor::*handler)())
    {
        return [this, handler] { RunGuarded([this, handler] { (static_cast<Editor *>(this)->*handler)(); }); };
    }

    static QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint);
    static QLabel *valueLabel(QWidget *parent, const char *name);
    // OKButton, BitBtn1 and BitBtn2 on the footer.
    void makeOkCancelHelp(QWidget *footer);
    // The buttons both editors have to their handlers.
    void connectCommonButtons();
    // A menu command whose errors end in the standard error box.
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, std::function<void()> handler);
    // The commands of the Line Items menu; sort: the editor's sort handler.
    void fillLineItemsMenu(const std::function<void()> &sort);

    // The grid's cells, columns and signals; the line editor is told of it.
    void buildGrid();
    // The column headings, from the forms options.
    void showGridHeadings();
    // The date order's caption and the editor font from the settings.
    void showEditorSettings();
    // The switches a showing sets afresh (the print flag from the forms options, the tax switch from the party and
    // the totals) as the user left them: a document that comes back to be stored again keeps them so.
    struct TypedSwitches {
        bool print = false;
        bool calculateTax = false;
    };
    // What the switches hold now when the showing keeps what was typed, else nullopt.
    std::optional<TypedSwitches> typedSwitches(bool keep) const;
    // The tax switch of the party: off and disabled when it is tax exempt, else on (or as typed).
    void applyTaxSwitch(const QString &exemptCaption, const std::optional<TypedSwitches> &typed = std::nullopt);
    // The buttons of a stored document (editing) or of a new one, and the focus.
    void showForMode(bool editing);

    // The calendar for a date box placed at `at`: the date picked goes into the box and the focus to `next`, else
    // the focus stays in the box. caption: the calendar's caption while it shows (empty: its own).
    void runCalendar(QLineEdit *box, QPoint at, const QString &caption, QWidget *next);
    // The ship-to address window beside `button`.
    void showShipTo(QWidget *button);
    static std::array<QString, 4> shipToLines();
    static void setShipToLines(const std::array<QString, 4> &lines);

    // A double click on the last visible line scrolls up one, so that the next one shows; true when it scrolled.
    bool scrollPastLastVisible(int line);

    // Asks for the file in SaveDialog1 (made under caption at its first use) and writes what gather gives; an error
    // is shown.
    void saveLines(const QString &caption, const std::function<SavedLines()> &gather);
    // Asks for a file in OpenDialog1 (made under caption at its first use) and reads it; nullopt when cancelled or
    // unreadable (its error shown).
    std::optional<SavedLines> loadLines(const QString &caption);

    // The products table of the data module, or none.
    static qvn::db::Table *productTable();
    // The product of a typed code (compared without regard to case) with the fields named, or nullopt.
    static std::optional<QHash<QString, QString>> findTypedProduct(qvn::db::Table &products, const QString &typed,
                                                                   const QStringList &fields);
    // "That product code was not found. Would you like to add it now?": true when the user wants the pick list.
    static bool askToAddProduct();
    // The product pick list, positioned on gotoCode when given; true when a product was picked (ProdPick).
    static bool showProductPick(const QString &gotoCode);

    // The line editor on `line` with the current cell in `column`; true on its OK.
    bool openLineEditor(int line, int column, const QString &caption);
    // The line editor's five boxes into the line's cells (the extension is the caller's).
    static void takeLineEditorBoxes(InvoiceLine &line);

    bool m_updating = false;
    bool m_hint = false;
    // The tax rate in percent the totals were last worked with, which a typed rate that is no number leaves them at
    // (ReadTaxRate); each showing starts from 0, as a stored rate that is no number counts.
    qvn::Decimal m_taxRate;

private:
    friend class LineGridDelegate;
    EditorTraits m_traits;
};
