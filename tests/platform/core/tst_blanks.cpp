// The two kinds of blanks: the space and the control characters around typed text, the space
// alone around table keys and numbers.

#include "platform/core/Blanks.h"

#include <QTest>

using namespace qvn;

// Checks trimmedBlanks under each Blanks kind: every row gives a text, the kind, and what is left
// once blanks are cut from both ends only. Blanks inside the text always stay, and the result is
// turned into a QString through toString before it is compared.
Q_DECLARE_METATYPE(qvn::Blanks)

class TestBlanks : public QObject {
    Q_OBJECT
private slots:
    void trimmed_data();
    void trimmed();
};

void TestBlanks::trimmed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Blanks>("blanks");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces") << "  a b  " << Blanks::SpaceAndControls << "a b";
    QTest::newRow("controls") << "\t\r\n a\x01" << Blanks::SpaceAndControls << "a";
    QTest::newRow("nothing but blanks") << " \t " << Blanks::SpaceAndControls << "";
    // U+00A0 is not counted as a blank, so it stays at the front even under SpaceAndControls.
    QTest::newRow("no-break space stays") << QString(QChar(0xA0)) + "a" << Blanks::SpaceAndControls
                                          << QString(QChar(0xA0)) + "a";
    QTest::newRow("spaces only") << "  a b  " << Blanks::SpaceOnly << "a b";
    // Under SpaceOnly the tabs stay and only the spaces outside them go, leaving "\ta\t".
    QTest::newRow("controls stay") << " \ta\t " << Blanks::SpaceOnly << "\ta\t";
    QTest::newRow("nothing but spaces") << "   " << Blanks::SpaceOnly << "";
}

void TestBlanks::trimmed()
{
    QFETCH(QString, text);
    QFETCH(Blanks, blanks);
    QFETCH(QString, expected);
    QCOMPARE(trimmedBlanks(text, blanks).toString(), expected);
}

QTEST_GUILESS_MAIN(TestBlanks)
#include "tst_blanks.moc"
