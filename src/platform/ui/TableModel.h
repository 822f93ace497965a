#pragma once
// The data-bound grid of the managers: an item model over a table's selected index and filter,
// and a link that keeps a QTableView's current row and the table's cursor together.
//
// The model shows chosen fields of the table as columns. It never reads the whole table: the
// row count comes from the table's record count, and rows are read in pages around what the
// view asks for, straight from the table's session (the table's own cursor does not move).
// A row number is reached by walking from the nearest row whose position in the index is
// already known (the start, the end, or a page boundary passed before), so the first look at
// the middle of a large table reads up to the rows between; later looks nearby are cheap.
//
// It reads the table's index, filter and record count again (and the view starts afresh)
// whenever the table says its records or their order may have changed: open, close, a write of
// this session, an index or filter change, the end of a transaction. Writes of other sessions
// show after the next such change or reload().

#include "platform/db/Backend.h"
#include "platform/db/Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTableView>

#include <map>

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

    void tableDataChanged();
    void tableCurrentChanged();
    void followCursor(bool always);
    void clearCache();
    int comparePos(const Pos &a, const Pos &b) const;
    Pos posOf(const db::Row &row) const;
    QList<db::Row> fetch(db::FetchMode mode, const Pos *from, int limit) const;
    // Numbers and keeps what a fetch returned: rows[i] is row first + i * step.
    void take(const QList<db::Row> &rows, int first, int step) const;
    void storePage(int page, QList<db::Row> rows) const;
    const db::Row *rowAt(int row) const;
    bool loadPage(int page) const;
    int locate(qint64 id, const Pos &target) const;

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
    int m_currentRow = -1;

    mutable QHash<int, QList<db::Row>> m_pages; // page number -> its rows
    mutable QList<int> m_pageUse;               // least recently used first
    mutable QHash<qint64, int> m_rowOfId;       // rows of the kept pages
    mutable std::map<int, Pos> m_anchors;       // row -> position, at page boundaries
    mutable QSet<int> m_missingPages;           // pages not found (fewer records than counted)
    mutable Stats m_stats;
    mutable QString m_lastError;
};

// Keeps a view's current row and a model's table cursor together, both ways: a move of the
// table's cursor makes its row the view's current row (scrolled into sight), and a new current
// row in the view makes its record the table's current record. Sets the model on the view.
class TableViewLink : public QObject {
    Q_OBJECT
public:
    TableViewLink(QTableView *view, TableModel *model);

    QTableView *view() const { return m_view; }
    TableModel *model() const { return m_model; }

private:
    void modelRowChanged(int row);
    void viewRowChanged(const QModelIndex &current);

    QPointer<QTableView> m_view;
    QPointer<TableModel> m_model;
    bool m_syncing = false;
};

} // namespace qvn::ui
