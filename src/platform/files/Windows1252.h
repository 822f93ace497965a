#pragma once
// The 8-bit character set of the record files and INI files: Windows-1252.

#include <QByteArray>
#include <QString>

namespace qvn {

// Every byte decodes to one character. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) decode to the C1 control of the same number, as Windows itself does, so any file round-trips unchanged.
QString fromWindows1252(const QByteArray &bytes);

// One byte per character (per code point, so a surrogate pair is one character); a character the set
// cannot hold becomes '?'.
QByteArray toWindows1252(const QString &text);

// The first character of text the set cannot hold (a surrogate pair whole), or an empty string when it holds every
// one: where a file must stay Windows-1252, the writer refuses such a text instead of writing '?'.
QString firstNotInWindows1252(const QString &text);

// The byte of one code point, or '?' when the set cannot hold it.
char windows1252Byte(char32_t codePoint);

} // namespace qvn
