#pragma once
// A document line as the editors' grid holds it, for the drafts the posting tests build. Header only: the test
// programs that use it link invoicing's rules themselves.

#include "invoicing/LineArithmetic.h"

#include <QString>

namespace qvn::test {

// Line n: its number, code, quantity, description, unit price and taxable flag, and the extension worked out from
// the quantity and the price.
inline void SetGridLine(InvoiceLine &line, int n, const QString &code, const QString &qty, const QString &description,
                        const QString &price, const QString &taxed)
{
    line.cell(kColLine) = QString::number(n);
    line.cell(kColCode) = code;
    line.cell(kColQuantity) = qty;
    line.cell(kColDescription) = description;
    line.cell(kColPrice) = price;
    line.cell(kColTaxed) = taxed;
    line.cell(kColExtension) = LineExtension(qty, price);
}

} // namespace qvn::test
