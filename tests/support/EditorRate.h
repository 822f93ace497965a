#pragma once
// A tax rate that OK refuses, typed into the invoice or the purchase order editor alike: both must show the same
// totals. Header only: the test programs that use it link their editor themselves.

#include "documents/windows/DocumentEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QtTest>

namespace qvn::test {

// With line 1 at 3 x 12.00 and taxed: "8,5" typed into the rate box key by key, then the quantity changed to 4.
// What the rate box, the net, the tax and the total show after each.
inline QStringList TypeARateOkRefuses(TDocumentEditor &editor)
{
    QStringList seen;
    const auto look = [&] {
        seen << editor.CTaxRate->text() << editor.Inet->text() << editor.ITax->text() << editor.ITotal->text();
    };
    editor.CTaxRate->clear();
    QTest::keyClicks(editor.CTaxRate, QStringLiteral("8,5"));
    look();
    editor.InvGrid->item(0, kColQuantity)->setText(QStringLiteral("4"));
    look();
    return seen;
}

// What both editors show: the totals as with 8, the last rate that was a number, and the box as typed for OK to
// refuse.
inline const QStringList kTotalsAtTheLastRate{"8,5", "36.00", "2.88", "38.88", "8,5", "48.00", "3.84", "51.84"};

} // namespace qvn::test
