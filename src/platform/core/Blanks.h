#pragma once
// The program's notion of blanks, cut from both ends of a text. There are two, on purpose:
//
//   SpaceAndControls  every character up to U+0020 (the space and the control characters): what
//                     the padding, amount and date routines cut from what people type.
//   SpaceOnly         the space U+0020 alone: what a table key that ignores surrounding blanks
//                     cuts. The table file computes that key itself with SQLite's trim(), which
//                     cuts spaces only, and the engine must see a key exactly as the file orders
//                     it; a tab around a product code stays part of the key. The text of a
//                     number (Decimal::fromText, a counter's last number) allows spaces only too.

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace qvn {

enum class Blanks : quint8 { SpaceAndControls, SpaceOnly };

inline bool isBlankChar(QChar c, Blanks blanks = Blanks::SpaceAndControls)
{
    return blanks == Blanks::SpaceOnly ? c.unicode() == 0x20 : c.unicode() <= 0x20;
}

// The text without the blanks at either end.
inline QStringView trimmedBlanks(QStringView text, Blanks blanks = Blanks::SpaceAndControls)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlankChar(text[b], blanks))
        ++b;
    while (e > b && isBlankChar(text[e - 1], blanks))
        --e;
    return text.mid(b, e - b);
}

// The same, as a text of its own.
inline QString trimmedText(QStringView text, Blanks blanks = Blanks::SpaceAndControls)
{
    return trimmedBlanks(text, blanks).toString();
}

} // namespace qvn
