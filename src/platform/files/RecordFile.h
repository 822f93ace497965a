#pragma once
// Files that hold exactly one fixed-size record (the ".qvs" settings files).

#include "platform/files/AtomicFile.h"

#include <QByteArray>
#include <QString>

namespace qvn {

struct RecordFileResult {
    bool exists = false;   // the file was there
    bool ok = false;       // read (or written) without an error; a short or long file still counts as read
    qint64 fileSize = 0;   // size of the file found
    qint64 recordSize = 0; // size the record should have
    QString error;         // why it failed

    bool truncated() const { return exists && fileSize < recordSize; }
    bool oversized() const { return exists && fileSize > recordSize; }
    // Read whole, with exactly one record's bytes.
    bool complete() const { return ok && fileSize == recordSize; }
};

// Reads one record of recordSize bytes. *record always ends up exactly recordSize bytes long: a short file fills
// what it has and the rest stays zero, bytes after the record are ignored, and a missing or unreadable file gives
// all zeros.
RecordFileResult readRecordFile(const QString &path, int recordSize, QByteArray *record);

// Writes the record as the whole file, through a temporary file in the same folder renamed over the old one.
RecordFileResult writeRecordFile(const QString &path, const QByteArray &record,
                                 FileAccess access = FileAccess::Default);

} // namespace qvn
