// A message written straight to the socket while nothing waits in the toolkit's buffer: every byte arrives, in order,
// when the socket takes only part of it and when more messages follow while the rest still waits. Reading straight
// from the socket appends what came, waits no longer than asked and tells a closed connection after its last bytes.

#include "platform/proto/SocketIo.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Two ends of one loopback connection.
struct SocketPair {
    QTcpServer server;
    QTcpSocket writer;
    std::unique_ptr<QTcpSocket> reader;

    bool connect()
    {
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        writer.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!writer.waitForConnected(5000) || !server.waitForNewConnection(5000))
            return false;
        reader.reset(server.nextPendingConnection());
        return reader != nullptr;
    }
};

} // namespace

class TestSocketIo : public QObject {
    Q_OBJECT

private slots:
    void bytesArriveInOrder_data();
    void bytesArriveInOrder();
    void readTakesWhatCameThenTheEnd();
};

void TestSocketIo::bytesArriveInOrder_data()
{
    QTest::addColumn<int>("firstBytes");
    QTest::addColumn<int>("messages");
    QTest::newRow("one small message") << 100 << 1;
    QTest::newRow("small messages one after another") << 100 << 50;
    QTest::newRow("more than the socket takes, then more") << 16 * 1024 * 1024 << 20;
}

void TestSocketIo::bytesArriveInOrder()
{
    QFETCH(int, firstBytes);
    QFETCH(int, messages);
    SocketPair pair;
    QVERIFY(pair.connect());
    QTcpSocket &writer = pair.writer;
    QTcpSocket *reader = pair.reader.get();

    QByteArray expected;
    bool allLeftAtOnce = true;
    for (int m = 0; m < messages; ++m) {
        QByteArray message(m == 0 ? firstBytes : 1 + m * 37, Qt::Uninitialized);
        for (qsizetype i = 0; i < message.size(); ++i)
            message[i] = char((i * 7 + m) % 251);
        allLeftAtOnce = qvn::proto::writeToSocket(writer, writer.socketDescriptor(), message) && allLeftAtOnce;
        expected += message;
    }
    // A message the socket cannot take whole is finished from the buffer, and what follows waits behind it.
    QCOMPARE(allLeftAtOnce, firstBytes < 1024 * 1024);

    QByteArray received;
    QElapsedTimer t;
    t.start();
    while (received.size() < expected.size() && t.elapsed() < 20000) {
        writer.waitForBytesWritten(5);
        if (reader->waitForReadyRead(5))
            received += reader->readAll();
    }
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
}

void TestSocketIo::readTakesWhatCameThenTheEnd()
{
    using qvn::proto::SocketRead;
    SocketPair pair;
    QVERIFY(pair.connect());
    QTcpSocket &writer = pair.writer;
    QTcpSocket *reader = pair.reader.get();
    const qintptr fd = reader->socketDescriptor();

    QByteArray input("kept");
    QElapsedTimer t;
    t.start();
    QCOMPARE(qvn::proto::readFromSocket(fd, 50, input), SocketRead::Nothing);
    QVERIFY(t.elapsed() >= 40);
    QCOMPARE(input, QByteArray("kept"));

    QVERIFY(qvn::proto::writeToSocket(writer, writer.socketDescriptor(), QByteArray("-and more")));
    writer.disconnectFromHost();
    QCOMPARE(qvn::proto::readFromSocket(fd, 5000, input), SocketRead::Bytes);
    QCOMPARE(input, QByteArray("kept-and more"));
    QCOMPARE(qvn::proto::readFromSocket(fd, 5000, input), SocketRead::Closed);
    QCOMPARE(input, QByteArray("kept-and more"));
}

QTEST_GUILESS_MAIN(TestSocketIo)
#include "tst_socketio.moc"
