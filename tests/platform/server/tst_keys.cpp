// The keys of the login: the stream keys both ends make from the greeting, the server's key pair in its data
// folder (and its public half as the workstation that starts the server reads it), and the workstation's pins of the
// servers it has logged in to, its own server's among them.

#include "support/DbErrors.h"
#include "support/TestFiles.h"

#include "platform/db/DbError.h"
#include "platform/net/ServerFolder.h"
#include "platform/proto/Keys.h"
#include "platform/proto/SecureStream.h"
#include "platform/proto/Wire.h"
#include "platform/remote/ServerKeyPins.h"
#include "platform/server/ServerKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qvn;
using namespace qvn::test;

namespace {

// The pin file of a workstation whose settings are in dir.
QString pinFile(const QTemporaryDir &dir)
{
    // The workstation's pins live in a file named by remote::ServerKeysFileName inside its
    // settings folder.
    return QDir(dir.path()).filePath(QString::fromLatin1(remote::ServerKeysFileName));
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void streamKeysAgreeOnlyOnTheGreetingAsSent_data();
    void streamKeysAgreeOnlyOnTheGreetingAsSent();
    void serverKeysAreMadeOnceAndKeptPrivate();
    void pinsFollowTheChosenServer_data();
    void pinsFollowTheChosenServer();
    void pinsOfOlderVersionsStillHold();
    void noFieldOfAPinStartsALine_data();
    void noFieldOfAPinStartsALine();
    void workstationReadsThePublicHalf();
    void ownServerIsKnownByItsFoldersKey_data();
    void ownServerIsKnownByItsFoldersKey();
};

void TestKeys::streamKeysAgreeOnlyOnTheGreetingAsSent_data()
{
    // Names which part of the greeting or keys each row alters; empty means nothing is altered.
    QTest::addColumn<QString>("meddling");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the greeting as sent") << QString() << true;
    // A machine that announces the server's key without holding its secret half.
    QTest::newRow("the long-lived key's secret not held") << QString("impostor") << false;
    QTest::newRow("another one-time key answered") << QString("one-time") << false;
    QTest::newRow("the announced name altered on the way") << QString("name") << false;
    QTest::newRow("an alias altered on the way") << QString("aliases") << false;
    QTest::newRow("the alias asked for altered on the way") << QString("alias") << false;
}

void TestKeys::streamKeysAgreeOnlyOnTheGreetingAsSent()
{
    QFETCH(QString, meddling);
    QFETCH(bool, opens);
    const proto::KeyPair workstation = proto::KeyPair::generate();
    const proto::KeyPair longLived = proto::KeyPair::generate();
    const proto::KeyPair oneTime = proto::KeyPair::generate();
    const proto::Handshake sent{QStringLiteral("NWSTK"),   workstation.publicKey, QStringLiteral("MAIN"),
                                {QStringLiteral("NWSTK")}, longLived.publicKey,   oneTime.publicKey};
    // The client works from what it saw and the server from what was sent, so any difference
    // between the two must leave their stream keys apart.
    proto::Handshake seen = sent;
    proto::KeyPair serverLongLived = longLived;
    if (meddling == QLatin1String("impostor")) {
        // The server announces longLived's public key but holds another secret key, like a machine
        // without the real secret.
        serverLongLived.secretKey = proto::KeyPair::generate().secretKey;
    } else if (meddling == QLatin1String("one-time")) {
        seen.serverOneTimeKey = proto::KeyPair::generate().publicKey;
    } else if (meddling == QLatin1String("name")) {
        seen.serverName = QStringLiteral("MAIN2");
    } else if (meddling == QLatin1String("aliases")) {
        seen.aliases = QStringList{QStringLiteral("NWSTK"), QStringLiteral("OTHER")};
    } else if (meddling == QLatin1String("alias")) {
        // "nwstk" differs from the sent alias only in case, and that is still a change: the keys
        // depend on the exact text.
        seen.alias = QStringLiteral("nwstk");
    }
    proto::SecureStream client, server;
    QVERIFY(client.startAsClient(workstation, seen));
    // Both ends start even when the greeting was altered; the mismatch shows only when a sealed
    // message is opened.
    QVERIFY(server.startAsServer(serverLongLived, oneTime, sent));

    QByteArray up, down, plain;
    // Both directions are sealed before any opening, so the server-to-client direction is tested
    // even in rows where opening fails.
    client.seal("the login", up);
    server.seal("its answer", down);
    if (opens) {
        server.open(up, plain);
        QCOMPARE(plain, QByteArray("the login"));
        plain.clear();
        client.open(down, plain);
        QCOMPARE(plain, QByteArray("its answer"));
    } else {
        // Both ends throw ProtocolError, and neither writes any plaintext into plain.
        QVERIFY_THROWS_EXCEPTION(proto::ProtocolError, server.open(up, plain));
        QVERIFY_THROWS_EXCEPTION(proto::ProtocolError, client.open(down, plain));
        QVERIFY(plain.isEmpty());
    }

    // A key of small order agrees on the same secret with anybody: it is refused.
    proto::Handshake weak = sent;
    // The one-time key is replaced by a key of PublicKeySize zero bytes.
    weak.serverOneTimeKey = QByteArray(proto::PublicKeySize, '\0');
    proto::SecureStream refused;
    // Here the failure comes from startAsClient returning false, before anything is sealed.
    QVERIFY(!refused.startAsClient(workstation, weak));
}

void TestKeys::serverKeysAreMadeOnceAndKeptPrivate()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(server::ServerKeyFileName));
    // made reports whether this call created the key file; the first call in an empty folder must
    // create it.
    bool made = false;
    const proto::KeyPair first = server::loadOrCreateServerKeys(dir.path(), &made);
    QVERIFY(made);
    QVERIFY(first.isValid());
    QCOMPARE(modeOf(file) & 0777, mode_t(0600));

    // Adding read permission for others checks that the next load narrows the mode back to 0600
    // without making new keys.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const proto::KeyPair again = server::loadOrCreateServerKeys(dir.path(), &made);
    QVERIFY(!made);
    QCOMPARE(again.publicKey, first.publicKey);
    QCOMPARE(again.secretKey, first.secretKey);
    QCOMPARE(modeOf(file) & 0777, mode_t(0600));

    // A key file that cannot be parsed raises std::runtime_error instead of being replaced with
    // new keys.
    writeAll(file, "public nonsense\n");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, server::loadOrCreateServerKeys(dir.path()));
}

void TestKeys::pinsFollowTheChosenServer_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("sameKey");
    QTest::addColumn<bool>("taken");

    // Pinned before each row: "MAIN" chosen at 10.0.0.5:27183, announced as "MAIN".
    using S = QString;
    const S here = QStringLiteral("10.0.0.5:27183");
    QTest::newRow("the pinned server") << S("MAIN") << here << S("MAIN") << true << true;
    // Names match regardless of case, both the chosen one and the announced one.
    QTest::newRow("names in other case") << S("main") << here << S("Main") << true << true;
    QTest::newRow("another key") << S("MAIN") << here << S("MAIN") << false << false;
    QTest::newRow("another announced name") << S("MAIN") << here << S("MAIN2") << false << false;
    // The announced name is bound to the pin: even the pinned key is refused under another name.
    QTest::newRow("another announced name with the key") << S("MAIN") << here << S("MAIN2") << true << false;
    const S elsewhere = QStringLiteral("10.0.0.6:27183");
    QTest::newRow("another address") << S("MAIN") << elsewhere << S("MAIN") << false << false;
    QTest::newRow("another port") << S("MAIN") << S("10.0.0.5:27184") << S("MAIN") << false << false;
    // The pinned key and names are taken at a new address, while a new key at a new address under
    // the pinned names is refused.
    QTest::newRow("another address with the key") << S("MAIN") << elsewhere << S("MAIN") << true << true;
    QTest::newRow("another name chosen, the pinned one announced")
        << S("OTHER") << elsewhere << S("MAIN") << false << false;
    QTest::newRow("the pinned name chosen, another announced")
        << S("MAIN") << elsewhere << S("OTHER") << false << false;
    // An unpinned name is taken on first use at any address, with whatever key it brings.
    QTest::newRow("another name chosen there") << S("OTHER") << here << S("OTHER") << false << true;
    QTest::newRow("another server elsewhere") << S("OTHER") << elsewhere << S("OTHER") << false << true;
}

void TestKeys::pinsFollowTheChosenServer()
{
    QFETCH(QString, chosen);
    QFETCH(QString, address);
    QFETCH(QString, announced);
    QFETCH(bool, sameKey);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString file = pinFile(dir);
    const QByteArray key = proto::KeyPair::generate().publicKey;
    const QByteArray other = proto::KeyPair::generate().publicKey;
    remote::ServerKeyPins(file).check(QStringLiteral("MAIN"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN"),
                                      key);

    // Each row runs against pins read from the file and against pins with no path. The pathless
    // one starts empty, so MAIN is pinned in it first and both begin from the same pin.
    for (remote::ServerKeyPins pins : {remote::ServerKeyPins(file), remote::ServerKeyPins()}) {
        if (pins.path().isEmpty())
            pins.check(QStringLiteral("MAIN"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN"), key);
        const db::DbError::Kind kind = kindOf([&] { pins.check(chosen, address, announced, sameKey ? key : other); });
        // Kind(-1) is what the comparison expects when a taken row throws nothing.
        QCOMPARE(kind, taken ? db::DbError::Kind(-1) : db::DbError::Kind::Denied);
    }
    // A fresh object re-reads the file. A refusal must say "posing as the server" and name the pin
    // file, while a taken row throws nothing.
    try {
        remote::ServerKeyPins(file).check(chosen, address, announced, sameKey ? key : other);
    } catch (const db::DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("posing as the server")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }
    // A server taken is pinned for the next time: its key, and no other, is taken again.
    if (taken && !sameKey)
        QCOMPARE(kindOf([&] { remote::ServerKeyPins(file).check(chosen, address, announced, key); }),
                 db::DbError::Kind::Denied);
}

void TestKeys::pinsOfOlderVersionsStillHold()
{
    QTemporaryDir dir;
    const QString file = pinFile(dir);
    const QByteArray key = proto::KeyPair::generate().publicKey;
    const QByteArray other = proto::KeyPair::generate().publicKey;
    // A pin line with only the key and the name, with no address or announced name, as older pin
    // files hold.
    writeAll(file, key.toBase64() + " MAIN\n");
    remote::ServerKeyPins pins(file);
    // The old line still refuses another key, another announced name, and another key announcing
    // MAIN under a new chosen name.
    QCOMPARE(kindOf([&] {
                 pins.check(QStringLiteral("MAIN"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN"), other);
             }),
             db::DbError::Kind::Denied);
    QCOMPARE(kindOf([&] {
                 pins.check(QStringLiteral("MAIN"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN2"), key);
             }),
             db::DbError::Kind::Denied);
    QCOMPARE(kindOf([&] {
                 pins.check(QStringLiteral("NWSTK"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN"), other);
             }),
             db::DbError::Kind::Denied);
    // The old line's own key and name are still taken, with no exception.
    pins.check(QStringLiteral("MAIN"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN"), key);
}

void TestKeys::noFieldOfAPinStartsALine_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("announced");
    // A well-formed pin line for MAIN; each row hides it behind a line break in one field, so that
    // it would start a line of its own in the file.
    const QString line = QString::fromLatin1(proto::KeyPair::generate().publicKey.toBase64()) +
                         QStringLiteral(" MAIN@10.0.0.5:27183 MAIN");
    const QString here = QStringLiteral("10.0.0.6:27183");
    QTest::newRow("announced") << QStringLiteral("NEW") << here << QStringLiteral("NEW\n") + line;
    // The Unicode paragraph separator counts as a line break, as do \r\n and \n in the other rows.
    QTest::newRow("announced, line separator") << QStringLiteral("NEW") << here << QStringLiteral("NEW\u2029") + line;
    QTest::newRow("chosen") << QStringLiteral("NEW\r\n") + line << here << QStringLiteral("NEW");
    QTest::newRow("address") << QStringLiteral("NEW") << here + QStringLiteral("\n") + line << QStringLiteral("NEW");
}

void TestKeys::noFieldOfAPinStartsALine()
{
    QFETCH(QString, chosen);
    QFETCH(QString, address);
    QFETCH(QString, announced);
    QTemporaryDir dir;
    const QString file = pinFile(dir);
    const QByteArray key = proto::KeyPair::generate().publicKey;
    // Pinning OTHER first gives the file known content to compare against after the refusal.
    remote::ServerKeyPins(file).check(QStringLiteral("OTHER"), QStringLiteral("10.0.0.7:27183"),
                                      QStringLiteral("OTHER"), key);
    const QByteArray before = readAll(file);
    QCOMPARE(kindOf([&] { remote::ServerKeyPins(file).check(chosen, address, announced, key); }),
             db::DbError::Kind::Denied);
    // A refused check leaves the file byte for byte as it was.
    QCOMPARE(readAll(file), before);
    // Nothing was pinned for the server the line named either.
    remote::ServerKeyPins(file).check(QStringLiteral("MAIN"), QStringLiteral("10.0.0.5:27183"), QStringLiteral("MAIN"),
                                      proto::KeyPair::generate().publicKey);
}

void TestKeys::workstationReadsThePublicHalf()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(server::ServerKeyFileName));
    // Without a key file the workstation reads an empty key.
    QVERIFY(net::serverPublicKeyOf(dir.path()).isEmpty());
    const proto::KeyPair keys = server::loadOrCreateServerKeys(dir.path());
    QCOMPARE(net::serverPublicKeyOf(dir.path()), keys.publicKey);

    // The secret line may come first and blank lines may separate them; the workstation still
    // finds the public half and the server still reads the secret.
    writeAll(file, "secret " + keys.secretKey.toBase64() + "\n\npublic " + keys.publicKey.toBase64() + "\n");
    QCOMPARE(net::serverPublicKeyOf(dir.path()), keys.publicKey);
    QCOMPARE(server::loadOrCreateServerKeys(dir.path()).secretKey, keys.secretKey);
    // A "public" line with no value gives an empty key rather than an error.
    writeAll(file, "secret " + keys.secretKey.toBase64() + "\npublic\n");
    QVERIFY(net::serverPublicKeyOf(dir.path()).isEmpty());
}

void TestKeys::ownServerIsKnownByItsFoldersKey_data()
{
    QTest::addColumn<QString>("pinned");   // the line there before: its key ("folder", "other"); empty: none
    QTest::addColumn<bool>("folderKey");   // the server greets with the folder's key, else the other one
    QTest::addColumn<quint16>("portHere"); // the port of the server on this machine; 0: elsewhere
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after"); // the key pinned there afterwards; empty: none

    // The own server takes connections on 27183; the line there is "NWSTK@<address>:<port>".
    QTest::newRow("own server, nothing pinned") << "" << true << quint16(27183) << true << "folder";
    QTest::newRow("own server, pinned") << "folder" << true << quint16(27183) << true << "folder";
    QTest::newRow("own server, the other one pinned there") << "other" << true << quint16(27183) << true << "folder";
    QTest::newRow("another server on its port") << "" << false << quint16(27183) << false << "";
    QTest::newRow("another server on its port, pinned there") << "other" << false << quint16(27183) << false << "other";
    QTest::newRow("another server here at another port") << "" << false << quint16(27184) << true << "other";
    QTest::newRow("another server elsewhere at that port") << "" << false << quint16(0) << true << "other";
}

void TestKeys::ownServerIsKnownByItsFoldersKey()
{
    QFETCH(QString, pinned);
    QFETCH(bool, folderKey);
    QFETCH(quint16, portHere);
    QFETCH(bool, taken);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString file = pinFile(dir);
    const QByteArray folder = proto::KeyPair::generate().publicKey;
    const QByteArray other = proto::KeyPair::generate().publicKey;
    const auto keyOf = [&](const QString &which) { return which == QLatin1String("folder") ? folder : other; };
    // Only the 27184 row connects at 27184; the others use 27183, and portHere, not the address,
    // tells whether that server runs on this machine.
    const QString address = QStringLiteral("127.0.0.1:%1").arg(portHere == 27184 ? 27184 : 27183);
    // Pins store the choice as name@address, and this line is looked up by that text.
    const QByteArray choice = "NWSTK@" + address.toLatin1();
    // Another server's line, which stays as it is.
    const QByteArray elsewhere = proto::KeyPair::generate().publicKey.toBase64() + " MAIN@10.0.0.5:27183 MAIN\n";
    // The other server's line always comes first; a pinned row adds a line for the choice
    // announcing HOST.
    writeAll(file, elsewhere + (pinned.isEmpty() ? QByteArray() : keyOf(pinned).toBase64() + ' ' + choice + " HOST\n"));
    const QByteArray before = readAll(file);

    remote::ServerKeyPins pins(file);
    // Tells the pins about this machine's own server: its data folder, its port 27183 and the
    // folder's public key.
    pins.setLocalServer({QStringLiteral("/srv/company/data"), 27183, folder});
    try {
        // portHere is passed on, so the check knows whether the server reached is the one on this
        // machine and at which port.
        pins.check(QStringLiteral("NWSTK"), address, QStringLiteral("HOST"), folderKey ? folder : other, portHere);
        QVERIFY(taken);
    } catch (const db::DbError &e) {
        QVERIFY2(!taken, qPrintable(e.message()));
        QCOMPARE(e.kind(), db::DbError::Kind::Denied);
        // A refusal names the choice that was reached and the company's data folder, and leaves
        // the file unchanged.
        QVERIFY2(e.message().startsWith(QStringLiteral("The database server reached at %1 is not the one of this "
                                                       "company's data folder /srv/company/data: ")
                                            .arg(QString::fromLatin1(choice))),
                 qPrintable(e.message()));
        QCOMPARE(readAll(file), before);
    }
    // Spaces around the choice keep the search to lines pinned for exactly this name and address.
    QByteArrayList there;
    for (const QByteArray &line : readAll(file).split('\n')) {
        if (line.contains(' ' + choice + ' '))
            there << line;
    }
    // At most one line is kept for the choice. When the own server greets with the folder's key,
    // that key replaces whatever was pinned there.
    QCOMPARE(there.size(), after.isEmpty() ? 0 : 1);
    if (!after.isEmpty())
        QCOMPARE(there.at(0), keyOf(after).toBase64() + ' ' + choice + " HOST");
    // Whatever happens to the choice's line, the other server's line stays first and unchanged.
    QVERIFY(readAll(file).startsWith(elsewhere));
}

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_keys.moc"
