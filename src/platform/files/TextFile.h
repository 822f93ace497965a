#pragma once
// The text files of ours that people and other programs read (exports, record lists, saved lines, report and
// list files, e-mail work files): written as UTF-8, so every character a record holds is kept, and read as UTF-8
// or Windows-1252 alike, so files written before and files of programs that write Windows-1252 still read right.
// Every writer and reader of such a file goes through here, so no one of them decides the character set alone.

#include "platform/files/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qvn {

// Bytes that begin with a UTF-8 byte order mark, or that are valid UTF-8, are UTF-8 (the mark is dropped); any
// others are Windows-1252. Windows-1252 text with letters beyond ASCII is almost never valid UTF-8 by chance.
QString decodeText(const QByteArray &bytes);

struct TextFileRead {
    bool ok = false; // read whole
    QString text;
    QString error; // why it was not
};
TextFileRead readTextFile(const QString &path);

// The lines of a text: line ends CR LF, LF or CR; the end of the last line leaves no empty line behind it.
QStringList splitTextLines(const QString &text);

// Writes text as UTF-8 without a byte order mark. The old file stays whole until the new one is complete; false,
// with *error naming why, when it could not be written.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr,
                   Durability durability = Durability::Durable);
// The lines, each ended by CR LF.
bool writeTextLines(const QString &path, const QStringList &lines, QString *error = nullptr,
                    Durability durability = Durability::Durable);

} // namespace qvn
