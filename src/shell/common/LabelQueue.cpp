/*
 * Implements the label queue as a flat Qt table model over a list of LabelRow, with five
 * display-only columns. Every change to the rows goes through the model's begin/end insert, remove
 * or reset calls so attached views follow, and then sets or clears the session's LabelQueueChanged
 * mark. Sorting reorders the rows and moves persistent indexes, so selections stay on their
 * records.
 */
#include "shell/common/LabelQueue.h"

#include "shell/common/Session.h"

#include <algorithm>
#include <numeric>

TLabelQueue *LabelList = nullptr;

namespace {

// Both arrays are indexed by column and must keep kColumns entries in the order cell() maps.
const char *const kCaptions[TLabelQueue::kColumns] = {"No./Code", "Name/Product Desc.", "Sort Cd/Price",
                                                      "Type/Key Code", "C"};
const int kWidths[TLabelQueue::kColumns] = {125, 200, 100, 145, 25};

// A column outside 0-4 gives the empty text.
QString cell(const LabelRow &r, int column)
{
    switch (column) {
    case 0: return r.caption;
    case 1: return r.name;
    case 2: return r.sortCode;
    case 3: return r.type;
    case 4: return r.kind;
    }
    return {};
}

} // namespace

QString TLabelQueue::columnCaption(int column)
{
    return column >= 0 && column < kColumns ? QString::fromLatin1(kCaptions[column]) : QString();
}

int TLabelQueue::columnWidth(int column)
{
    return column >= 0 && column < kColumns ? kWidths[column] : 0;
}

TLabelQueue::TLabelQueue(QObject *parent) : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("LabelList"));
}

int TLabelQueue::rowCount(const QModelIndex &parent) const
{
    // A valid parent gets no rows, which keeps the model flat.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TLabelQueue::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TLabelQueue::data(const QModelIndex &index, int role) const
{
    // Only the display role has data; a column out of range comes back empty through cell().
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    return cell(m_rows.at(index.row()), index.column());
}

QVariant TLabelQueue::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return columnCaption(section);
}

void TLabelQueue::append(const LabelRow &row)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
    // Every append sets the mark, even for a record that is already queued.
    LabelQueueChanged = true;
}

void TLabelQueue::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    // Deleting the last row clears the mark. Deleting any other row sets it, even if it was
    // cleared before.
    LabelQueueChanged = !m_rows.isEmpty();
}

void TLabelQueue::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    LabelQueueChanged = false;
}

// The sort order argument is ignored, so the sort is always ascending.
void TLabelQueue::sort(int column, Qt::SortOrder)
{
    if (column < 0 || column >= kColumns)
        return;
    emit layoutAboutToBeChanged();
    // A list of row numbers is sorted and then inverted. With order [2,0,1], old row 2 comes
    // first, so newRowOf[2]=0, newRowOf[0]=1 and newRowOf[1]=2.
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this, column](int a, int b) {
        return QString::localeAwareCompare(cell(m_rows.at(a), column), cell(m_rows.at(b), column)) < 0;
    });
    QList<LabelRow> sorted;
    QList<int> newRowOf(m_rows.size());
    for (int i = 0; i < order.size(); ++i) {
        sorted.append(m_rows.at(order.at(i)));
        newRowOf[order.at(i)] = i;
    }
    m_rows = std::move(sorted);
    // A selected or current row stays on its record.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(newRowOf.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}
