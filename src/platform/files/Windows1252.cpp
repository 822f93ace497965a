/*
 * Converts between Windows-1252 bytes and text through one 32-entry table for the bytes 0x80 to
 * 0x9F; every other byte maps to the code point of the same value, as Latin-1 does. The encoder
 * searches the same table, so decoding and encoding agree byte for byte.
 */
#include "platform/files/Windows1252.h"

namespace qvn {

namespace {

// Unicode of bytes 0x80..0x9F; undefined bytes keep their own C1 value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Example: 0xE9 maps straight to U+00E9, while 0x80 goes through the table to U+20AC.
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

char windows1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    // Code points from 0x80 to 0x9F and above 0xFF are found by a linear search; the five
    // undefined C1 values are in the table and come back as themselves, and anything without an
    // entry gives '?'.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

QString firstNotInWindows1252(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return text.mid(i, 2);
        // A '?' in the text is itself in the set, so only a character that windows1252Byte turns
        // into '?' counts; a lone surrogate is one of those.
        if (c != QLatin1Char('?') && windows1252Byte(c.unicode()) == '?')
            return QString(c);
    }
    return {};
}

QByteArray toWindows1252(const QString &text)
{
    // Straight over the UTF-16 units: documents convert every text they draw, mostly ASCII.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    qsizetype n = 0;
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    while (p < end) {
        char32_t cp = p->unicode();
        if (p->isHighSurrogate() && p + 1 < end && p[1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(p[0], p[1]);
            ++p;
        }
        ++p;
        d[n++] = windows1252Byte(cp);
    }
    // A surrogate pair yields one byte for two units, so fewer bytes than units may be written,
    // and the unused tail is cut off.
    out.truncate(n);
    return out;
}

} // namespace qvn
