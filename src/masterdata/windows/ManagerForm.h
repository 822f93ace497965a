#pragma once
// What the managers of customers, vendors and products share: the top panel with its frame shape, tool buttons,
// navigator and search box, the data-bound grid with its pop-up menu, the two-panel status bar, the hidden memo
// that word-wraps the printouts' long texts, the keys, Find over the manager's table, Refresh, and the list
// reports shown in the text viewer; for the document managers (invoices, purchase orders) also Find and go-to by
// document number and the filter on the current row's party.
//
// Keys: Delete anywhere in the window runs the manager's Delete command (also while the search box has the
// focus); Enter in the grid acts as a double click on the current row (unless the manager gives it a command of its
// own); any other character typed in the grid moves the focus to the search box, replaces its text with that character
// and puts the caret after it.

#include "platform/db/Table.h"
#include "platform/ui/Form.h"
#include "platform/ui/TableModel.h"
#include "shell/common/Application.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QFont;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeWidgetItem;
class FrameShape;

namespace qvn::db {
class Table;
}

inline constexpr char kNoRecordText[] = "There is no record currently selected or it is an empty record.";

// The names and captions of a manager window.
struct ManagerLayout {
    QString objectName;      // "CustListForm"
    QString caption;         // "Customer Manager"
    QString positionSection; // "CLForm"
    QString gridName;        // "CustTable"
    QString popupName;       // "CustPopM"
    QString shapeName;       // "CustShape1"
    QString searchName = QStringLiteral("SearchText");
    QString searchLabel = QStringLiteral("&Goto Name:");
    int searchMaxLength = 8;
};

class TManagerForm : public qvn::ui::Form {
    Q_OBJECT
public:
    TManagerForm(const ManagerLayout &layout, QWidget *parent = nullptr);

    // The table component the grid shows.
    virtual qvn::db::Table *table() const = 0;

    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString &text);

    // Closing the window: the tables its showing opened are closed.
    void FormClose();

    // --- controls (object names are the system's) ---
    QMenuBar *MainMenu1 = nullptr;
    QMenu *PopupMenu = nullptr;
    QWidget *Panel1 = nullptr;
    FrameShape *Shape = nullptr;
    QToolButton *NavFirst = nullptr; // the navigator DBNavigator1
    QToolButton *NavPrior = nullptr;
    QToolButton *NavNext = nullptr;
    QToolButton *NavLast = nullptr;
    QLineEdit *SearchBox = nullptr; // SearchText / EBTxtSearch
    QTableView *Grid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr; // hidden, word wrap on: lays out the long texts of the printouts

protected:
    // A double click on a row, and Enter in the grid unless gridEnterPressed says otherwise.
    virtual void gridDoubleClicked() = 0;
    virtual void gridEnterPressed() { gridDoubleClicked(); }
    // The Delete command (the Delete key anywhere in the window).
    virtual void deleteCommand() = 0;
    // A change of the search box's text.
    virtual void searchTextChanged() = 0;
    // Enter in the search box; nothing by default.
    virtual void searchBoxEnter() {}
    // The tables to close when the window closes: the grid's by default.
    virtual void closeTables();

    // Runs a command, showing an error it does not handle in the standard error box.
    template <class F>
    void guarded(F work);
    // A tool button of the top panel that runs handler (guarded).
    QToolButton *addButton(const char *name, const QString &hint, std::function<void()> handler = {});
    // A menu item (of the main menu or the pop-up menu) that runs handler (guarded).
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, std::function<void()> handler);
    // The same for a handler of the manager itself.
    template <class Manager>
    QToolButton *addButton(const char *name, const QString &hint, void (Manager::*handler)())
    {
        return addButton(name, hint, [this, handler] { (static_cast<Manager *>(this)->*handler)(); });
    }
    template <class Manager>
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, void (Manager::*handler)())
    {
        return addCommand(menu, name, caption, [this, handler] { (static_cast<Manager *>(this)->*handler)(); });
    }
    // The grid's columns (made once, when the window is first shown) and their widths in pixels.
    void bindGrid(const QList<qvn::ui::TableColumn> &columns, const QList<int> &widths);
    // The grid's font; a column narrower than its caption drawn in it grows to the caption, and the column of a
    // short field (a number, a date, a code) to the field's width in digits, so neither is cut where the font here
    // is wider than the one the widths were made for. The table must be open.
    void setGridFont(const QFont &font);
    qvn::ui::TableModel *gridModel() const { return m_model; }

    // The current row's key field blank (or no row): the plain "no record" message; returns true then.
    bool currentRowEmpty(const QString &keyField);
    // Postings do not nest: a command that writes beeps and stops while this workstation's posting is open.
    bool postingOpen();
    // The current row locked for an edit; a row another workstation holds gives the locked-record message: false.
    bool lockCurrentRecord();
    // After an edit that was not stored (its lock went with the link): back on the row, locked again; a row gone
    // meanwhile gives the message naming the noun ("invoice", "PO"): false.
    bool lockAgain(const qvn::db::Bookmark &row, const QString &noun);
    // An edit of the locked current row, as postEditUntilStored runs it.
    struct RowEdit {
        std::function<int()> showEditor; // the editor shown: its modal result
        std::function<void()> post;      // stores what the editor holds
        std::function<void()> keepTyped; // what was typed kept for the editor's next showing
        QString noun;                    // the row gone: "This <noun> is no longer on file..."
        // The row and what belongs to it as stored, read with the row locked; and as they were when the edit began.
        std::function<QList<QStringList>()> stored;
        QList<QStringList> begunFrom;
        // Told when the two differ once the row is locked again: after an answer "not stored", and after one in doubt
        // (the change may be this edit's own, stored before the link broke).
        QString changedText;
        QString changedInDoubtText;
    };
    // The edit of the locked current row until it is stored. While the answer is "not stored" or in doubt the
    // message is shown, the row is locked again (its lock went with the link) and the editor comes back with what was
    // typed; a lock not taken again before the next OK is taken then. What was typed is stored only over the row as
    // the edit began from it: changed or gone meanwhile, the user is told, nothing is stored and the grid shows the
    // row as stored. True once stored; false when the editor was closed otherwise or another error was shown.
    bool postEditUntilStored(const RowEdit &edit);
    // "Records: " and the count into status panel 0.
    void countRecords();
    // Puts the search box's text aside without searching.
    void clearSearchBox();
    // Marks the table as opened by this showing, so that closing the window closes it.
    void tableOpened() { m_open = true; }

    // Find over the manager's table: the find dialog with the caption and table selector, centred over the
    // window, shown modally while the grid waits; the table comes back to its index and row afterwards. Returns
    // the row the user chose, or nullptr.
    const QTreeWidgetItem *runFindBox(const QString &caption, const QString &findTable);
    // Find over a document manager's table: runFindBox, then the table goes to the chosen document's number through
    // numberIndex and comes back to its own index (its first rememberedIndexLength characters; all of it if negative).
    void findDocumentNumber(const QString &caption, const QString &findTable, const QString &numberIndex,
                            int rememberedIndexLength = -1);
    // Go-to-number of a document manager's search box: the table moves to numberIndex (compared with
    // indexCase; indexChanged then shows the new index) and to the document nearest the typed number, or to the
    // first document when nothing is typed.
    void goToDocumentNumber(const QString &typed, const QString &numberIndex, Qt::CaseSensitivity indexCase,
                            const std::function<void()> &indexChanged);
    // The small square on a filter button that shows the filter state (named "Shape1"); the button is made wider
    // by the square, so its centred caption starts clear of it.
    FrameShape *addFilterMark(QToolButton *button);
    // A document manager's filter on the current row's party number (IvCustNo), toggled from button; shape on the
    // button shows the state (red while filtering) and the status bar names the party ("Customer", "Vendor").
    void togglePartyFilter(QToolButton *button, FrameShape *shape, const QString &partyWord,
                           QString (*filterText)(const QString &partyNo));
    // Takes that filter off, if on.
    void setPartyFilterOff(QToolButton *button, FrameShape *shape);
    // Re-reads the table from the server and goes to the first record; only beeps (and returns false) while a
    // record is being edited or inserted.
    bool refreshTable();
    // A list report in the text viewer: the status box ("Preparing list...") under the caption while build makes
    // the lines, then the lines through a work file of this user's own into the viewer (viewerCaption; fileName
    // the name the viewer proposes to save under), shown modally. The status box closes and the grid gets the
    // focus however it ends.
    void showListReport(const QString &caption, const QString &viewerCaption, const QString &fileName,
                        const std::function<QStringList()> &build);

    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildPanel(const ManagerLayout &layout);
    // The current row read again and the grid filled anew, after an edit refused for what another workstation did.
    void showStoredRow();

    qvn::ui::TableModel *m_model = nullptr;
    qvn::ui::TableViewLink *m_link = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QHBoxLayout *m_buttons = nullptr;
    bool m_open = false;
};

template <class F>
void TManagerForm::guarded(F work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowStandardError(e);
    }
}
