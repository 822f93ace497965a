#pragma once
// What the purchase order manager shows apart from its window: its four views of `PORec` and the vendor filter.

#include "invoicing/InvoiceViews.h"

#include <QList>
#include <QString>

// The `PORec` index of the current view: kept while the window is closed, so a view survives closing it.
extern QString POViewIndex;

// The view's index is one of `PORec`, its label POViewLBL's text.
using POView = ManagerView;
// In menu order: by date (the start view), by PO number, by vendor number, by key code.
const QList<POView> &POViews();
// The view of an index name (compared without regard to case); nullptr for none.
const POView *POViewOf(const QString &indexName);
