#pragma once
// The label queue: the customers, vendors and products waiting to be printed as labels. It lives from start-up to
// exit whether or not the label wizard is open; the managers, new invoices and purchase orders and the statement
// runs append rows to it, and the wizard shows, sorts, saves, prints and clears it.
//
// A row is identified only by its kind and its number or code; printing looks the record up again by that key.
// Every change of the rows marks the queue as changed (LabelQueueChanged of the session), so the main window asks
// before the program ends; emptying the queue (a clear, the last row deleted) leaves nothing to lose and clears the
// mark, and printing, saving and exporting clear it where they are done.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// One row: a customer or vendor (number, name, sort code, type, "C" or "V") or a product (code, description, price,
// key code or location, "P"), all as stored.
struct LabelRow {
    QString caption;  // "No./Code"
    QString name;     // "Name/Product Desc."
    QString sortCode; // "Sort Cd/Price"
    QString type;     // "Type/Key Code"
    QString kind;     // "C", "V" or "P"
    friend bool operator==(const LabelRow &, const LabelRow &) = default;
};

class TLabelQueue : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    // The list's column captions and widths.
    static QString columnCaption(int column);
    static int columnWidth(int column);

    explicit TLabelQueue(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends at the end; the same record may be queued more than once.
    void append(const LabelRow &row);
    // Deletes one row (nothing for a row outside the queue).
    void removeRow(int row);
    void clear();
    // Orders the rows by one column as the shared list-view comparison does (column 0 the captions, column n the
    // n-th text after them), always ascending, as a click on a heading sorts; rows with equal texts keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const QList<LabelRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

private:
    QList<LabelRow> m_rows;
};

// The queue of the program, made at start-up (nullptr before and after).
extern TLabelQueue *LabelList;
