#pragma once
// Rates typed into the invoice or the purchase order editor alike, one that OK refuses and an emptied box among
// them: both must show the same totals, and only totals OK would store. Header only: the test programs that use it link their editor themselves.

#include "documents/windows/DocumentEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QtTest>

namespace qvn::test {

// With line 1 at 3 x 12.00 and taxed: "8,5" typed into the rate box key by key, then the quantity changed to 4, then
// the box emptied key by key, then "5" typed. What the rate box, the net, the tax and the total show after each.
inline QStringList TypeRatesKeyByKey(TDocumentEditor &editor)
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
    editor.CTaxRate->end(false);
    for (int n = 0; n < 3; ++n)
        QTest::keyClick(editor.CTaxRate, Qt::Key_Backspace);
    look();
    QTest::keyClicks(editor.CTaxRate, QStringLiteral("5"));
    look();
    return seen;
}

// What both editors show: for "8,5" the totals as with 8, the last rate that was a number, and the box as typed for
// OK to refuse; for the emptied box the totals at 0 %, which OK stores, the box left empty for the next rate.
inline const QStringList kTotalsAsTyped{"8,5", "36.00", "2.88", "38.88", "8,5", "48.00", "3.84", "51.84",
                                        "",    "48.00", "0.00", "48.00", "5",   "48.00", "2.40", "50.40"};

} // namespace qvn::test
