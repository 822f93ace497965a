#pragma once
// Running the machine's command-line tools (poppler's PDF readers and the like) from tests.

#include <QString>
#include <QStringList>

namespace qvn::test {

// The standard output of the tool (a name found on the PATH, or a path), run with the arguments to its end; empty
// when it is not installed or has not ended within 30 seconds.
QString toolOutput(const QString &tool, const QStringList &args);

} // namespace qvn::test
