/*
 * Keeps an INI file as its list of lines, line ends removed, plus the line end to write back, and
 * edits that list in place so lines not touched keep their text. load or setBytes fill the list.
 * Reads and writes find a section by scanning from its header to the next header, then a key
 * within that range. save or toBytes join the lines again and write them through
 * writeFileAtomically. Nothing reaches disk until save is called.
 */
#include "platform/files/IniFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Windows1252.h"

#include <QFile>
#include <QFileInfo>

namespace qvn {

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[Section]" line, or nothing when the line is no section header.
std::optional<QString> sectionHeader(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // A header without its ']' still counts, so "[Main" gives "Main", and text after ']' is
    // dropped, so "[Main] ; note" gives "Main".
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// Key and raw value of a "Key=Value" line.
bool keyLine(const QString &line, QString *key, QString *val)
{
    if (isComment(line))
        return false;
    // Split at the first '=', so a value may hold '=': "A=b=c" gives key "A" and raw value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    // A line such as "=x" has no key and is passed over like any unknown line.
    if (key->isEmpty())
        return false;
    if (val)
        *val = line.mid(eq + 1);
    return true;
}

QString unquote(const QString &raw)
{
    QString v = raw.trimmed();
    // Only a matching pair is taken off: 'x' gives x, while a value opening with one kind of quote
    // and closing with the other stays whole; the size check keeps a lone quote from counting as
    // both ends.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QString oneLine(QString s)
{
    // CRLF goes first, so a Windows line break becomes one blank, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

bool IniFile::load(QString *error)
{
    // Cleared first, so a missing or unreadable file leaves an empty file with CRLF line ends, not
    // the earlier contents.
    m_lines.clear();
    m_eol = QStringLiteral("\r\n");
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    setBytes(bytes);
    return true;
}

bool IniFile::save(QString *error) const
{
    return writeFileAtomically(m_path, toBytes(), FileAccess::Default, error);
}

void IniFile::setBytes(const QByteArray &bytes)
{
    const QString text = fromWindows1252(bytes);
    // LF is kept only when the text has LF and no CRLF anywhere; a mixed file or one with no line
    // break is written with CRLF.
    m_eol = (text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("\r\n"))) ? QStringLiteral("\n")
                                                                                        : QStringLiteral("\r\n");
    // Splitting on LF and chopping one trailing CR handles both line ends; a lone CR elsewhere
    // stays part of its line.
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &l : m_lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    // A final line break leaves one empty piece that is no line of the file.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const QString &l : m_lines) {
        // Every line gets m_eol, the last included, so a file read without a final line break is
        // written with one.
        text += l;
        text += m_eol;
    }
    return toWindows1252(text);
}

IniFile::Range IniFile::findSection(const QString &section) const
{
    Range r;
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionHeader(m_lines[i]);
        if (!name)
            continue;
        // Once the wanted header is found, the next header of any name ends the range, so a later
        // section of the same name is never reached and the first one wins.
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(*name, section))
            r.header = i;
    }
    // The found section runs to the end of the file; when no header matches, header and end both
    // stay -1.
    if (r.header >= 0)
        r.end = int(m_lines.size());
    return r;
}

int IniFile::findKey(const Range &r, const QString &key) const
{
    if (r.header < 0)
        return -1;
    // Only the lines between the header and the range end are searched, comments skipped by
    // keyLine, and the first matching key is returned.
    for (int i = r.header + 1; i < r.end; ++i) {
        QString k;
        if (keyLine(m_lines[i], &k, nullptr) && sameName(k, key))
            return i;
    }
    return -1;
}

QStringList IniFile::sectionNames() const
{
    QStringList out;
    // Each header is listed in file order, duplicates included.
    for (const QString &l : m_lines) {
        if (const auto name = sectionHeader(l))
            out << *name;
    }
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section).header >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const int i = findKey(findSection(section), key);
    if (i < 0)
        return std::nullopt;
    QString k, v;
    keyLine(m_lines[i], &k, &v);
    return unquote(v);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const auto v = value(section, key);
    if (!v || v->isEmpty())
        return defaultValue;
    const QString &s = *v;
    // Only an optional sign followed by ASCII digits gets through: "+" alone, "1 2" or "12a" give
    // defaultValue.
    qsizetype i = (s.front() == QLatin1Char('+') || s.front() == QLatin1Char('-')) ? 1 : 0;
    if (i == s.size())
        return defaultValue;
    for (; i < s.size(); ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return defaultValue;
    }
    // The digit check leaves range to toInt: "99999999999" fails ok and gives defaultValue.
    bool ok = false;
    const int n = s.toInt(&ok, 10);
    return ok ? n : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString v = oneLine(value);
    const Range r = findSection(section);
    // A missing section is added at the end of the file, after one blank line when the last line
    // has text, with the key as its only line.
    if (r.header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']');
        m_lines << key + QLatin1Char('=') + v;
        return;
    }
    const int i = findKey(r, key);
    if (i >= 0) {
        // The line is rewritten with the key as spelled in the file, so the case of an existing
        // name is kept, and the new value is written bare after '='.
        QString k;
        keyLine(m_lines[i], &k, nullptr);
        m_lines[i] = k + QLatin1Char('=') + v;
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays in place.
    int at = r.end;
    // For the lines [A], x=1, a blank and [B], r.end is 3 (the [B] line); at steps back over the
    // blank to 2, so the key lands right after x=1.
    while (at > r.header + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, key + QLatin1Char('=') + v);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const int i = findKey(findSection(section), key);
    // Only the first matching line goes; a later line with the same key then becomes the one read.
    if (i >= 0)
        m_lines.removeAt(i);
}

void IniFile::eraseSection(const QString &section)
{
    const Range r = findSection(section);
    // Removes the header and every line up to the next header, blank lines and comments included.
    if (r.header >= 0)
        m_lines.remove(r.header, r.end - r.header);
}

} // namespace qvn
