// Mutated frames against a real qvnserver on loopback for a few seconds, from peers that never log in (greeting or
// not, a login with a wrong password or none, then requests that would write every kind of thing): afterwards the
// server answers a valid client, no table changed, and its log holds one line about the refused peer.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

#include "platform/db/LocalEngine.h"
#include "platform/proto/Keys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

using namespace qvn;
using namespace qvn::test;

namespace {

constexpr int T = 10000;
constexpr int kFuzzMs = 3000;

// Every record of every table of the folder, as stored.
QMap<QString, QList<db::Row>> snapshot(const QString &folder)
{
    QMap<QString, QList<db::Row>> tables;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.FF2")}, QDir::Files))
        tables.insert(file.chopped(4), rowsOf(folder, file.chopped(4)));
    return tables;
}

// The requests an attacker would send, whole: each would write, given a login.
QList<QByteArray> requests()
{
    QStringList values(8);
    values[0] = QStringLiteral("ADMIN");
    values[2] = QStringLiteral("pwned");
    values[4] = QStringLiteral("123456789");
    return {
        loginFrame(2, QStringLiteral("ADMIN"), "wrong password"),
        loginFrame(2, QStringLiteral("ADMIN"), proto::randomBytes(proto::SessionTokenSize), proto::LoginWithToken),
        rawFrame(3, proto::Op::Update,
                 [&](proto::Writer &w) {
                     w.str(QStringLiteral("pwords"));
                     w.i64(1);
                     w.strs(values);
                     w.i32(T);
                 }),
        rawFrame(4, proto::Op::Insert,
                 [&](proto::Writer &w) {
                     w.str(QStringLiteral("pwords"));
                     w.strs(values);
                     w.i32(T);
                 }),
        rawFrame(5, proto::Op::Delete,
                 [&](proto::Writer &w) {
                     w.str(QStringLiteral("pwords"));
                     w.i64(1);
                     w.i32(T);
                 }),
        rawFrame(6, proto::Op::EmptyTable,
                 [&](proto::Writer &w) {
                     w.str(QStringLiteral("Global"));
                     w.i32(T);
                 }),
        rawFrame(7, proto::Op::DrawCounter,
                 [&](proto::Writer &w) {
                     w.str(QStringLiteral("icounter"));
                     w.i32(T);
                 }),
        rawFrame(8, proto::Op::SetPassword,
                 [&](proto::Writer &w) {
                     w.str(QStringLiteral("ADMIN"));
                     w.str(QStringLiteral("pwned"));
                     w.i32(T);
                 }),
        rawFrame(9, proto::Op::Begin, [](proto::Writer &w) { w.i32(T); }),
        rawFrame(10, proto::Op::Commit, [](proto::Writer &w) { w.i32(T); }),
        rawFrame(11, proto::Op::StartPack, [](proto::Writer &w) { w.str(QStringLiteral("Products")); }),
    };
}

QByteArray mutated(QByteArray frame, QRandomGenerator &rng)
{
    switch (rng.bounded(7)) {
    case 0: return frame; // whole
    case 1:               // bits flipped
        for (int i = 0, n = rng.bounded(1, 9); i < n && !frame.isEmpty(); ++i)
            frame[rng.bounded(int(frame.size()))] ^= char(1 << rng.bounded(8));
        return frame;
    case 2: return frame.left(rng.bounded(int(frame.size()) + 1)); // cut short
    case 3: {                                                      // the length a lie
        const quint32 n = rng.generate();
        frame.replace(0, 4, QByteArray(reinterpret_cast<const char *>(&n), 4));
        return frame;
    }
    case 4: // another request's code
        if (frame.size() > 8)
            frame[8] = char(rng.bounded(256));
        return frame;
    case 5: { // bytes added inside
        QByteArray extra(rng.bounded(1, 16) * 4, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(extra.data()), extra.size() / 4);
        frame.insert(rng.bounded(int(frame.size()) + 1), extra);
        return frame;
    }
    default: { // noise alone
        QByteArray noise(rng.bounded(1, 256) * 4, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        return noise;
    }
    }
}

} // namespace

class TestServerFuzz : public QObject {
    Q_OBJECT

private slots:
    void mutatedFramesChangeNothing();
};

void TestServerFuzz::mutatedFramesChangeNothing()
{
    DataFolder dir;
    const QMap<QString, QList<db::Row>> before = snapshot(dir.path());
    ServerProcess server(dir.path());
    QVERIFY2(server.start(), qPrintable(server.why()));

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    QElapsedTimer fuzzing;
    fuzzing.start();
    int connections = 0;
    while (fuzzing.elapsed() < kFuzzMs) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        if (!s.waitForConnected(2000))
            continue;
        ++connections;
        QByteArray bytes;
        if (rng.bounded(4) == 0) {
            bytes = mutated(helloFrame(), rng);
        } else {
            RawLink link(s);
            if (!link.greet())
                continue;
            const QList<QByteArray> all = requests();
            QByteArray frames;
            for (int i = 0, n = rng.bounded(1, 5); i < n; ++i)
                frames += mutated(all.at(rng.bounded(int(all.size()))), rng);
            // Mutated frames inside the encrypted stream, or the stream's records mutated on the wire.
            bytes = link.sealed(frames);
            if (rng.bounded(3) == 0)
                bytes = mutated(bytes, rng);
        }
        s.write(bytes);
        s.waitForBytesWritten(1000);
        s.waitForReadyRead(50);
        s.abort();
    }
    QVERIFY2(server.process().state() == QProcess::Running, qPrintable(QStringLiteral("seed %1").arg(seed)));

    // A valid client is served (once the fuzz's connections are gone), and nothing was written.
    std::unique_ptr<remote::RemoteEngine> engine;
    QVERIFY(waitFor(
        [&] {
            try {
                engine = loggedInEngine(server.address());
                return true;
            } catch (const db::DbError &) {
                return false;
            }
        },
        15000));
    QCOMPARE(engine->createSession()->count(QStringLiteral("pwords"), {}, 0, T), qint64(1));
    engine.reset();
    QVERIFY2(snapshot(dir.path()) == before, qPrintable(QStringLiteral("seed %1").arg(seed)));
    // Hundreds of refusals of one peer within the minute: one line in the log.
    QVERIFY2(connections > 50, qPrintable(QString::number(connections)));
    QVERIFY(server.stderrContains(QStringLiteral("from 127.0.0.1")));
    QTest::qWait(200);
    QCOMPARE(server.errorText().count(QStringLiteral("from 127.0.0.1")), 1);
}

QTEST_GUILESS_MAIN(TestServerFuzz)
#include "tst_server_fuzz.moc"
