#pragma once
// The amount cells of the reports, written once from the stored text. A report formats hundreds of thousands of
// amounts; going through a QString, a Decimal and its general pattern for each made formatting most of a report's
// time. Every function here gives exactly the text (and raises exactly the qvn::ConversionError) of the general
// route named beside it: a stored amount of the plain form ("-1234.5", " 12 ", ".75", at most 18 digits) takes the
// short way, anything else (commas, exponents, letters, more digits) the general one.

#include "platform/core/Decimal.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace reports {

// Amount(stored): the stored value as an exact amount.
qvn::Decimal AmountOf(QByteArrayView stored);
// value.format(",0.00") for 2 decimals, ",0.000" for 3.
QString Grouped(const qvn::Decimal &value, int decimals);
// Formatted(stored, ",0.00" or ",0.000").
QString GroupedAmount(QByteArrayView stored, int decimals);
// Formatted(FigureOr(stored, empty), ",0.00" or ",0.000").
QString GroupedFigure(QByteArrayView stored, const char *empty, int decimals);
// Amount(FigureOr(stored, empty)).
qvn::Decimal FigureAmount(QByteArrayView stored, const char *empty);

// qvn::Decimal::parse(text): a number cell of the viewer's sheet (",0.00" and the like) as the amount it shows.
std::optional<qvn::Decimal> CellAmount(QStringView text);
// The same of a cell of the plain form (blanks, a sign, digits and commas with at most one point, at most 18
// digits), as its digits and the places after its point: false for any other text.
bool CellUnits(QStringView text, qint64 &units, int &places);

// A stored text of ASCII alone (its bytes are then its characters, ordered as its QString's), cut as
// QString::trimmed cuts it into trimmed; false for any other text.
bool AsciiTrimmed(QByteArrayView stored, QByteArrayView &trimmed);

} // namespace reports
