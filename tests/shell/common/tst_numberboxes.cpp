// The one check of typed numbers that the windows share: which texts are numbers of each kind, the first box that
// is none, and what the refusal says.

#include "shell/common/NumberBoxes.h"

#include <QtTest>

class TestNumberBoxes : public QObject {
    Q_OBJECT
private slots:
    void typedNumber_data();
    void typedNumber();
    void firstBoxThatIsNoNumber();
};

void TestNumberBoxes::typedNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("number");
    const int amount = int(NumberKind::Amount), plain = int(NumberKind::Plain), whole = int(NumberKind::Whole);
    QTest::newRow("rate") << " 8.125 " << plain << true;
    QTest::newRow("rate x1") << "x1" << plain << false;
    QTest::newRow("rate abc") << "abc" << plain << false;
    QTest::newRow("rate with trailing letter") << "7%" << plain << false;
    // A decimal comma would be read as a thousands separator by the amount reading: not a rate.
    QTest::newRow("rate with a comma") << "8,5" << plain << false;
    QTest::newRow("amount with separators") << "1,200.00" << amount << true;
    QTest::newRow("amount abc") << "abc" << amount << false;
    QTest::newRow("amount two points") << "1.2.3" << amount << false;
    QTest::newRow("negative amount") << "-3.5" << amount << true;
    QTest::newRow("days") << "30" << whole << true;
    QTest::newRow("days with decimals") << "30.5" << whole << false;
    QTest::newRow("days with a letter O") << "6O" << whole << false;
    QTest::newRow("blank") << "  " << plain << false;
}

void TestNumberBoxes::typedNumber()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(bool, number);
    QCOMPARE(IsTypedNumber(text, NumberKind(kind)), number);
}

void TestNumberBoxes::firstBoxThatIsNoNumber()
{
    QCOMPARE(CheckNumberBoxes(
                 {{"", "Tax Rate %", "CTaxRate", NumberKind::Plain}, {"2", "Quantity", "Qty", NumberKind::Amount}}),
             std::nullopt);
    const std::optional<NumberRefusal> r = CheckNumberBoxes({{"5", "Tax Rate %", "CTaxRate", NumberKind::Plain},
                                                             {" 1x ", "Cost", "Cost", NumberKind::Amount},
                                                             {"abc", "Price", "Price", NumberKind::Amount}});
    QVERIFY(r);
    QCOMPARE(r->focus, QStringLiteral("Cost"));
    QCOMPARE(r->box, 1);
    QCOMPARE(r->caption, QStringLiteral("Invalid Number"));
    QCOMPARE(r->text,
             QStringLiteral("The Cost must be a number (\"1x\" is not one). Please type a number, such as 1,200.00."));
    // A box that may not stay blank, and a window's own words.
    NumberBox weight(" ", "Weight", "EBWeight", NumberKind::Plain);
    weight.blankAllowed = false;
    weight.message = "The Weight must be a NUMBER.";
    weight.caption = "Product Weight";
    const std::optional<NumberRefusal> own = CheckNumberBoxes({weight});
    QVERIFY(own);
    QCOMPARE(own->text, QStringLiteral("The Weight must be a NUMBER."));
    QCOMPARE(own->caption, QStringLiteral("Product Weight"));
}

QTEST_GUILESS_MAIN(TestNumberBoxes)
#include "tst_numberboxes.moc"
