#pragma once
// Key comparison of every text index, and the small text rules the engine applies on both the
// client and the storage side (so a cursor compares keys exactly as the table files order them).
//
// Keys compare code point by code point after each character is mapped to upper case (Unicode
// simple mapping, so accented letters fold too, not only a-z); a key that is a prefix of a longer
// key sorts first. Hence: the empty key, a single blank, punctuation below "0", digits, letters.

#include "platform/db/Schema.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace qvn::db {

class Row;

// The name under which the comparison is registered with SQLite and used in the table files.
inline constexpr const char kCollationName[] = "QVN";

// <0, 0 or >0, as a sorts before, with or after b.
int compareKeyText(QStringView a, QStringView b);
// The same comparison over UTF-8 bytes (what the table files hold).
int compareKeyUtf8(const char *a, int lengthA, const char *b, int lengthB);
// The text with every character mapped as keys compare them: two texts compare equal exactly when their folded
// forms are equal, so a set of folded keys answers an exact key search without asking the table.
QString foldedKey(QStringView text);
// Field by field, in order; a shorter list that matches the start of the longer sorts first.
int compareKeys(const QStringList &a, const QStringList &b);

// Spaces cut from both ends (Blanks::SpaceOnly of platform/core/Blanks.h): how a trimmed index
// (product codes) sees a value.
QString trimBlanks(const QString &text);
// The text cut to at most width characters (code points; a pair of surrogates is one character).
QString cutToWidth(const QString &text, int width);

// The key of a record (its values in the table's field order) in index number indexNumber
// (1..n; index 0 has no key fields and gives an empty list).
QStringList recordKey(const TableDef &def, int indexNumber, const QStringList &values);
// The same for a stored record (only the key's values are turned into text).
QStringList recordKey(const TableDef &def, int indexNumber, const Row &row);
// The positions of the key fields of index number indexNumber, in the key's order (index 0: none).
QList<int> keyFieldPositions(const TableDef &def, int indexNumber);
// A search key as the index compares it: each value cut to its field's width, and trimmed
// when the index ignores surrounding blanks.
QStringList normalisedSearchKey(const TableDef &def, int indexNumber, const QStringList &key);

} // namespace qvn::db
