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
    QString error;        // why it was not
    bool notText = false; // it was read, but its bytes are no text (readPickedTextFile)
};
TextFileRead readTextFile(const QString &path);

// A file a user picked, which may hold anything (a spreadsheet's own file, a picture, a program): bytes that begin
// with a UTF-16 byte order mark (little- or big-endian) are UTF-16, other bytes are read as decodeText reads them.
// Bytes that are no text give none (notText, with error saying why): a NUL character, bytes that are neither UTF-8
// nor Windows-1252 (which leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined), UTF-16 that does not decode. A NUL
// byte outside UTF-16 is seen as the file is read, so a large file of another kind is not read to its end.
TextFileRead readPickedTextFile(const QString &path);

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
