/*
 * Keeps the manager's current view index across windows, and a fixed list of its four views with a
 * lookup from an index name back to its view.
 */
#include "purchasing/POViews.h"

// Starts on "podate", the by-date view, until another is chosen.
QString POViewIndex = QStringLiteral("podate");

const QList<POView> &POViews()
{
    // Built once on first call, so the pointers POViewOf hands out stay valid for the rest of the
    // program.
    static const QList<POView> views = {
        {QStringLiteral("ByDate1"), QStringLiteral("By &Date"), QStringLiteral("podate"), QString()},
        {QStringLiteral("ByNumber1"), QStringLiteral("By PO &Number"), QStringLiteral("ponum"),
         QStringLiteral("View: By PO Number (Use View Menu to Change)")},
        {QStringLiteral("byName1"), QStringLiteral("By &Vendor Number"), QStringLiteral("vennum"),
         QStringLiteral("View: By Vendor Number (Use View Menu to Change)")},
        {QStringLiteral("ByKeyCode1"), QStringLiteral("By &Key Code"), QStringLiteral("iKey"),
         QStringLiteral("View: By PO Key Code (Use View Menu to Change)")},
    };
    return views;
}

const POView *POViewOf(const QString &indexName)
{
    for (const POView &v : POViews())
        if (v.index.compare(indexName, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}
