/*
 * Orders key texts by case-folded code point, over UTF-8 bytes or UTF-16 units, through one
 * template that walks both texts side by side. foldedKey and cutToWidth decode characters the same
 * way. The key helpers pick an index by its 1-based number, read its fields from a record or a
 * given key, and apply the index's trimming rule, so both sides of a comparison are shaped alike.
 */
#include "platform/db/Collation.h"

#include "platform/core/Blanks.h"
#include "platform/db/Backend.h"

#include <QChar>

namespace qvn::db {

namespace {

// ASCII is folded by arithmetic ('q', 0x71, less 32 gives 'Q', 0x51); every other code point goes
// through Qt's simple upper-case mapping.
inline char32_t foldCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    return QChar::toUpper(c);
}

// Next code point of a UTF-8 text. A byte that does not start a well-formed sequence stands for
// itself (mapped above the Unicode range so it cannot equal a real character).
inline char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte gives the count of continuation bytes and its payload bits: for "é" (C3 A9) cp
    // starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0x110000u + c;
    }
    // Only the lead byte has been consumed here, so the bytes of a truncated or broken sequence
    // are read again on the next calls, each as a stray byte of its own.
    if (end - p < extra)
        return 0x110000u + c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0x110000u + c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// Next code point of a UTF-16 text; a lone surrogate stands for itself.
inline char32_t nextCodePoint(const QChar *&p, const QChar *end)
{
    const char16_t u = (p++)->unicode();
    if (QChar::isHighSurrogate(u) && p < end && p->isLowSurrogate())
        return QChar::surrogateToUcs4(u, (p++)->unicode());
    return u;
}

inline char32_t unitValue(unsigned char u)
{
    return u;
}

inline char32_t unitValue(QChar u)
{
    return u.unicode();
}

// Compares two texts (UTF-8 bytes or UTF-16 units) a code point at a time, case folded; the
// shorter of two otherwise equal texts comes first.
template <typename Unit>
int compareFolded(const Unit *pa, const Unit *ea, const Unit *pb, const Unit *eb)
{
    while (pa < ea && pb < eb) {
        char32_t ca;
        char32_t cb;
        // Plain ASCII on both sides is the common case: fold and compare the units directly.
        if (unitValue(*pa) < 0x80 && unitValue(*pb) < 0x80) {
            ca = foldCodePoint(unitValue(*pa++));
            cb = foldCodePoint(unitValue(*pb++));
        } else {
            // When either side is not ASCII, both sides decode a whole code point; an ASCII unit
            // decodes to itself, so that side still moves one unit and folds as on the fast path.
            ca = foldCodePoint(nextCodePoint(pa, ea));
            cb = foldCodePoint(nextCodePoint(pb, eb));
        }
        // Well-formed texts compare by code point, not by UTF-16 unit, so both encodings order
        // alike: U+FF21 sorts before U+1F600 even though its unit 0xFF21 is above the high
        // surrogate 0xD83D.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

} // namespace

int compareKeyUtf8(const char *a, int lengthA, const char *b, int lengthB)
{
    auto pa = reinterpret_cast<const unsigned char *>(a);
    auto pb = reinterpret_cast<const unsigned char *>(b);
    return compareFolded(pa, pa + lengthA, pb, pb + lengthB);
}

int compareKeyText(QStringView a, QStringView b)
{
    return compareFolded(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

QString foldedKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const QChar *p = text.data();
    const QChar *end = p + text.size();
    while (p < end) {
        const char32_t c = foldCodePoint(nextCodePoint(p, end));
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

int compareKeys(const QStringList &a, const QStringList &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareKeyText(a[i], b[i]))
            return c;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

QString trimBlanks(const QString &text)
{
    const QStringView kept = trimmedBlanks(text, Blanks::SpaceOnly);
    if (kept.size() == text.size())
        return text;
    return kept.toString();
}

// A width of zero or less gives an empty text, and a text with no more units than width is kept
// whole. Example: width 2 on a, U+1F600, b (four units) steps one unit, then two, and left(3)
// keeps the first two characters.
QString cutToWidth(const QString &text, int width)
{
    if (width <= 0 || text.size() <= width)
        return width <= 0 ? QString() : text;
    qsizetype units = 0;
    int chars = 0;
    while (units < text.size() && chars < width) {
        if (text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate())
            units += 2;
        else
            units += 1;
        ++chars;
    }
    return text.left(units);
}

namespace {

int fieldPosition(const TableDef &def, const QString &name)
{
    for (qsizetype i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

namespace {

// Numbers 0 and past the end of def.indexes give an empty key. Each value is fetched through
// valueAt by the field's table position and is trimmed when the index asks for it.
template <typename ValueAt>
QStringList keyOf(const TableDef &def, int indexNumber, ValueAt valueAt)
{
    QStringList key;
    if (indexNumber <= 0 || indexNumber > def.indexes.size())
        return key;
    const IndexDef &index = def.indexes[indexNumber - 1];
    key.reserve(index.fields.size());
    for (const QString &f : index.fields) {
        QString v = valueAt(fieldPosition(def, f));
        key.append(index.trimBlanks ? trimBlanks(v) : v);
    }
    return key;
}

} // namespace

// Position -1 (unknown field) or a position past the end of values gives an empty text, so a short
// values list still yields one entry per key field.
QStringList recordKey(const TableDef &def, int indexNumber, const QStringList &values)
{
    return keyOf(def, indexNumber,
                 [&](int pos) { return (pos >= 0 && pos < values.size()) ? values[pos] : QString(); });
}

QStringList recordKey(const TableDef &def, int indexNumber, const Row &row)
{
    return keyOf(def, indexNumber, [&](int pos) { return row.value(pos); });
}

QList<int> keyFieldPositions(const TableDef &def, int indexNumber)
{
    QList<int> out;
    if (indexNumber <= 0 || indexNumber > def.indexes.size())
        return out;
    for (const QString &name : def.indexes[indexNumber - 1].fields)
        if (const FieldDef *f = def.field(name))
            out.append(int(f - def.fields.constData()));
    return out;
}

// Values past the index's field count are dropped, and a shorter key stays short, so it acts as
// the leading part of a key. Cutting comes before trimming: "   abcdef" in a width-5 field becomes
// "   ab", then "ab" on a trimmed index.
QStringList normalisedSearchKey(const TableDef &def, int indexNumber, const QStringList &key)
{
    QStringList out;
    if (indexNumber <= 0 || indexNumber > def.indexes.size())
        return out;
    const IndexDef &index = def.indexes[indexNumber - 1];
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size() && i < index.fields.size(); ++i) {
        const FieldDef *f = def.field(index.fields[i]);
        QString v = f ? cutToWidth(key[i], f->width) : key[i];
        out.append(index.trimBlanks ? trimBlanks(v) : v);
    }
    return out;
}

} // namespace qvn::db
