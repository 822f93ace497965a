#pragma once
// How the stock flags of a product read, the same in every step that looks at them: the product pick, the
// invoice editor's look-ups, and every posting that moves stock. A flag field reads as true when its text begins
// with "Y", "y", "T" or "t".

#include <QString>

bool ReadsAsTrue(const QString &text);

// The stock flag of a line's product: "S" stocked, "Y" non-stock (`PNoStock`), "Z" non-depleting (`PNoDeplet`;
// it wins when both read as true).
QString StockFlagFrom(const QString &noStock, const QString &noDeplete);

// Whether a posting changes the product's stock on hand: neither flag reads as true.
bool StockMoves(const QString &noStock, const QString &noDeplete);
