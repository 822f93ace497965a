/*
 * Builds, names, writes, reads and cleans up the text work files for e-mail messages. MemoLines
 * wraps lines as the memo shows them, SaveEmailTextFile writes them, and ReadEmailTextFile reads
 * them back as a message body. EmailWorkFiles remembers each path added and deletes the files on
 * removeAll or when it is destroyed.
 */
#include "documents/EmailTextFiles.h"

#include "platform/files/TextFile.h"
#include "platform/print/WordWrap.h"
#include "shell/common/StartFolder.h"

#include <QFile>

#include <stdexcept>

QStringList MemoLines(const QStringList &lines, const QFont &font, int memoWidth)
{
    QStringList shown;
    for (const QString &line : lines) {
        // A non-empty line may wrap into several lines, and all of them are appended in order.
        if (line.isEmpty())
            shown << QString();
        else
            shown << qvn::print::wrapText(line, font, qvn::print::memoTextWidth(memoWidth));
    }
    return shown;
}

QString EmailTextFilePath(const QString &name)
{
    QString safe = name;
    // Characters are replaced in place: "A/1" gives "A_1.txt".
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    return UlsPath(safe + QStringLiteral(".txt"));
}

void SaveEmailTextFile(const QString &path, const QStringList &lines)
{
    QString error;
    if (!qvn::writeTextLines(path, lines, &error))
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(path, error).toStdString());
}

QString ReadEmailTextFile(const QString &path)
{
    const qvn::TextFileRead file = qvn::readTextFile(path);
    if (!file.ok)
        throw std::runtime_error(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.error).toStdString());
    return file.text;
}

void EmailWorkFiles::add(const QString &path)
{
    // Empty paths and paths already held are ignored, so each file appears once in the list.
    if (!path.isEmpty() && !m_files.contains(path))
        m_files << path;
}

void EmailWorkFiles::remove(const QString &path)
{
    if (path.isEmpty())
        return;
    // The path is forgotten even if the file could not be deleted.
    QFile::remove(path);
    m_files.removeAll(path);
}

void EmailWorkFiles::removeAll()
{
    for (const QString &path : std::as_const(m_files))
        QFile::remove(path);
    m_files.clear();
}
