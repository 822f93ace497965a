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
#include "masterdata/windows/ManagerForm.h"

#include <QString>

#include <functional>

class QAction;
class QToolButton;
class TPartyEditDlg;

// The import and export dialogs of customers and vendors stand above the managers: the program sets these at start
// (empty: the commands show the placeholder). The import's hook returns when its dialog closed.
extern std::function<void(const PartyDef &)> ShowPartyImport;
extern std::function<void(const PartyDef &)> ShowPartyExport;

// What tells the customer manager from the vendor manager.
struct PartyListDef : ManagerLayout {
    const PartyDef *party = nullptr;
    QString menuCaption;            // "Customer"
    QString listCaption;            // "Customer &List..."
    QString listButton;             // "Customer List"
    QString dymoCaption;            // the party menu's "Send To Dymo Label Printer..."
    QString importCaption;          // "Import Customers" (menu item with "...", and the exclusive-use caption)
    QString exportCaption;          // "Export Customers"
    QString hint;                   // status panel 1 outside pick mode
    QString helpTopic;              // "Customer Manager"
    QString findTable;              // "Cust": the find dialog's table selector
    QString addCaption;             // "Add Customer"
    QString editCaption;            // "Edit Customer"
    bool enterInSearchPicks = true; // Enter in the search box of a pick list picks (else it only goes to the grid)
    // A pick and a Find leave the goto number at the party picked or found (customers), or only New and Edit
    // set it (vendors).
    bool pickAndFindSetGotoNo = true;
    // A Find whose party is no longer on file leaves the list on the number index (customers), or goes back to
    // the view's index (vendors).
    bool findStaysOnNumberWhenMissing = true;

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

// What Send to Dymo does with the manager's current record and its kind letter ("C" or "V"): the label-printer
// utility stands above the managers, so the program sets this at start; while it is empty the command shows the
// not-available notice.
extern std::function<void(qvn::db::Table &parties, const QString &kind)> SendToDymoHook;

class TPartyListForm : public TManagerForm {
    Q_OBJECT
public:
    TPartyListForm(const PartyListDef &def, QWidget *parent = nullptr);

    const PartyListDef &listDef() const { return m_def; }
    qvn::db::Table *table() const override;

    // Handlers.
    void FormShow();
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

    // --- controls (object names are the system's) ---
    QMenu *PartyMenu = nullptr; // "Customer" / "Vendor"
    QMenu *View1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *ByNumber1 = nullptr;
    QAction *byName1 = nullptr;
    QToolButton *NewBtn = nullptr;    // Button1 "New"
    QToolButton *EditBtn = nullptr;   // "Edit"
    QToolButton *DeleteBtn = nullptr; // Button2 "Delete"
    QToolButton *FindBtn = nullptr;
    QToolButton *RefreshDataBtn = nullptr;
    QToolButton *EnvBtn = nullptr;
    QToolButton *CustListBtn = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr; // Help
    QLineEdit *SearchText = nullptr;     // "&Goto Name:", at most 8 characters

protected:
    // A row was double-clicked (or Enter pressed) outside pick mode, after the copy into the pick record.
    virtual void openedOutsidePickMode() {}
    // A pick in pick mode, just before the window closes.
    virtual void pickedInPickMode() {}
    // The balance block of Print Record (none by default).
    virtual QStringList recordBalanceLines() { return {}; }

    // Empty current number: the plain "no record" message; returns true then.
    bool currentRowEmpty() { return TManagerForm::currentRowEmpty(QStringLiteral("CustNo")); }

    void showEvent(QShowEvent *event) override;
    void gridDoubleClicked() override { GridDblClick(); }
    void deleteCommand() override { Button2Click(); }
    void searchTextChanged() override { SearchTextChange(); }
    void searchBoxEnter() override;
    void closeTables() override;

private:
    void buildButtons();
    void buildMenus();
    void positionOnGotoNumber();
    void restoreViewIndex();

    PartyListDef m_def;
};
