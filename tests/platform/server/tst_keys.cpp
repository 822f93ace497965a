// The keys of the login: sealed messages, the server's key pair in its data folder, and the
// workstation's pins of the servers it has logged in to.

#include "support/DbErrors.h"
#include "support/TestFiles.h"

#include "platform/db/DbError.h"
#include "platform/proto/Sealing.h"
#include "platform/remote/ServerKeyPins.h"
#include "platform/server/ServerKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qvn;
using namespace qvn::test;

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void sealedMessageOpensOnlyWithItsKey();
    void serverKeysAreMadeOnceAndKeptPrivate();
    void pinsRefuseAnotherKeyForAKnownServer();
};

void TestKeys::sealedMessageOpensOnlyWithItsKey()
{
    const proto::KeyPair keys = proto::KeyPair::generate();
    const QByteArray message("the password");
    QByteArray sealed = proto::seal(message, keys.publicKey);
    QCOMPARE(sealed.size(), message.size() + proto::sealOverhead());
    QVERIFY(!sealed.contains(message));
    QCOMPARE(proto::unseal(sealed, keys).value_or(QByteArray()), message);
    QVERIFY(!proto::unseal(sealed, proto::KeyPair::generate()));
    sealed[sealed.size() - 1] = char(sealed.at(sealed.size() - 1) ^ 1);
    QVERIFY(!proto::unseal(sealed, keys));
    QVERIFY(!proto::unseal(QByteArray(10, 'x'), keys));
}

void TestKeys::serverKeysAreMadeOnceAndKeptPrivate()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(server::ServerKeyFileName));
    bool made = false;
    const proto::KeyPair first = server::loadOrCreateServerKeys(dir.path(), &made);
    QVERIFY(made);
    QVERIFY(first.isValid());
    QCOMPARE(modeOf(file) & 0777, mode_t(0600));

    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const proto::KeyPair again = server::loadOrCreateServerKeys(dir.path(), &made);
    QVERIFY(!made);
    QCOMPARE(again.publicKey, first.publicKey);
    QCOMPARE(again.secretKey, first.secretKey);
    QCOMPARE(modeOf(file) & 0777, mode_t(0600));

    writeAll(file, "public nonsense\n");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, server::loadOrCreateServerKeys(dir.path()));
}

void TestKeys::pinsRefuseAnotherKeyForAKnownServer()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(remote::ServerKeysFileName));
    const QByteArray key = proto::KeyPair::generate().publicKey;
    const QByteArray other = proto::KeyPair::generate().publicKey;

    remote::ServerKeyPins pins(file);
    pins.check(QStringLiteral("MAIN"), key);
    pins.check(QStringLiteral("main"), key);
    pins.check(QStringLiteral("SECOND"), other);
    try {
        remote::ServerKeyPins(file).check(QStringLiteral("MAIN"), other);
        QFAIL("a known server with another key was taken");
    } catch (const db::DbError &e) {
        QCOMPARE(e.kind(), db::DbError::Kind::Denied);
        QVERIFY2(e.message().contains(QStringLiteral("posing as the server")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }

    remote::ServerKeyPins memory;
    memory.check(QStringLiteral("MAIN"), other);
    QCOMPARE(kindOf([&] { memory.check(QStringLiteral("MAIN"), key); }), db::DbError::Kind::Denied);
}

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_keys.moc"
