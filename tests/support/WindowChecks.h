#pragma once
// Windows a test left behind. As Qt's own widget tests do, each test's cleanup() checks that no top-level
// widget outlived it: a form made and never deleted stays alive, hidden, holding its data and its connections,
// and shows up in every later test and in the running program as memory that never comes back.

#include <QList>
#include <QString>
#include <QWidgetList>

#include <source_location>

namespace qvn::test {

// The top-level widgets alive now, once the deletions already asked for (deleteLater, a form closed with
// WA_DeleteOnClose) have run. Left out: those a test program keeps on purpose, and the windows they own (they
// go with them). Empty in a program without a QApplication.
QWidgetList topLevelWindowsLeft(const QWidgetList &kept = {});

// For a test's cleanup(): fails the test when a window is left, naming each, and hides them. A window reported
// once is not reported again, so that one leak fails one test.
bool verifyNoTopLevelWindowsLeft(const QWidgetList &kept = {},
                                 const std::source_location &where = std::source_location::current());

// Runs a window's command as the user does: the menu item (or else the tool button) of that object name. A
// window with neither fails the test.
void triggerCommand(QWidget *window, const QString &name);

} // namespace qvn::test
