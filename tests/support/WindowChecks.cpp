/*
 * Finds the top-level widgets a test left alive and fails the test for them. Candidates come from
 * QApplication's top-level list, minus any widget under a kept one and any already reported. A
 * process-wide list of guarded pointers remembers the reported widgets; one deleted later turns
 * null and matches nothing. Deletions already posted are run, and briefly waited for, before the
 * final count.
 */
#include "support/WindowChecks.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace qvn::test {

namespace {

// Guarded pointers, so a reported window deleted since then reads as null and never matches a live
// widget.
QList<QPointer<QWidget>> &reported()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

bool wasReported(const QWidget *w)
{
    for (const QPointer<QWidget> &r : std::as_const(reported()))
        if (r == w)
            return true;
    return false;
}

// Walks up the parent chain, so a dialog owned by a kept window counts as kept too.
bool isKept(const QWidget *w, const QWidgetList &kept)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (kept.contains(p))
            return true;
    return false;
}

QWidgetList collect(const QWidgetList &kept)
{
    QWidgetList left;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *w : all)
        if (!isKept(w, kept) && !wasReported(w))
            left.append(w);
    return left;
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\" titled \"%3\" (%4)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->windowTitle(),
             w->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

} // namespace

QWidgetList topLevelWindowsLeft(const QWidgetList &kept)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    // Runs the deleteLater requests already posted, such as those of a form closed with
    // WA_DeleteOnClose, so those windows are gone before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!collect(kept).isEmpty()) {
        // A deletion asked for by a queued call or a timer needs a few turns of the event loop before it runs.
        (void)QTest::qWaitFor([&] { return collect(kept).isEmpty(); }, 1000);
    }
    return collect(kept);
}

bool verifyNoTopLevelWindowsLeft(const QWidgetList &kept, const std::source_location &where)
{
    const QWidgetList left = topLevelWindowsLeft(kept);
    if (left.isEmpty())
        return true;
    QStringList names;
    for (QWidget *w : left) {
        names << describe(w);
        // Remembered before hiding, so that the next test's check leaves this window out and one
        // leak fails one test.
        reported().append(w);
        w->hide();
    }
    const QByteArray text = "windows left behind: " + names.join(QStringLiteral("; ")).toUtf8();
    // qVerify with false records the failure at the caller's file and line, and returns false.
    return QTest::qVerify(false, "no top-level window left", text.constData(), where.file_name(), int(where.line()));
}

void triggerCommand(QWidget *window, const QString &name)
{
    // The action is searched for first, so a tool button with the same object name is clicked only
    // when there is no such action.
    if (auto *a = window->findChild<QAction *>(name))
        a->trigger();
    else if (auto *b = window->findChild<QToolButton *>(name))
        b->click();
    else
        QFAIL(qPrintable(QStringLiteral("no menu item or button ") + name));
}

} // namespace qvn::test
