#pragma once
// The find dialog: searches one table, record by record in the order its caller left it in, for a text that
// occurs anywhere in one of the table's search fields, and lists the matches. The caller sets the caption and
// FindTable, has the table open, shows the dialog modally and afterwards goes to the record of the focused row
// of ListView1 (its caption or first sub-item holds the number).

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class FrameShape;

namespace qvn::db {
class Table;
}

// The table to search: "Inv", "PO", "Cust", "Vend" or "Prod".
extern QString FindTable;

// How the dialog reaches the open table component of a table name ("Invs", "PORec", "Customer", "Vendors",
// "Products"). While it is empty the dialog takes the data module's components (FindDataModuleTable); a null
// result means the table is not available.
extern std::function<qvn::db::Table *(const QString &tableName)> FindTableLookup;

// The component of DataModule1 for the table name (InvTbl, POTbl, CustTbl, VendTbl, ProdTbl), or nullptr.
qvn::db::Table *FindDataModuleTable(const QString &tableName);

struct FindColumn {
    QString caption;
    int width = 0; // pixels; 0 hides the column
};

struct FindTableDef {
    QString findTable;                // "Inv"
    QString tableName;                // "Invs"
    QStringList searchFields;         // fields whose text is searched
    QStringList rowFields;            // the row: caption, then the sub-items
    QList<FindColumn> columns;        // always seven
    bool yieldAfterEachMatch = false; // let waiting window messages run after each match
};

// The definition of a FindTable value (exact spelling), nullptr for any other.
const FindTableDef *FindTableDefFor(const QString &findTable);

// The text searched for: trimmed, upper-cased and cut to 15 characters.
QString FindSearchText(const QString &text);
// Whether searchText (already upper-cased) occurs in the upper-cased text of one of the field texts.
bool FindTextMatches(const QStringList &fieldTexts, const QString &searchText);

// Reads the table from its first to its last record in its current index order; for each record that matches
// calls onRow with the row texts; after each record calls onProgress with the number read. Returns the number
// of matching records. A database error is thrown on (as qvn::db::DbError) after the rows found so far were
// delivered.
int FindRecords(qvn::db::Table &table, const FindTableDef &def, const QString &searchText,
                const std::function<void(const QStringList &row)> &onRow,
                const std::function<void(qint64 recordsRead)> &onProgress = {});

// Sets the seven columns of the list for the table definition (captions and widths, hidden where the width is 0).
void SetFindColumns(QTreeWidget *list, const FindTableDef *def);

class TFindBox : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TFindBox(QWidget *parent = nullptr);

    // The row the caller goes to, or nullptr.
    QTreeWidgetItem *focusedItem() const;
    QString statusText() const;

    // Handlers.
    void FindTextChange();
    void FindBtnClick();
    void ListView1ColumnClick(int column);
    void ListView1DblClick(); // also Enter in the list
    void ExitBtnClick();
    void HelpBtnClick();

    QWidget *Panel1 = nullptr; // the header panel
    FrameShape *FindShape1 = nullptr;
    QLineEdit *FindText = nullptr; // at most 15 characters
    QProgressBar *PBar = nullptr;
    QPushButton *FindBtn = nullptr;
    QPushButton *ExitBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void reject() override; // not while a search runs

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_panel0 = nullptr; // the status bar's one panel
    bool m_searching = false;
};

extern qvn::ui::FormInstance<TFindBox> FindBox;

inline constexpr char kFindStartStatus[] = "Enter the text to search for then select Find button...";
