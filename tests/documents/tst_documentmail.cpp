// The mail operations of the document runs against a real SMTP server (aiosmtpd on 127.0.0.1): the usable address
// and the recipient list by table, a run of several documents over one connection (";" lists, a bad address that
// goes back to the user, text and PDF bodies), the login taken from the SMTP settings only when ticked, connection
// failures, a refused message, the e-mail text work files, and the mailto link handed to the desktop.

#include "documents/DocumentMail.h"
#include "documents/EmailTextFiles.h"
#include "platform/print/WordWrap.h"
#include "platform/sys/UrlOpener.h"
#include "shell/common/StartFolder.h"
#include "shell/settings/SmtpSettings.h"
#include "support/CompanyFolder.h"
#include "support/SmtpServer.h"
#include "support/TestFiles.h"
#include "support/TestPdf.h"

#include <QFontMetrics>
#include <QtTest>

using namespace qvn::test;

namespace {

// Fails the test with the server's own reason when it cannot start. QVERIFY2 returns from the
// calling function, so this can only be used inside a void test slot.
#define START(server) QVERIFY2((server).start(), qPrintable((server).why()))

// Points the shared SMTP settings at the given test server. The login and password are always
// filled in, so only `authenticate` decides whether a login is attempted.
void useServer(const SmtpServer &server, bool authenticate = false)
{
    // Starts from default settings so that no field left over from an earlier test carries into
    // this one.
    SmtpConfig = SmtpSettings{};
    SmtpConfig.server = QStringLiteral(" 127.0.0.1 ");
    SmtpConfig.port = server.portText();
    SmtpConfig.returnAddress = QStringLiteral("office@example.com");
    SmtpConfig.authenticate = authenticate;
    SmtpConfig.userLogin = QStringLiteral("ann");
    SmtpConfig.password = QStringLiteral("s3cret");
}

} // namespace

class TestDocumentMail : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void usableAddress_data();
    void usableAddress();
    void recipientList_data();
    void recipientList();
    void messageRecipients_data();
    void messageRecipients();

    void runOfDocumentsOverOneConnection();
    void loginOnlyWhenTicked_data();
    void loginOnlyWhenTicked();
    void connectionFailure_data();
    void connectionFailure();
    void refusedMessageIsASendFailure();
    void workFilesHoldTheMemoLinesAsUtf8();
    void unreadableTextFileLeavesTheMessage();
    void mailtoLinkGoesToTheDesktop();

private:
    // A fresh company folder for each test, created in init and deleted in cleanup. StartFolder
    // points at it while the test runs.
    CompanyFolder *m_dir = nullptr;
};

void TestDocumentMail::init()
{
    m_dir = new CompanyFolder(CompanyFolder::Uls);
    StartFolder = m_dir->path();
    // AddressDocumentMail and FillDocumentMail write into this shared message, so each test starts
    // from an empty one.
    MailMessage = qvn::mail::Message{};
}

void TestDocumentMail::cleanup()
{
    // Disconnects first, so that a test that stopped midway does not leave the SMTP1 connection
    // open for the next test.
    DisconnectMailServer();
    SmtpConfig = SmtpSettings{};
    // StartFolder is cleared before the folder it names is deleted.
    StartFolder.clear();
    delete m_dir;
    m_dir = nullptr;
}

void TestDocumentMail::usableAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << "ann@example.com" << true;
    QTest::newRow("two, with a semicolon") << "ann@example.com; bob@example.org" << true;
    QTest::newRow("blanks around") << "  ann@example.com \t" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no at sign") << "ann.example.com" << false;
    QTest::newRow("begins with the at sign") << "@example.com" << false;
    QTest::newRow("no point") << "ann@examplecom" << false;
    // The point check goes by the first point only. Here that point is the first character, which
    // fails even though a later point follows the at sign. In the next row the only point stands
    // before the at sign, and that address passes.
    QTest::newRow("first point first, a later one") << ".ann@example.com" << false;
    QTest::newRow("first point before the at sign") << "a.nn@examplecom" << true;
    // A line break inside the address fails, while blanks at either end (the earlier row) are
    // allowed.
    QTest::newRow("control character inside") << "ann@exa\r\nmple.com" << false;
    // A tab between two addresses fails, though a tab at the end of the whole text was trimmed
    // away.
    QTest::newRow("tab inside") << "ann@example.com;\tbob@example.org" << false;
}

void TestDocumentMail::usableAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, usable);
    QCOMPARE(UsableEmailAddress(address), usable);
}

void TestDocumentMail::recipientList_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("list");
    QTest::newRow("one") << " ann@example.com " << "ann@example.com";
    QTest::newRow("semicolon and blank") << "ann@example.com; bob@example.org" << "ann@example.com,bob@example.org";
    // The trailing semicolon leaves a trailing comma. This list keeps the empty entry, unlike the
    // message's recipients in the next table.
    QTest::newRow("semicolon at the end") << "ann@example.com;" << "ann@example.com,";
    QTest::newRow("three, blanks around") << "a@x.com ;  b@y.org ; c@z.net " << "a@x.com,b@y.org,c@z.net";
    // 95 letters plus "@example.com" make 107 characters. The list is cut to 100, which keeps the
    // 95 letters and "@exam".
    QTest::newRow("first 100 characters") << QString(95, QLatin1Char('a')) + "@example.com" << QString(95, QLatin1Char('a')) + "@exam";
}

void TestDocumentMail::recipientList()
{
    QFETCH(QString, address);
    QFETCH(QString, list);
    QCOMPARE(EmailRecipientList(address), list);
}

void TestDocumentMail::messageRecipients_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("recipients");
    QTest::newRow("semicolon and blank") << "ann@example.com; bob@example.org" << QStringList{"ann@example.com", "bob@example.org"};
    // A comma typed by the user splits the addresses just as a semicolon does.
    QTest::newRow("comma and blank typed in the field") << "ann@example.com, bob@example.org" << QStringList{"ann@example.com", "bob@example.org"};
    QTest::newRow("both separators") << "ann@example.com ,bob@example.org; carl@example.com" << QStringList{"ann@example.com", "bob@example.org", "carl@example.com"};
    // The empty entry after the trailing semicolon is dropped from the recipients.
    QTest::newRow("semicolon at the end") << "ann@example.com;" << QStringList{"ann@example.com"};
}

// What the message goes to, and that the server takes it.
void TestDocumentMail::messageRecipients()
{
    QFETCH(QString, address);
    SmtpServer server;
    START(server);
    useServer(server);
    QVERIFY(AddressDocumentMail(address, QStringLiteral("Your invoice"), QStringLiteral("Returned")));
    QTEST(MailMessage.recipients, "recipients");
    FillDocumentMail(QString(), QString(), QStringLiteral("Your invoice"), QStringLiteral("Attached PDF for "));
    QVERIFY2(ConnectMailServer(), qPrintable(SMTP1.error()));
    QVERIFY2(SendDocumentMail(), qPrintable(SMTP1.error()));
    DisconnectMailServer();
    // The server's record of the envelope recipients matches the message's list, so each split
    // address reaches the server as its own recipient.
    QTEST(server.messages(1).value(0).to, "recipients");
}

void TestDocumentMail::runOfDocumentsOverOneConnection()
{
    SmtpServer server;
    START(server);
    useServer(server);
    const QString text = EmailTextFilePath(QStringLiteral("I1001"));
    SaveEmailTextFile(text, {QStringLiteral("I N V O I C E   I1001"), QStringLiteral(" "),
                             QStringLiteral("Müller & Söhne"), QStringLiteral("Total: €12.50")});
    const QString pdf = UlsPath(QStringLiteral("Invoice-I1001.pdf"));
    writeTestPdf(pdf, {QStringLiteral("Invoice I1001")});
    // These texts supply the subject used when a document comes back to the user and the body used
    // when there is no text file.
    const DocumentMailTexts &t = kInvoiceBatchMailTexts;
    const QString returned = QString::fromLatin1(t.returnedSubject);

    // Connects once for all three sends. The later check that the server saw a single connection
    // holds only if no send reconnects.
    QVERIFY2(ConnectMailServer(), qPrintable(SMTP1.error()));
    QVERIFY(AddressDocumentMail(QStringLiteral("ann@example.com; bob@example.org"), QStringLiteral("  Your invoice  "),
                                returned));
    FillDocumentMail(text, pdf, QStringLiteral("Your invoice"), QString::fromLatin1(t.noTextBody));
    QVERIFY2(SendDocumentMail(), qPrintable(SMTP1.error()));

    // An unusable address makes AddressDocumentMail return false. The message is still sent, going
    // to the return address under the returned subject.
    QVERIFY(!AddressDocumentMail(QStringLiteral("nobody"), QStringLiteral("Your invoice"), returned));
    FillDocumentMail(QString(), pdf, QStringLiteral(" Your invoice "), QString::fromLatin1(t.noTextBody));
    QVERIFY2(SendDocumentMail(), qPrintable(SMTP1.error()));

    // An address with a line break and more text after it is refused. The third mail's recipients
    // hold only the return address.
    QVERIFY(!AddressDocumentMail(QStringLiteral("eve@example.org\r\nRCPT TO:<x@y.z>"), QStringLiteral("Your invoice"),
                                 returned));
    FillDocumentMail(text, QString(), QStringLiteral("Your invoice"), QString::fromLatin1(t.noTextBody));
    QVERIFY2(SendDocumentMail(), qPrintable(SMTP1.error()));
    DisconnectMailServer();
    QVERIFY(!SMTP1.connected());

    const QList<ReceivedMail> mails = server.messages(3);
    QCOMPARE(mails.size(), 3);
    QCOMPARE(server.connections(), 1);
    // Each of the four saved lines comes back ending in CR LF, and the line holding a single blank
    // is kept as a line.
    const QString body = QStringLiteral("I N V O I C E   I1001\r\n \r\nMüller & Söhne\r\nTotal: €12.50\r\n");

    QCOMPARE(mails[0].from, QStringLiteral("office@example.com"));
    QCOMPARE(mails[0].to, (QStringList{"ann@example.com", "bob@example.org"}));
    QCOMPARE(mails[0].subject, QStringLiteral("Your invoice"));
    QCOMPARE(mails[0].parts.size(), 2);
    // Decoded as UTF-8, so the umlauts and the euro sign compare as characters.
    QCOMPARE(QString::fromUtf8(mails[0].parts[0].data), body);
    QCOMPARE(mails[0].parts[1].filename, QStringLiteral("Invoice-I1001.pdf"));
    // The attachment's bytes equal the PDF file on disk.
    QCOMPARE(mails[0].parts[1].data, readAll(pdf));

    // A bad address: the document comes back to the user under the returned subject.
    QCOMPARE(mails[1].to, QStringList{"office@example.com"});
    QCOMPARE(mails[1].subject, returned);
    QCOMPARE(QString::fromUtf8(mails[1].parts[0].data), QStringLiteral("Attached PDF for Your invoice"));
    QCOMPARE(mails[1].parts.size(), 2);

    // An address with a line break is not usable; the text-only message carries no attachment.
    QCOMPARE(mails[2].to, QStringList{"office@example.com"});
    QCOMPARE(mails[2].subject, returned);
    QCOMPARE(mails[2].parts.size(), 1);
    QCOMPARE(QString::fromUtf8(mails[2].parts[0].data), body);
}

void TestDocumentMail::loginOnlyWhenTicked_data()
{
    QTest::addColumn<bool>("authenticate");
    QTest::newRow("ticked") << true;
    QTest::newRow("not ticked, login and password filled") << false;
}

void TestDocumentMail::loginOnlyWhenTicked()
{
    QFETCH(bool, authenticate);
    // This server accepts exactly this login and password pair.
    SmtpServer server(SmtpServer::withLogin(QStringLiteral("ann"), QStringLiteral("s3cret")));
    START(server);
    useServer(server, authenticate);
    QVERIFY2(ConnectMailServer(), qPrintable(SMTP1.error()));
    // The return value is not checked; this test is only about the login.
    AddressDocumentMail(QStringLiteral("bob@example.org"), QStringLiteral("S"), QStringLiteral("R"));
    FillDocumentMail(QString(), QString(), QStringLiteral("S"), QStringLiteral("Body "));
    QVERIFY2(SendDocumentMail(), qPrintable(SMTP1.error()));
    DisconnectMailServer();
    QCOMPARE(server.messages(1).size(), 1);
    // When the box is not ticked, no login is attempted even though the settings hold a pair the
    // server would accept, and the message is still taken.
    QCOMPARE(server.logins().size(), authenticate ? 1 : 0);
    QCOMPARE(server.messages().at(0).login, authenticate ? QStringLiteral("ann") : QString());
}

void TestDocumentMail::connectionFailure_data()
{
    QTest::addColumn<QString>("port");
    // A port that is not a number.
    QTest::newRow("2x") << "2x";
    QTest::newRow("closed port") << QString::number(SmtpServer::closedPort());
}

void TestDocumentMail::connectionFailure()
{
    QFETCH(QString, port);
    // No server is started. The settings are set directly instead of through useServer.
    SmtpConfig.server = QStringLiteral("127.0.0.1");
    SmtpConfig.port = port;
    QVERIFY(!ConnectMailServer());
    QVERIFY(!SMTP1.connected());
    // Disconnecting after a failed connect is allowed. The send that follows then fails rather
    // than connecting.
    DisconnectMailServer();
    QVERIFY(!SendDocumentMail());
}

void TestDocumentMail::refusedMessageIsASendFailure()
{
    SmtpServer::Options options;
    // The server answers the message data with this 552 reply.
    options.refuseData = QStringLiteral("552 5.3.4 Message too big");
    SmtpServer server(options);
    START(server);
    useServer(server);
    QVERIFY2(ConnectMailServer(), qPrintable(SMTP1.error()));
    AddressDocumentMail(QStringLiteral("bob@example.org"), QStringLiteral("S"), QStringLiteral("R"));
    FillDocumentMail(QString(), QString(), QStringLiteral("S"), QStringLiteral("Body "));
    // The refusal turns into a false result from the send. The server records the message as
    // refused and stores none.
    QVERIFY(!SendDocumentMail());
    DisconnectMailServer();
    QCOMPARE(server.refused(1).size(), 1);
    QVERIFY(server.messages().isEmpty());
}

void TestDocumentMail::workFilesHoldTheMemoLinesAsUtf8()
{
    const QFont font(QStringLiteral("Arial"), 10);
    const int width = 200;
    const QString longLine = QStringLiteral("Description: a very long line of text that a narrow memo breaks into "
                                            "several lines at its blanks");
    // Four input lines: a plain one, an empty one, one too long for the width, and a single blank.
    const QStringList lines = MemoLines({QStringLiteral("Grüße"), QString(), longLine, QStringLiteral(" ")}, font,
                                        width);
    // More than five lines come back, so the long line was broken into at least three pieces.
    QVERIFY(lines.size() > 5);
    QCOMPARE(lines.first(), QStringLiteral("Grüße"));
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.last(), QStringLiteral(" "));
    // Joining the middle pieces with nothing between them rebuilds the long line. The breaks keep
    // every character, blanks included.
    QCOMPARE(lines.mid(2, lines.size() - 3).join(QString()), longLine);
    for (const QString &l : lines)
        QVERIFY2(qvn::print::wrapTextWidth(l.trimmed(), font) <= qvn::print::memoTextWidth(width), qPrintable(l));

    const QString path = EmailTextFilePath(QStringLiteral("A/1.5"));
    // The slash in the number becomes an underscore, and ".txt" is added inside the company's Uls
    // folder.
    QCOMPARE(path, m_dir->ulsPath(QStringLiteral("A_1.5.txt")));
    SaveEmailTextFile(path, {QStringLiteral("Grüße"), QString(), QStringLiteral("€")});
    // The file is compared byte for byte, so both its encoding and its line ends are fixed.
    QCOMPARE(readAll(path), QByteArray::fromHex("4772c3bcc39f650d0a0d0ae282ac0d0a"));
    // Reading gives each line back followed by CR LF, the empty line included.
    QCOMPARE(ReadEmailTextFile(path), QStringLiteral("Grüße\r\n\r\n€\r\n"));
}

void TestDocumentMail::unreadableTextFileLeavesTheMessage()
{
    // A first fill sets the body and the PDF list that the failing fill must leave alone.
    FillDocumentMail(QString(), UlsPath(QStringLiteral("a.pdf")), QStringLiteral("S"), QStringLiteral("Body "));
    const qvn::mail::Message before = MailMessage;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, FillDocumentMail(UlsPath(QStringLiteral("missing.txt")), QString(),
                                                                  QStringLiteral("S"), QStringLiteral("Body ")));
    // After the exception, the body and the PDF list are still what the earlier fill set.
    QCOMPARE(MailMessage.body, before.body);
    QCOMPARE(MailMessage.pdfFiles, before.pdfFiles);
}

void TestDocumentMail::mailtoLinkGoesToTheDesktop()
{
    QList<QUrl> opened;
    // The desktop opener is swapped for a lambda that only records the URL, and the saved one is
    // put back afterwards.
    const auto saved = qvn::sys::UrlOpener;
    qvn::sys::UrlOpener = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    QVERIFY(OpenMailtoLink(QStringLiteral("ann@example.com"), QStringLiteral("Invoice & Co"),
                           {QStringLiteral(" Tom & Jerry "), QStringLiteral("Total & tax")}));
    qvn::sys::UrlOpener = saved;
    QCOMPARE(opened.size(), 1);
    // The ampersand becomes "and" in the subject and in the first body line, which also loses its
    // outer blanks. The second line keeps its ampersand as %26, and each line ends with %0D%0A.
    QCOMPARE(
        QString::fromLatin1(opened[0].toEncoded()),
        QStringLiteral(
            "mailto:ann@example.com?subject=Invoice%20and%20Co&body=Tom%20and%20Jerry%0D%0ATotal%20%26%20tax%0D%0A"));
}

QTEST_MAIN(TestDocumentMail)
#include "tst_documentmail.moc"
