// The window font rule: a form in "Segoe UI" keeps its font; any other form asks for "Segoe UI" and, when the
// system has it, grows by one point, else takes "Tahoma" at its old size. Controls without their own font follow.

#include "platform/ui/FormFont.h"
#include "support/WindowChecks.h"

#include <QFontInfo>
#include <QLabel>
#include <QWidget>
#include <QtTest>

using qvn::ui::SetFormFont;

class TestFormFont : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }
    void rule_data();
    void rule();
    void styleIsKept();
    void pixelSizedFont();
    void childrenFollowUnlessTheyHaveTheirOwn();
    void secondCallChangesNothing();

private:
    static bool segoeAvailable()
    {
        QFont f;
        f.setFamilies({QStringLiteral("Segoe UI")});
        return QFontInfo(f).family().compare(QStringLiteral("Segoe UI"), Qt::CaseInsensitive) == 0;
    }
};

void TestFormFont::rule_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expectedFamily");
    QTest::addColumn<int>("expectedSize");

    const bool segoe = segoeAvailable();
    QTest::newRow("already Segoe UI") << "Segoe UI" << 9 << "Segoe UI" << 9;
    QTest::newRow("Segoe UI other case") << "segoe ui" << 9 << "segoe ui" << 9;
    // On this system the outcome depends on whether "Segoe UI" really resolves (on Debian it does not).
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 8 << (segoe ? "Segoe UI" : "Tahoma") << (segoe ? 9 : 8);
    QTest::newRow("Arial 12") << "Arial" << 12 << (segoe ? "Segoe UI" : "Tahoma") << (segoe ? 13 : 12);
    QTest::newRow("Tahoma stays its size") << "Tahoma" << 8 << (segoe ? "Segoe UI" : "Tahoma") << (segoe ? 9 : 8);
}

void TestFormFont::rule()
{
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(QString, expectedFamily);
    QFETCH(int, expectedSize);

    QWidget form;
    form.setFont(QFont(family, size));
    SetFormFont(&form);
    QCOMPARE(form.font().family(), expectedFamily);
    QCOMPARE(form.font().pointSize(), expectedSize);
}

void TestFormFont::styleIsKept()
{
    QWidget form;
    QFont f(QStringLiteral("Arial"), 10);
    f.setBold(true);
    f.setItalic(true);
    form.setFont(f);
    SetFormFont(&form);
    QVERIFY(form.font().bold());
    QVERIFY(form.font().italic());
}

void TestFormFont::pixelSizedFont()
{
    if (segoeAvailable())
        QSKIP("Segoe UI is installed here; the fallback cannot be seen");
    QWidget form;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    form.setFont(f);
    SetFormFont(&form);
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pixelSize(), 11);
}

void TestFormFont::childrenFollowUnlessTheyHaveTheirOwn()
{
    QWidget form;
    form.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    auto *plain = new QLabel(QStringLiteral("a"), &form);
    auto *own = new QLabel(QStringLiteral("b"), &form);
    own->setFont(QFont(QStringLiteral("Courier New"), 10));
    SetFormFont(&form);
    QCOMPARE(plain->font().family(), form.font().family());
    QCOMPARE(plain->font().pointSize(), form.font().pointSize());
    QCOMPARE(own->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(own->font().pointSize(), 10);
}

void TestFormFont::secondCallChangesNothing()
{
    QWidget form;
    form.setFont(QFont(QStringLiteral("Arial"), 8));
    SetFormFont(&form);
    const QFont once = form.font();
    SetFormFont(&form);
    // "Segoe UI" after the first call: kept; "Tahoma": asks again, does not resolve, keeps the size (no growth).
    QCOMPARE(form.font(), once);
}

QTEST_MAIN(TestFormFont)
#include "tst_formfont.moc"
