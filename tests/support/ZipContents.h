#pragma once
// What a zip archive holds, read back whole in tests.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace qvn::test {

// Each entry's name with its bytes; throws qvn::zip::ZipError as the reader does.
QMap<QString, QByteArray> zipContents(const QString &archive);

} // namespace qvn::test
