#pragma once
// The program's notion of blanks: every character up to U+0020 (space and the control
// characters), which the padding, amount and date routines cut from both ends of a text.

#include <QString>
#include <QStringView>

namespace qvn {

inline bool isBlankChar(QChar c) { return c.unicode() <= 0x20; }

// The text without the blanks at either end.
inline QStringView trimmedBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlankChar(text[b]))
        ++b;
    while (e > b && isBlankChar(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

} // namespace qvn
