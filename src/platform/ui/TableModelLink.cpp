/*
 * Keeps a QTableView's current index and a TableModel's current row in step both ways, and stops
 * the model following its table while the view is hidden. The model's currentRowChanged sets the
 * view's current index, and the view's currentChanged calls setCurrentRow. m_syncing stops the
 * first from coming back as the second.
 */
#include "platform/ui/TableModel.h"

#include "platform/db/DbError.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

// The link between a view's current row and a grid model's table cursor.

namespace qvn::ui {

TableViewLink::TableViewLink(QTableView *view, TableModel *model) : QObject(view), m_view(view), m_model(model)
{
    view->setModel(model);
    connect(model, &TableModel::currentRowChanged, this, &TableViewLink::modelRowChanged);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { viewRowChanged(current); });
    modelRowChanged(model->currentRow());
    view->installEventFilter(this);
}

TableViewLink::~TableViewLink()
{
    // The model counts disables, so a link destroyed while hidden must give back its one disable,
    // or the model would never follow again.
    if (m_hidden && m_model)
        m_model->enableControls();
}

bool TableViewLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && m_model) {
        if (event->type() == QEvent::Hide && !m_hidden) {
            m_hidden = true;
            m_model->disableControls();
        } else if (event->type() == QEvent::Show && m_hidden) {
            m_hidden = false;
            m_model->enableControls();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TableViewLink::modelRowChanged(int row)
{
    if (!m_view || !m_model)
        return;
    // setCurrentIndex sends currentChanged at once; the flag keeps viewRowChanged from setting the
    // table's cursor back.
    m_syncing = true;
    if (row < 0) {
        m_view->selectionModel()->clearCurrentIndex();
    } else {
        // Keeps the column the user was on; with no current index column() is -1, which gives 0.
        const int column = std::max(0, m_view->currentIndex().column());
        const QModelIndex index = m_model->index(row, column);
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    }
    m_syncing = false;
}

void TableViewLink::viewRowChanged(const QModelIndex &current)
{
    if (m_syncing || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    try {
        m_model->setCurrentRow(current.row());
    } catch (const db::DbError &) {
        // The record is gone: show the table as it is now.
        m_model->reload();
    }
}

} // namespace qvn::ui
