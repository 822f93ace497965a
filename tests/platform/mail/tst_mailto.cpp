// "mailto:" links as a table of cases: every part percent-encoded, the first "&" of the subject and of the body
// written "and", lines trimmed and ended by CR LF, an address with a control character left out; and the link
// handed to the desktop's opener.

#include "platform/mail/Mailto.h"
#include "platform/sys/UrlOpener.h"

#include <QtTest>

using namespace qvn::mail;

class TestMailto : public QObject {
    Q_OBJECT

private slots:
    void link_data();
    void link();
    void openedByTheDesktopOpener();
};

void TestMailto::link_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("link");
    // Spaces become %20, not "+", and every line ends in CR LF, the last one too.
    QTest::newRow("plain") << "ann@example.com" << "Invoice 1001" << QStringList{"Line 1", "Line 2"} << "mailto:ann@example.com?subject=Invoice%201001&body=Line%201%0D%0ALine%202%0D%0A";
    // Only the first "&" is written "and"; later ones stay %26.
    QTest::newRow("first & of the subject") << "ann@example.com" << "Tom & Jerry & Co" << QStringList() << "mailto:ann@example.com?subject=Tom%20and%20Jerry%20%26%20Co&body=";
    // The first "&" counts over all body lines together, so "B & C" gets "and" and "D & E" keeps
    // %26. An empty address gives "mailto:?".
    QTest::newRow("first & of the body, over its lines") << "" << "S" << QStringList{"A", "B & C", "D & E"} << "mailto:?subject=S&body=A%0D%0AB%20and%20C%0D%0AD%20%26%20E%0D%0A";
    // Address, subject and each line are trimmed, and an empty line still adds its CR LF.
    QTest::newRow("lines and subject trimmed") << " ann@example.com " << "  S  " << QStringList{"  x  ", ""} << "mailto:ann@example.com?subject=S&body=x%0D%0A%0D%0A";
    QTest::newRow("UTF-8") << "ann@example.com" << "Grüße" << QStringList{"12,50 €"} << "mailto:ann@example.com?subject=Gr%C3%BC%C3%9Fe&body=12%2C50%20%E2%82%AC%0D%0A";
    QTest::newRow("characters that end a part") << "ann@example.com" << "50% off? #1 = +" << QStringList{"a=b&c"} << "mailto:ann@example.com?subject=50%25%20off%3F%20%231%20%3D%20%2B&body=a%3Dbandc%0D%0A";
    // The subject's CR LF is percent-encoded, not taken as a line break. A bare LF inside a line
    // stays %0A, and only line ends get CR LF.
    QTest::newRow("line break inside a line") << "ann@example.com" << "S\r\nBcc: x@y.z" << QStringList{"a\nb"} << "mailto:ann@example.com?subject=S%0D%0ABcc%3A%20x%40y.z&body=a%0Ab%0D%0A";
    QTest::newRow("empty address: no recipient") << "" << "S" << QStringList() << "mailto:?subject=S&body=";
    // An address with a control character is dropped whole, not cleaned.
    QTest::newRow("address with a control character: no recipient") << "ann@example.com\nbcc@example.org" << "S" << QStringList() << "mailto:?subject=S&body=";
    QTest::newRow("address list kept") << "ann@example.com; bob@example.org" << "S" << QStringList() << "mailto:ann@example.com;%20bob@example.org?subject=S&body=";
    // "?" and "=" in the address are encoded, so the link keeps a single query, the one mailtoUrl
    // adds.
    QTest::newRow("address cannot add a query") << "ann@example.com?bcc=x@y.z" << "S" << QStringList() << "mailto:ann@example.com%3Fbcc%3Dx@y.z?subject=S&body=";
    // 45 letters plus "@example.com" is 57 characters; the cut keeps the first 50, ending in
    // "@exam".
    QTest::newRow("address cut to 50") << QString(45, QLatin1Char('a')) + "@example.com" << "S" << QStringList() << "mailto:" + QString(45, QLatin1Char('a')) + "@exam?subject=S&body=";
}

void TestMailto::link()
{
    QFETCH(QString, address);
    QFETCH(QString, subject);
    QFETCH(QStringList, lines);
    QFETCH(QString, link);
    const QUrl url = mailtoUrl(address, subject, lines);
    QVERIFY(url.isValid());
    // The encoded form is ASCII, so fromLatin1 compares the exact bytes of the link.
    QCOMPARE(QString::fromLatin1(url.toEncoded()), link);
}

void TestMailto::openedByTheDesktopOpener()
{
    QList<QUrl> opened;
    const auto saved = qvn::sys::UrlOpener;
    // The global opener is replaced by a lambda that records each link and reports success, so no
    // desktop program is started.
    qvn::sys::UrlOpener = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    const QUrl url = mailtoUrl(QStringLiteral("ann@example.com"), QStringLiteral("S"), {QStringLiteral("x")});
    QVERIFY(openMailto(url));
    // The saved opener is restored before the comparison, so a failing compare does not leave
    // later tests with a lambda pointing at this function's local list.
    qvn::sys::UrlOpener = saved;
    QCOMPARE(opened, QList<QUrl>{url});
}

QTEST_GUILESS_MAIN(TestMailto)
#include "tst_mailto.moc"
