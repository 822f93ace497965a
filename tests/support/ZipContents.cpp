/*
 * Reads each archive entry into memory: its extracted chunks are appended into one byte array,
 * keyed by the entry's name, and a repeated name keeps the last one.
 */
#include "support/ZipContents.h"

#include "platform/zip/ZipArchive.h"

namespace qvn::test {

QMap<QString, QByteArray> zipContents(const QString &archive)
{
    zip::ZipReader reader(archive);
    QMap<QString, QByteArray> out;
    for (int i = 0; i < reader.count(); ++i) {
        QByteArray bytes;
        reader.extract(i, [&](const char *data, qint64 size) { bytes.append(data, size); });
        out.insert(reader.name(i), bytes);
    }
    return out;
}

} // namespace qvn::test
