/*
 * Reads or writes a settings file as one fixed-size record and reports in a RecordFileResult what
 * it found, where fileSize against recordSize tells a short or long file from a whole one. Writing
 * goes through writeFileAtomically.
 */
#include "platform/files/RecordFile.h"

#include <QFile>
#include <QFileInfo>

namespace qvn {

RecordFileResult readRecordFile(const QString &path, int recordSize, QByteArray *record)
{
    RecordFileResult r;
    r.recordSize = recordSize;
    // Zero-filled up front, so every failure path and a short file still yield recordSize bytes.
    QByteArray data(recordSize, '\0');
    const QFileInfo info(path);
    r.exists = info.exists();
    if (!r.exists) {
        r.error = QStringLiteral("file not found");
    } else if (!info.isFile()) {
        r.error = QStringLiteral("not a file");
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            r.error = f.errorString();
        } else {
            r.fileSize = f.size();
            const QByteArray got = f.read(recordSize);
            if (f.error() != QFileDevice::NoError) {
                r.error = f.errorString();
            } else {
                // A 100-byte file read as a 120-byte record fills bytes 0 to 99 and leaves 100 to
                // 119 zero; fileSize 100 then makes truncated() true.
                data.replace(0, got.size(), got);
                r.ok = true;
            }
        }
    }
    if (record)
        *record = data;
    return r;
}

RecordFileResult writeRecordFile(const QString &path, const QByteArray &record, FileAccess access)
{
    RecordFileResult r;
    r.recordSize = record.size();
    r.ok = writeFileAtomically(path, record, access, &r.error);
    // After a failed write the disk is asked again, since the old file may still be there with its
    // old size.
    r.exists = r.ok || QFileInfo::exists(path);
    r.fileSize = r.ok ? record.size() : QFileInfo(path).size();
    return r;
}

} // namespace qvn
