#pragma once
// How the invoice documents write numbers, dates and times: a quantity or price keeps the decimals it was typed
// with, amounts are ",0.00", the quantity total drops what it need not show, and a date is written in words in
// the company's date order. A stored text that is no number or no date raises qvn::ConversionError, which ends the
// rendering with its message.

#include "platform/core/Decimal.h"

#include <QString>
#include <QTime>

// The text with its commas removed, grouped in thousands, with as many decimals as it was typed with when that is
// 1 to maxDecimals, else with none (rounded). An empty text stays empty.
QString TypedDecimalsText(const QString &stored, int maxDecimals);

// A stored amount as ",0.00".
QString AmountText(const QString &stored);

// "#,###,####.##": grouped, at most two decimals and none that are trailing zeros, no digit before the point of a
// fraction (".5"), and no digits at all for zero.
QString QuantityTotalText(const qvn::Decimal &total);

// A date in words: "March 07, 2024" when the date order is "M", else "07 March, 2024".
QString DateInWords(const QDate &date);
// The stored `IvDate` (always month first) in words; the short date format is left on the date order's pattern.
QString DocumentDateInWords(const QString &ivDate);
// A sort date "yyyy/mm/dd" in words, read through its display form (which sets the short date format).
QString SortDateInWords(const QString &sortDate);

// The time as the system's long time format writes it ("2:05:09 PM").
QString LongTimeText(const QTime &time);

// A document number as it may stand in a file name: only letters, digits, "-" and "_" are kept.
QString FileNamePart(const QString &number);
