#pragma once
// The e-mail text work files: a plain-text document written for one message ("<number>.txt" and the like in the
// "uls" folder), read back as the message's body and deleted once the message is sent. They hold the lines that
// the hidden memo the text is built in shows, that is its lines word-wrapped at the memo's width, as UTF-8 with
// CR LF after each line, since they only ever feed a UTF-8 message.

#include <QFont>
#include <QString>
#include <QStringList>

// The lines a word-wrapping memo of memoWidth screen pixels in that font shows for the lines put into it; an empty
// line stays an empty line.
QStringList MemoLines(const QStringList &lines, const QFont &font, int memoWidth);

// The work file of a document in the "uls" folder: the name with ".txt"; a character that would lead out of the
// folder or end the name ("/", a control character) becomes "_".
QString EmailTextFilePath(const QString &name);

// Writes the lines whole (a failed write leaves no partial file); raises std::runtime_error when it cannot.
void SaveEmailTextFile(const QString &path, const QStringList &lines);

// The file's text, line breaks as written; raises std::runtime_error when it cannot be read.
QString ReadEmailTextFile(const QString &path);

// Deletes the files named that exist, when it goes: the e-mail work files of a command or a run, whichever way it
// ends.
class EmailWorkFiles {
public:
    EmailWorkFiles() = default;
    ~EmailWorkFiles() { removeAll(); }
    EmailWorkFiles(const EmailWorkFiles &) = delete;
    EmailWorkFiles &operator=(const EmailWorkFiles &) = delete;

    void add(const QString &path);
    // Deletes one file now (and forgets it).
    void remove(const QString &path);
    void removeAll();

private:
    QStringList m_files;
};
