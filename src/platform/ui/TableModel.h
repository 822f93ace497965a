#pragma once
// The data-bound grid of the managers: an item model over a table's selected index and filter,
// and a link that keeps a QTableView's current row and the table's cursor together.
//
// The model shows chosen fields of the table as columns. It never reads in proportion to the
// table's size when the table opens, moves, is written or ends a transaction: the row count is
// the table's record count (which the engine keeps for a whole table; a filtered view's is
// counted), and rows are read in pages around what the view asks for and around the current
// record, straight from the table's session (the table's own cursor does not move). A table just opened takes its
// first record from the model's first page, which goes out with the count: the open is one round trip.
//
// What the model holds are runs of rows in index order, each placed at a row number. A run read
// from the start or the end of the order, or joined to one, is at its exact place. A record the
// cursor jumps to far from anything known (a key search in the middle of a large index) is shown
// with the page around it at a row worked out from its key between the nearest known ones, the
// way a table-component grid treats its scroll bar: a hint, while the current record and its
// neighbours are exact. The exact place follows lazily: when the view reaches a run from a
// known one, the two join and the rows are numbered exactly (the view is told that the layout
// changed). A row far from every run is walked to from the nearest one.
//
// The model follows the table: a change of index, filter or open state reads the table's
// settings again and starts afresh; a write of this session moves the rows it kept around the
// written record, and every write or transaction end reads the page around the current record
// again and keeps the rest only while it agrees with it and with the record count. Writes of
// other sessions show around the current record at the next such change, and everywhere after
// reload().

#include "platform/db/Backend.h"
#include "platform/db/Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <climits>
#include <optional>
#include <vector>

namespace qvn::ui {

struct TableColumn {
    QString field;   // field name, any case
    QString caption; // header text; the field name when empty
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What the model has read from the engine since it was made (or its statistics reset).
    struct Stats {
        int requests = 0; // fetch requests
        qint64 rows = 0;  // rows they returned
        int counts = 0;   // record-count requests
    };

    TableModel(db::Table *table, QList<TableColumn> columns, QObject *parent = nullptr);

    db::Table *table() const { return m_table; }
    QList<TableColumn> columns() const { return m_columns; }
    // On an open table a field name the table does not have fails with DbError BadName and
    // changes nothing; on a closed one it is checked when the table opens (that column then
    // stays empty and lastError() names the field).
    void setColumns(const QList<TableColumn> &columns);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of the table's current record; -1 when there is none or it is not in the view.
    int currentRow() const { return m_currentRow; }
    // Makes the record of a row the table's current record (through its bookmark). Fails with
    // DbError like Table::gotoBookmark (NotFound when another session deleted the record).
    void setCurrentRow(int row);
    // The bookmark of a row's record (invalid for a row outside the view).
    db::Bookmark bookmarkAt(int row) const;
    // A field's value in a row, by field position ("" outside the view).
    QString valueAt(int row, int fieldPosition) const;

    // Reads the table's index, filter and record count again; the view starts afresh.
    void reload();

    // While controls are disabled the model does not follow the table (a command walking or
    // searching the table moves its cursor and index freely); enabling them again as often as
    // they were disabled reloads and follows the cursor again.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Rows per page (default 64; at least 8). Takes effect at the next reload.
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }

    Stats stats() const { return m_stats; }
    void resetStats() { m_stats = {}; }
    // The message of the last failed read ("" when none).
    QString lastError() const { return m_lastError; }

signals:
    // The row of the table's current record changed (-1: none); sent after every reload too.
    void currentRowChanged(int row);

private:
    struct Pos {
        QStringList key;
        qint64 id = 0;
    };
    // Rows in index order, the first at row base.
    struct Run {
        int base = 0;
        bool exact = false; // base is the first row's true place in the order
        QList<db::Row> rows;
        quint64 serial = 0; // names the run while others come and go
        int end() const { return base + int(rows.size()); }
    };
    // A run moved from oldBase to newBase (persistent indexes follow it).
    struct Shift {
        int oldBase;
        int length;
        int newBase;
    };

    // Whether the view follows the table's signals now (not while disabled or inside a transaction).
    bool following() const;
    void tableRecordChanged(const db::RecordChange &change);
    void tableDataChanged();
    void tableCurrentChanged();
    void followCursor();
    // Reads the table's settings, count and the page around its current record; afresh when
    // keepRows is false, else keeping the runs that still agree (after a write).
    void refill(bool keepRows);
    void clearRows();
    int comparePos(const Pos &a, const Pos &b) const;
    Pos posOf(const db::Row &row) const;
    QList<db::Row> fetch(db::FetchMode mode, const Pos *from, int limit) const;

    const db::Row *rowAt(int row) const;
    void load(int row) const;
    // Extends a run toward a row (forward or backward), joining the run it meets.
    void walk(quint64 serial, bool forward, int target) const;
    // Reads the page around a record and places it; returns the record's row (-1: gone). startRows: the page from
    // the start of the order, read already, whose first row is the record.
    int place(const db::Row &record, int preferredRow, const QList<db::Row> *startRows = nullptr) const;
    // The row of a record the model holds, -1 when it holds none.
    int heldRow(qint64 id) const;
    std::size_t indexOf(quint64 serial) const;
    std::size_t addRun(Run run) const;
    void moveRun(std::size_t i, int newBase) const;
    void joinRuns(std::size_t first, std::size_t second, bool keepFirst) const;
    // Fixes what runs placed by estimate got wrong: overlaps, rows beyond either end.
    void settleRuns() const;
    // Keeps memory bounded: far from the rows in use (the row asked for, the edge of a walk, the
    // current row), exact runs keep only a row per page.
    void trim(int target, int edge) const;
    // A run for the first (or last) record of the order at its row: the run holding it, moved
    // there, or one of its own. Returns its serial; 0 when the table has no record (left).
    quint64 anchorEnd(bool start) const;
    // Applies a write of this session to the runs; returns the change of the count.
    int applyChange(const db::RecordChange &change);
    // Tells the view about rows that moved (now, or from inside data() once it returns).
    void announceShifts() const;
    void updateCurrentRow() const;

    QPointer<db::Table> m_table;
    QList<TableColumn> m_columns;
    QList<int> m_fieldPositions; // per column; -1 when the field is unknown
    int m_pageSize = 64;
    int m_disabled = 0;

    // What the view shows, as read at the last reload.
    bool m_open = false;
    db::TableDef m_def;
    db::FetchRequest m_request; // table, index, filter and time-outs of every read
    int m_count = 0;
    mutable int m_currentRow = -1;
    std::optional<db::RecordChange> m_change; // announced by the table, applied at its dataChanged
    bool m_rowsUnknown = false;               // any record may have changed: read again at dataChanged

    mutable std::vector<Run> m_runs; // by base, which is also their order in the index
    mutable quint64 m_nextSerial = 1;
    mutable quint64 m_walking = 0;        // the run a walk extends (0: none)
    mutable QHash<qint64, int> m_rowOfId; // of every held row, made again when stale
    mutable bool m_rowsMoved = true;
    mutable int m_missingFrom = INT_MAX; // rows from here on are not there (fewer records than counted)
    mutable int m_missingBelow = 0;      // nor are rows below this
    mutable std::vector<Shift> m_shifts; // not announced to the view yet
    mutable bool m_announceQueued = false;
    mutable Stats m_stats;
    mutable QString m_lastError;
};

// Keeps a view's current row and a model's table cursor together, both ways: a move of the
// table's cursor makes its row the view's current row (scrolled into sight), and a new current
// row in the view makes its record the table's current record. Sets the model on the view.
// While the view is hidden (its window closed), the model does not follow the table: a closed
// manager's grid would otherwise read the table again at every write a posting makes to it, inside
// the posting's hold on the table. Shown again, it reads the table as it is then.
class TableViewLink : public QObject {
    Q_OBJECT
public:
    TableViewLink(QTableView *view, TableModel *model);
    ~TableViewLink() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    QTableView *view() const { return m_view; }
    TableModel *model() const { return m_model; }

private:
    void modelRowChanged(int row);
    void viewRowChanged(const QModelIndex &current);

    QPointer<QTableView> m_view;
    QPointer<TableModel> m_model;
    bool m_syncing = false;
    bool m_hidden = false; // the model's controls are disabled for the hidden view
};

} // namespace qvn::ui
