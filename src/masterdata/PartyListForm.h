#pragma once
// The manager of customers or vendors: the grid of the table with its incremental search by name, the views by
// number and by name, Find, New, Edit and Delete through the party editor, the envelope, list and record
// printouts, the clipboard, the label queue, and the pick list. The Customer Manager (TCustListForm) and the
// Vendor Manager are this window with their own words, tables and pick-list globals, and a few commands of their
// own.
//
// Pick-list protocol: the caller sets the pick mode (and may set the goto number, clear the picked flag and put a
// hint into status panel 1), shows the window modally and afterwards reads the picked flag and the pick record.
// A double-click or Enter on a row copies the row into the pick record; in pick mode the window then closes and
// the pick mode ends.

#include "masterdata/Party.h"
#include "platform/ui/Form.h"
#include "shell/common/Application.h"

#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTableView;
class QToolButton;
class QHBoxLayout;
class FrameShape;
class TPartyEditDlg;

namespace qvn::db {
class Table;
}
namespace qvn::ui {
class TableModel;
class TableViewLink;
} // namespace qvn::ui

// What tells the customer manager from the vendor manager.
struct PartyListDef {
    const PartyDef *party = nullptr;
    QString objectName;             // "CustListForm"
    QString caption;                // "Customer Manager"
    QString positionSection;        // "CLForm"
    QString gridName;               // "CustTable"
    QString popupName;              // "CustPopM"
    QString shapeName;              // "CustShape1"
    QString menuCaption;            // "Customer"
    QString listCaption;            // "Customer &List..."
    QString listButton;             // "Customer List"
    QString importCaption;          // "Import Customers" (menu item with "...", and the exclusive-use caption)
    QString exportCaption;          // "Export Customers"
    QString hint;                   // status panel 1 outside pick mode
    QString helpTopic;              // "Customer Manager"
    QString findTable;              // "Cust": the find dialog's table selector
    QString addCaption;             // "Add Customer"
    QString editCaption;            // "Edit Customer"
    bool enterInSearchPicks = true; // Enter in the search box of a pick list picks (else it only goes to the grid)

    // The table components and the editor.
    qvn::db::Table *(*table)() = nullptr;
    qvn::db::Table *(*counter)() = nullptr;
    TPartyEditDlg *(*editor)() = nullptr;

    // The pick-list globals of the manager's unit.
    bool *pickMode = nullptr;
    bool *picked = nullptr;
    QString *gotoNo = nullptr;    // 10
    QString *viewIndex = nullptr; // 6
    PartyPick *pick = nullptr;
};

class TPartyListForm : public qvn::ui::Form {
    Q_OBJECT
public:
    TPartyListForm(const PartyListDef &def, QWidget *parent = nullptr);

    const PartyListDef &listDef() const { return m_def; }
    qvn::db::Table *table() const;

    // Handlers.
    void FormShow();
    void FormClose();
    void Button1Click();        // New
    void EditBtnClick();        // Edit
    void Button2Click();        // Delete (also the Delete key anywhere in the window)
    void FindBtnClick();        // Find
    void RefreshDataBtnClick(); // Refresh
    void EnvBtnClick();         // Print Envelope
    void CustListBtnClick();    // the list report
    void Print1Click();         // Print Record
    void CCopytoClipClick();
    void AddtoLabelQueue1Click();
    void SendToDymo1Click();
    void ImportCustomers1Click();
    void ExportToTextFile1Click();
    void ByNumber1Click();
    void byName1Click();
    void InvCloseClick();
    void SearchTextChange();
    void GridDblClick(); // also Enter in the grid
    // The view refresh after an index change: the View items ticked, the view index kept, the first row current.
    void RefreshView();

    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString &text);

    // --- controls (object names are the system's) ---
    QMenuBar *MainMenu1 = nullptr;
    QMenu *PartyMenu = nullptr; // "Customer" / "Vendor"
    QMenu *View1 = nullptr;
    QMenu *Help1 = nullptr;
    QMenu *PopupMenu = nullptr; // CustPopM
    QAction *ByNumber1 = nullptr;
    QAction *byName1 = nullptr;
    QWidget *Panel1 = nullptr;
    FrameShape *Shape = nullptr;      // CustShape1
    QToolButton *NewBtn = nullptr;    // Button1 "New"
    QToolButton *EditBtn = nullptr;   // "Edit"
    QToolButton *DeleteBtn = nullptr; // Button2 "Delete"
    QToolButton *FindBtn = nullptr;
    QToolButton *RefreshDataBtn = nullptr;
    QToolButton *EnvBtn = nullptr;
    QToolButton *CustListBtn = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr; // Help
    QToolButton *NavFirst = nullptr;     // the navigator DBNavigator1
    QToolButton *NavPrior = nullptr;
    QToolButton *NavNext = nullptr;
    QToolButton *NavLast = nullptr;
    QLineEdit *SearchText = nullptr; // "&Goto Name:", at most 8 characters
    QTableView *Grid = nullptr;      // CustTable / VendorTbl
    QStatusBar *StatusBar1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr; // hidden, 432 wide, word wrap: lays out the notes of Print Record

protected:
    // A row was double-clicked (or Enter pressed) outside pick mode, after the copy into the pick record.
    virtual void openedOutsidePickMode() {}
    // A pick in pick mode, just before the window closes.
    virtual void pickedInPickMode() {}
    // The balance block of Print Record (none by default).
    virtual QStringList recordBalanceLines() { return {}; }

    // Empty current number: the plain "no record" message; returns true then.
    bool currentRowEmpty();
    // Runs a command, showing an error it does not handle in the standard error box.
    template <class F>
    void guarded(F work);
    // Adds a command to the party menu (and the pop-up menu when popupName is given) and returns the menu item.
    QAction *addMenuCommand(const char *name, const QString &caption, void (TPartyListForm::*handler)());
    QToolButton *addButton(const char *name, const QString &hint);
    QHBoxLayout *buttonRow() const { return m_buttons; }

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void buildPanel();
    void positionOnGotoNumber();
    void restoreViewIndex();
    bool postingOpen();
    void countRecords();
    void clearSearchText();

    PartyListDef m_def;
    qvn::ui::TableModel *m_model = nullptr;
    qvn::ui::TableViewLink *m_link = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QHBoxLayout *m_buttons = nullptr;
    bool m_open = false;
};

template <class F>
void TPartyListForm::guarded(F work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowStandardError(e);
    }
}

inline constexpr char kNoRecordText[] = "There is no record currently selected or it is an empty record.";
