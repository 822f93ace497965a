// The SMTP client against a real server (aiosmtpd on 127.0.0.1): one connection for several messages, the UTF-8
// body and the PDF attachment as they arrive, the login only when asked, STARTTLS with the test certificate, a
// closed port and a port that is not a number, refusals, and header texts that try to add a line of their own.

#include "platform/mail/Smtp.h"
#include "support/SmtpServer.h"
#include "support/TestFiles.h"
#include "support/TestPdf.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::mail;
using qvn::test::ReceivedMail;
using qvn::test::SmtpServer;

namespace {

// The port goes in as text, as typed into a box, so the client parses it itself. User name and
// password are filled even when authenticate is false.
SmtpAccount accountOf(const SmtpServer &server, bool authenticate = false, const QString &login = QString(),
                      const QString &password = QString())
{
    SmtpAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = server.portText();
    a.authenticate = authenticate;
    a.userName = login;
    a.password = password;
    return a;
}

// A minimal message the tests then change; its body already ends in CR LF.
Message messageTo(const QStringList &recipients, const QString &subject = QStringLiteral("Invoice 1001"))
{
    Message m;
    m.from = QStringLiteral("office@example.com");
    m.recipients = recipients;
    m.subject = subject;
    m.body = QStringLiteral("Thank you for your order.\r\n");
    return m;
}

// This is a macro, not a function, because QVERIFY2 returns from the slot it is written in; why()
// gives the server's reason on failure.
#define START(server) QVERIFY2((server).start(), qPrintable((server).why()))

} // namespace

class TestSmtp : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, so the certificate and loopback settings
    // that the TLS tests change are put back for the tests that follow, even after a failure.
    void cleanup()
    {
        testing::setTrustedCertificates(QString());
        testing::setLoopbackExempt(true);
    }

    void portNumber_data();
    void portNumber();
    void tlsPlanByHostPortAndLogin_data();
    void tlsPlanByHostPortAndLogin();
    void mailboxAddress_data();
    void mailboxAddress();
    void headerText_data();
    void headerText();

    void messagesShareOneConnection();
    void loginOnlyWhenAsked_data();
    void loginOnlyWhenAsked();
    void wrongPasswordIsTheConnectionFailure();
    void startTlsWithTheTestCertificate();
    void untrustedCertificateIsTheConnectionFailure();
    void passwordOnlyOverTlsToOtherServers_data();
    void passwordOnlyOverTlsToOtherServers();
    void unreachableServerIsTheConnectionFailure_data();
    void unreachableServerIsTheConnectionFailure();
    void refusedMessageIsNotSent_data();
    void refusedMessageIsNotSent();
    void headerLinesCannotBeAdded();
    void unusableAddressSendsNothing_data();
    void unusableAddressSendsNothing();
};

void TestSmtp::portNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // 0: not a port
    QTest::newRow("25") << "25" << 25;
    QTest::newRow("465") << "465" << 465;
    QTest::newRow("highest") << "65535" << 65535;
    // Only plain decimal digits from 1 to 65535 are accepted. The rows below show a zero, a sign,
    // a blank or a letter also giving no port.
    QTest::newRow("above the highest") << "65536" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("2x") << "2x" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign") << "+25" << 0;
    QTest::newRow("blank inside") << "2 5" << 0;
}

void TestSmtp::portNumber()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    // value_or(0) turns "no port" into 0, the column's value for text that is not a port.
    QCOMPARE(qvn::mail::portNumber(text).value_or(0), port);
}

void TestSmtp::tlsPlanByHostPortAndLogin_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("authenticate");
    QTest::addColumn<bool>("implicitTls");
    QTest::addColumn<bool>("requireTls");
    // Without a login, STARTTLS is taken when offered and never required.
    QTest::newRow("no login: STARTTLS when offered") << "smtp.example.com" << 25 << false << false << false;
    // A login to any server that is not loopback requires STARTTLS.
    QTest::newRow("login elsewhere: STARTTLS required") << "smtp.example.com" << 587 << true << false << true;
    QTest::newRow("login to an address elsewhere") << "10.0.0.1" << 25 << true << false << true;
    QTest::newRow("login to 127.0.0.1") << "127.0.0.1" << 25 << true << false << false;
    QTest::newRow("login to 127.0.0.2") << "127.0.0.2" << 25 << true << false << false;
    QTest::newRow("login to localhost") << "LocalHost" << 25 << true << false << false;
    QTest::newRow("login to ::1") << "::1" << 25 << true << false << false;
    QTest::newRow("login to [::1]") << "[::1]" << 25 << true << false << false;
    QTest::newRow("login to 127.0.0.1 written as IPv6") << "::ffff:127.0.0.1" << 25 << true << false << false;
    // A host name that only starts like a loopback address is not loopback.
    QTest::newRow("login to a name that starts as 127.0.0.1") << "127.0.0.1.example.com" << 25 << true << false << true;
    // Port 465 gives implicit TLS whether or not there is a login, with requireTls false.
    QTest::newRow("port 465: TLS from the start") << "smtp.example.com" << 465 << true << true << false;
    QTest::newRow("port 465 without login") << "smtp.example.com" << 465 << false << true << false;
}

void TestSmtp::tlsPlanByHostPortAndLogin()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, authenticate);
    QFETCH(bool, implicitTls);
    QFETCH(bool, requireTls);
    QCOMPARE(tlsPlan(host, port, authenticate), (TlsPlan{implicitTls, requireTls}));
}

void TestSmtp::mailboxAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << "ann@example.com" << true;
    QTest::newRow("empty") << "" << false;
    // Only one bare address is usable. With CR LF, the text after it would otherwise reach the
    // server as a command of its own.
    QTest::newRow("CR LF") << "ann@example.com\r\nRCPT TO:<x@y.z>" << false;
    QTest::newRow("tab") << "ann\t@example.com" << false;
    QTest::newRow("blank") << "ann smith@example.com" << false;
    QTest::newRow("angle bracket") << "ann@example.com>" << false;
    // Address lists are refused here, unlike in mailto links.
    QTest::newRow("two addresses") << "ann@example.com,bob@example.com" << false;
    QTest::newRow("semicolon") << "ann@example.com;" << false;
}

void TestSmtp::mailboxAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, usable);
    QCOMPARE(isMailboxAddress(address), usable);
}

void TestSmtp::headerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oneLine");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("ASCII") << "Invoice 1001" << "Invoice 1001" << QByteArray("Invoice 1001");
    // CR and LF each become a space, hence two blanks, so "Bcc:" stays inside the subject.
    QTest::newRow("CR LF") << "Hi\r\nBcc: x@y.z" << "Hi  Bcc: x@y.z" << QByteArray("Hi  Bcc: x@y.z");
    QTest::newRow("tab") << "a\tb" << "a b" << QByteArray("a b");
    // Text that is not ASCII becomes an RFC 2047 Base64 encoded word; ASCII text is left as it is.
    QTest::newRow("UTF-8") << "Grüße" << "Grüße" << QByteArray("=?UTF-8?B?R3LDvMOfZQ==?=");
    // The LF is replaced before encoding, so the word holds "Ü X".
    QTest::newRow("UTF-8 with LF") << "Ü\nX" << "Ü X" << QByteArray("=?UTF-8?B?w5wgWA==?=");
    // 22 é are 44 UTF-8 bytes, 60 Base64 characters, 72 with "=?UTF-8?B?" and "?=" around them. A
    // 23rd would make 76, past the 75 an encoded word may hold, so the words split between whole
    // characters.
    QTest::newRow("long: whole characters per word") << QString(30, QChar(0x00E9)) << QString(30, QChar(0x00E9)) << QByteArray("=?UTF-8?B?" + QString(22, QChar(0x00E9)).toUtf8().toBase64() + "?= =?UTF-8?B?" + QString(8, QChar(0x00E9)).toUtf8().toBase64() + "?=");
}

void TestSmtp::headerText()
{
    QFETCH(QString, text);
    QFETCH(QString, oneLine);
    QFETCH(QByteArray, encoded);
    QCOMPARE(oneLineHeaderText(text), oneLine);
    QCOMPARE(encodedHeaderText(text), encoded);
}

void TestSmtp::messagesShareOneConnection()
{
    SmtpServer server;
    START(server);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Invoice-1001.pdf"));
    qvn::test::writeTestPdf(pdf, {QStringLiteral("Invoice 1001"), QStringLiteral("Total 12.50")});
    // ü, ß, an en dash, € and CR LF check that the UTF-8 body arrives unchanged.
    const QString body = QStringLiteral("Grüße aus Köln – 12,50 €\r\nSecond line\r\n");

    SmtpClient client;
    // The client connects once; the connections() count below proves that both messages went over
    // that one connection.
    QVERIFY2(client.connect(accountOf(server)), qPrintable(client.error()));
    Message first = messageTo({QStringLiteral("ann@example.com"), QStringLiteral("bob@example.org")},
                              QStringLiteral("Rechnung für März"));
    first.body = body;
    first.pdfFiles = {pdf};
    QVERIFY2(client.send(first), qPrintable(client.error()));
    QVERIFY2(client.send(messageTo({QStringLiteral("cy@example.net")})), qPrintable(client.error()));
    client.disconnect();
    QVERIFY(!client.connected());

    const QList<ReceivedMail> mails = server.messages(2);
    QCOMPARE(mails.size(), 2);
    QCOMPARE(server.connections(), 1);

    const ReceivedMail &m = mails[0];
    QCOMPARE(m.from, QStringLiteral("office@example.com"));
    QCOMPARE(m.to, (QStringList{"ann@example.com", "bob@example.org"}));
    // The envelope recipients and the To header must both list the two addresses.
    QCOMPARE(m.headerValues(QStringLiteral("To")), QStringList{"ann@example.com, bob@example.org"});
    QCOMPARE(m.headerValues(QStringLiteral("From")), QStringList{"office@example.com"});
    QCOMPARE(m.subject, QStringLiteral("Rechnung für März"));
    QCOMPARE(m.headerValues(QStringLiteral("Date")).size(), 1);
    // Large mail providers refuse a message without a Message-ID; each message gets its own, in the sender's domain.
    const QStringList ids = m.headerValues(QStringLiteral("Message-ID"));
    QCOMPARE(ids.size(), 1);
    QVERIFY2(ids.first().startsWith(QLatin1Char('<')) && ids.first().endsWith(QLatin1String("@example.com>")),
             qPrintable(ids.first()));
    QCOMPARE(mails[1].headerValues(QStringLiteral("Message-ID")).size(), 1);
    QVERIFY(mails[1].headerValues(QStringLiteral("Message-ID")).first() != ids.first());
    // No defects means the server's parser found nothing malformed in either message.
    QCOMPARE(m.defects, QStringList{});
    QCOMPARE(mails[1].defects, QStringList{});
    QCOMPARE(m.parts.size(), 2);
    QCOMPARE(m.parts[0].type, QStringLiteral("text/plain"));
    QCOMPARE(m.parts[0].charset, QStringLiteral("utf-8"));
    QCOMPARE(QString::fromUtf8(m.parts[0].data), body);
    QCOMPARE(m.parts[1].type, QStringLiteral("application/pdf"));
    QCOMPARE(m.parts[1].encoding, QStringLiteral("base64"));
    QCOMPARE(m.parts[1].disposition, QStringLiteral("attachment"));
    QCOMPARE(m.parts[1].filename, QStringLiteral("Invoice-1001.pdf"));
    // The attachment must decode to the file's exact bytes, and pdftotext must still read it.
    QCOMPARE(m.parts[1].data, qvn::test::readAll(pdf));
    const QString arrived = dir.filePath(QStringLiteral("arrived.pdf"));
    qvn::test::writeAll(arrived, m.parts[1].data);
    const QString text = qvn::test::toolOutput(QStringLiteral("pdftotext"), {arrived, QStringLiteral("-")});
    QVERIFY2(text.contains(QLatin1String("Invoice 1001")) && text.contains(QLatin1String("Total 12.50")),
             qPrintable(text));

    // The plain message after one with an attachment carries none.
    QCOMPARE(mails[1].to, QStringList{"cy@example.net"});
    // pdfFiles are not carried over from the first send.
    QCOMPARE(mails[1].parts.size(), 1);
    QCOMPARE(mails[1].parts[0].type, QStringLiteral("text/plain"));
}

void TestSmtp::loginOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("authenticate");
    QTest::newRow("ticked: AUTH LOGIN") << true;
    // Both rows fill in the same credentials, so only the authenticate flag decides.
    QTest::newRow("not ticked: no login, whatever the boxes hold") << false;
}

void TestSmtp::loginOnlyWhenAsked()
{
    QFETCH(bool, authenticate);
    SmtpServer server(SmtpServer::withLogin(QStringLiteral("ann"), QStringLiteral("s3cret")));
    START(server);

    SmtpClient client;
    QVERIFY2(client.connect(accountOf(server, authenticate, QStringLiteral("ann"), QStringLiteral("s3cret"))),
             qPrintable(client.error()));
    QVERIFY2(client.send(messageTo({QStringLiteral("bob@example.org")})), qPrintable(client.error()));
    client.disconnect();

    const QList<ReceivedMail> mails = server.messages(1);
    QCOMPARE(mails.size(), 1);
    const QList<qvn::test::ReceivedLogin> logins = server.logins();
    if (authenticate) {
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].mechanism, QStringLiteral("LOGIN"));
        QCOMPARE(logins[0].login, QStringLiteral("ann"));
        QCOMPARE(logins[0].password, QStringLiteral("s3cret"));
        QCOMPARE(mails[0].login, QStringLiteral("ann"));
    } else {
        QVERIFY(logins.isEmpty());
        // With the box unticked, the user name and password never reach the server.
        QVERIFY(mails[0].login.isEmpty());
    }
}

void TestSmtp::wrongPasswordIsTheConnectionFailure()
{
    SmtpServer server(SmtpServer::withLogin(QStringLiteral("ann"), QStringLiteral("s3cret")));
    START(server);
    SmtpClient client;
    // The login happens inside connect, so a wrong password fails the connection, not the send.
    QVERIFY(!client.connect(accountOf(server, true, QStringLiteral("ann"), QStringLiteral("wrong"))));
    QVERIFY(!client.connected());
    QVERIFY(!client.error().isEmpty());
    // A send on the failed client fails too, and the server receives nothing.
    QVERIFY(!client.send(messageTo({QStringLiteral("bob@example.org")})));
    QVERIFY(server.messages().isEmpty());
}

void TestSmtp::startTlsWithTheTestCertificate()
{
    SmtpServer::Options options = SmtpServer::withLogin(QStringLiteral("ann"), QStringLiteral("s3cret"));
    options.startTls = true;
    SmtpServer server(options);
    START(server);
    // The client trusts the test server's certificate file only from here on; cleanup resets it.
    testing::setTrustedCertificates(server.certificateFile());

    SmtpClient client;
    QVERIFY2(client.connect(accountOf(server, true, QStringLiteral("ann"), QStringLiteral("s3cret"))),
             qPrintable(client.error()));
    QVERIFY2(client.send(messageTo({QStringLiteral("bob@example.org")})), qPrintable(client.error()));
    QVERIFY2(client.send(messageTo({QStringLiteral("cy@example.net")})), qPrintable(client.error()));
    client.disconnect();

    const QList<ReceivedMail> mails = server.messages(2);
    QCOMPARE(mails.size(), 2);
    // Both messages went over TLS on one connection, and the single login came after STARTTLS.
    QVERIFY(mails[0].tls && mails[1].tls);
    QCOMPARE(server.connections(), 1);
    const QList<qvn::test::ReceivedLogin> logins = server.logins();
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins[0].tls);
}

void TestSmtp::untrustedCertificateIsTheConnectionFailure()
{
    SmtpServer::Options options;
    options.startTls = true;
    SmtpServer server(options);
    START(server);
    SmtpClient client;
    // No login and no trusted certificate: the STARTTLS the server offers is taken, and a
    // certificate that cannot be verified fails connect instead of going on in plain text.
    QVERIFY(!client.connect(accountOf(server)));
    QVERIFY(!client.connected());
    QVERIFY(server.messages().isEmpty());
}

void TestSmtp::passwordOnlyOverTlsToOtherServers_data()
{
    QTest::addColumn<bool>("startTls");
    QTest::newRow("no STARTTLS: refused before the login") << false;
    QTest::newRow("STARTTLS: the login after it") << true;
}

void TestSmtp::passwordOnlyOverTlsToOtherServers()
{
    QFETCH(bool, startTls);
    SmtpServer::Options options = SmtpServer::withLogin(QStringLiteral("ann"), QStringLiteral("s3cret"));
    options.startTls = startTls;
    SmtpServer server(options);
    START(server);
    testing::setTrustedCertificates(server.certificateFile());
    testing::setLoopbackExempt(false);

    SmtpClient client;
    QCOMPARE(client.connect(accountOf(server, true, QStringLiteral("ann"), QStringLiteral("s3cret"))), startTls);
    client.disconnect();
    // The client connects either way, but sends no login without TLS.
    QCOMPARE(server.connections(), 1);
    const QList<qvn::test::ReceivedLogin> logins = server.logins();
    QCOMPARE(logins.size(), startTls ? 1 : 0);
    if (startTls)
        QVERIFY(logins[0].tls);
}

void TestSmtp::unreachableServerIsTheConnectionFailure_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    // closedPort gives a port where nothing listens. Each row must fail in connect with error
    // text, including an empty host and a host with a blank.
    QTest::newRow("closed port") << "127.0.0.1" << QString::number(SmtpServer::closedPort());
    QTest::newRow("port 2x") << "127.0.0.1" << "2x";
    QTest::newRow("no port") << "127.0.0.1" << "";
    QTest::newRow("no server") << "" << "25";
    QTest::newRow("not a host name") << "mail server" << "25";
}

void TestSmtp::unreachableServerIsTheConnectionFailure()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    SmtpAccount account;
    account.host = host;
    account.port = port;
    SmtpClient client;
    QVERIFY(!client.connect(account));
    QVERIFY(!client.connected());
    QVERIFY(!client.error().isEmpty());
}

void TestSmtp::refusedMessageIsNotSent_data()
{
    QTest::addColumn<QString>("refuseData");
    QTest::addColumn<QStringList>("refuseRecipients");
    QTest::newRow("552 after the data") << "552 5.3.4 Message too big" << QStringList();
    // The first row refuses at the end of DATA; the second refuses one of two recipients at RCPT
    // TO.
    QTest::newRow("552 for one of two recipients") << "" << QStringList{"full@example.org"};
}

void TestSmtp::refusedMessageIsNotSent()
{
    QFETCH(QString, refuseData);
    QFETCH(QStringList, refuseRecipients);
    SmtpServer::Options options;
    options.refuseData = refuseData;
    options.refuseRecipients = refuseRecipients;
    SmtpServer server(options);
    START(server);

    SmtpClient client;
    QVERIFY2(client.connect(accountOf(server)), qPrintable(client.error()));
    // The whole message fails even when only one recipient is refused; it is not sent to the
    // other.
    QVERIFY(!client.send(messageTo({QStringLiteral("ann@example.com"), QStringLiteral("full@example.org")})));
    // The error must carry the server's reply code.
    QVERIFY2(client.error().contains(QLatin1String("552")), qPrintable(client.error()));
    client.disconnect();
    QVERIFY(server.messages().isEmpty());
    // Only a refusal after DATA leaves a refused message. When a recipient is refused, nothing is
    // offered as data.
    QCOMPARE(server.refused(refuseData.isEmpty() ? 0 : 1).size(), refuseData.isEmpty() ? 0 : 1);
}

void TestSmtp::headerLinesCannotBeAdded()
{
    SmtpServer server;
    START(server);
    QTemporaryDir dir;
    // The file name holds CR LF, so the attachment's filename parameter is tested as well as the
    // subject.
    const QString pdf = dir.filePath(QStringLiteral("a\r\nX-Injected: 1.pdf"));
    qvn::test::writeTestPdf(pdf, {QStringLiteral("x")});

    SmtpClient client;
    QVERIFY2(client.connect(accountOf(server)), qPrintable(client.error()));
    Message m = messageTo({QStringLiteral("ann@example.com")}, QStringLiteral("Hello\r\nBcc: evil@example.org"));
    m.pdfFiles = {pdf};
    QVERIFY2(client.send(m), qPrintable(client.error()));
    client.disconnect();

    const QList<ReceivedMail> mails = server.messages(1);
    QCOMPARE(mails.size(), 1);
    // The Bcc line in the subject adds no recipient.
    QCOMPARE(mails[0].to, QStringList{"ann@example.com"});
    QVERIFY(mails[0].headerValues(QStringLiteral("Bcc")).isEmpty());
    QVERIFY(mails[0].headerValues(QStringLiteral("X-Injected")).isEmpty());
    QCOMPARE(mails[0].subject, QStringLiteral("Hello  Bcc: evil@example.org"));
    // value(1) gives an empty part if the attachment is missing, so the compare fails instead of
    // reading past the list.
    QCOMPARE(mails[0].parts.value(1).filename, QStringLiteral("a  X-Injected: 1.pdf"));
}

void TestSmtp::unusableAddressSendsNothing_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("recipients");
    QTest::newRow("recipient with CR LF") << "office@example.com" << QStringList{"ann@example.com\r\nDATA"};
    QTest::newRow("sender with LF") << "office@example.com\nRCPT TO:<x@y.z>" << QStringList{"ann@example.com"};
    // Each row must make send fail before the message reaches the server.
    QTest::newRow("no recipient") << "office@example.com" << QStringList();
    QTest::newRow("empty sender") << "" << QStringList{"ann@example.com"};
}

void TestSmtp::unusableAddressSendsNothing()
{
    QFETCH(QString, from);
    QFETCH(QStringList, recipients);
    SmtpServer server;
    START(server);
    SmtpClient client;
    QVERIFY2(client.connect(accountOf(server)), qPrintable(client.error()));
    Message m = messageTo(recipients);
    m.from = from;
    QVERIFY(!client.send(m));
    // The connection is still good for the next message.
    QVERIFY2(client.send(messageTo({QStringLiteral("bob@example.org")})), qPrintable(client.error()));
    client.disconnect();
    const QList<ReceivedMail> mails = server.messages(1);
    QCOMPARE(mails.size(), 1);
    // Only the good message arrives.
    QCOMPARE(mails[0].to, QStringList{"bob@example.org"});
}

QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
