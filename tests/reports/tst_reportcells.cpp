// The reports' amount cells written from the stored text: each gives exactly what the general route (Decimal parse
// and format) gives, on the plain forms it takes the short way for and on every form it hands back.

#include "reports/ReportCells.h"
#include "reports/ReportFrame.h"

#include "platform/core/Conversion.h"

#include <QtTest>

using namespace reports;

// Checks that the short-way amount cell functions give, for each stored text in the table, exactly
// the string or the ConversionError message that the general route gives. sameAsTheGeneralRoute
// runs every text at 2 and 3 decimals through four pairs of routes. On each side it turns a
// refusal into a "refused: " string, so results and refusals compare alike.
// refusedAsTheGeneralRoute requires the general route to refuse and the short way to refuse with
// the same message.
class TestReportCells : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheGeneralRoute_data();
    void sameAsTheGeneralRoute();
    void refusedAsTheGeneralRoute_data();
    void refusedAsTheGeneralRoute();
};

void TestReportCells::sameAsTheGeneralRoute_data()
{
    QTest::addColumn<QString>("stored");
    // The texts mix plain forms (signs, bare points, rounding near a half such as 999.995 and
    // -0.005), padded texts, long digit runs, grouping commas, exponents, lone signs, blanks and
    // non-ASCII characters; each row's tag is the text itself.
    for (const char *text :
         {"0", "0.00", "5", "5.", ".5", "-.5", "+7.25", "12.5", "1234.5", "1234567.895", "999.995", "999.9949", "-0.004",
          "-0.005", "-0.0049", "-1234567890.126", " 42 ", "\t42\t", "00012.3400", "123456789012345678",
          "12345678901234567.8", "0.000000000000000005", "1,234.50", "1e3", "-", "", " ", "12345678.9",
          "1234567890123456789", "12.345678901234567890", "1 2", "-12.5-", "١٢", "12\xc2\xa0"})
        QTest::addRow("%s", text) << QString::fromUtf8(text);
}

void TestReportCells::sameAsTheGeneralRoute()
{
    QFETCH(QString, stored);
    const QByteArray utf8 = stored.toUtf8();
    // Gives the route's string, or "refused: " plus the error message, so a refusal on one side
    // matches only the same refusal on the other.
    auto general = [](const std::function<QString()> &f) {
        try {
            return f();
        } catch (const qvn::ConversionError &e) {
            return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
    };
    for (const int decimals : {2, 3}) {
        // The general route carries the decimals in its pattern: 2 gives ",0.00" and 3 gives
        // ",0.000".
        const char *pattern = decimals == 3 ? ",0.000" : ",0.00";
        QCOMPARE(general([&] { return GroupedAmount(utf8, decimals); }),
                 general([&] { return Formatted(stored, pattern); }));
        // Both sides get the same fallback "0.00", so whatever FigureOr puts in place of the
        // stored text is formatted alike.
        QCOMPARE(general([&] { return GroupedFigure(utf8, "0.00", decimals); }),
                 general([&] { return Formatted(FigureOr(stored, "0.00"), pattern); }));
        // Parsing and grouping taken apart: AmountOf on the bytes against the Amount constructor
        // on the text, each then given the same pattern.
        QCOMPARE(general([&] { return Grouped(AmountOf(utf8), decimals); }),
                 general([&] { return Amount(stored).format(QString::fromLatin1(pattern)); }));
        QCOMPARE(general([&] { return Grouped(FigureAmount(utf8, "0"), decimals); }),
                 general([&] { return Amount(FigureOr(stored, "0")).format(QString::fromLatin1(pattern)); }));
    }
}

void TestReportCells::refusedAsTheGeneralRoute_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("letters") << QStringLiteral("12A");
    QTest::newRow("two points") << QStringLiteral("1.2.3");
    QTest::newRow("nothing") << QString();
}

void TestReportCells::refusedAsTheGeneralRoute()
{
    QFETCH(QString, stored);
    QString general, shortWay;
    try {
        Formatted(stored, ",0.00");
    } catch (const qvn::ConversionError &e) {
        general = QString::fromUtf8(e.what());
    }
    try {
        GroupedAmount(stored.toUtf8(), 2);
    } catch (const qvn::ConversionError &e) {
        shortWay = QString::fromUtf8(e.what());
    }
    // Required because two routes that both accepted the text would leave two empty messages that
    // compare equal.
    QVERIFY(!general.isEmpty());
    QCOMPARE(shortWay, general);
}

QTEST_GUILESS_MAIN(TestReportCells)
#include "tst_reportcells.moc"
