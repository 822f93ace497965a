#pragma once
// Plain Windows-style INI files: "[Section]" lines and "Key=Value" lines, names compared without regard to case,
// text in Windows-1252. Lines the program does not touch (other sections, comments, unknown lines) are written
// back unchanged.

#include <QString>
#include <QStringList>

#include <optional>

namespace qvn {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    // Reads the file. A missing file gives an empty file and true; false (and *error) when an existing file
    // cannot be read, in which case the contents are empty.
    bool load(QString *error = nullptr);
    // Writes the whole file to a temporary file in its folder and renames it over the old one.
    bool save(QString *error = nullptr) const;

    // The file's bytes as they would be written, and parsing from bytes (for tests and for copies).
    QByteArray toBytes() const;
    void setBytes(const QByteArray &bytes);

    QStringList sectionNames() const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    // The value of the first matching key in the first matching section: blanks around it removed and one pair
    // of matching quotes taken off, as Windows does. Empty when the section or key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A decimal whole number (optional sign) that fits in an int; anything else gives defaultValue.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;

    // Replaces the key's line in place, or adds the key at the end of its section, or adds the section at the end
    // of the file. Line breaks in the value become blanks.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct Range {
        int header = -1;
        int end = -1;
    }; // header line and one past the section's last line
    Range findSection(const QString &section) const;
    int findKey(const Range &r, const QString &key) const;

    QString m_path;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\r\n");
};

} // namespace qvn
