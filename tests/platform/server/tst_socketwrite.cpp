// A message written straight to the socket while nothing waits in the toolkit's buffer: every byte arrives, in order,
// when the socket takes only part of it and when more messages follow while the rest still waits.

#include "platform/proto/SocketWrite.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class TestSocketWrite : public QObject {
    Q_OBJECT

private slots:
    void bytesArriveInOrder_data();
    void bytesArriveInOrder();
};

void TestSocketWrite::bytesArriveInOrder_data()
{
    QTest::addColumn<int>("firstBytes");
    QTest::addColumn<int>("messages");
    QTest::newRow("one small message") << 100 << 1;
    QTest::newRow("small messages one after another") << 100 << 50;
    QTest::newRow("more than the socket takes, then more") << 16 * 1024 * 1024 << 20;
}

void TestSocketWrite::bytesArriveInOrder()
{
    QFETCH(int, firstBytes);
    QFETCH(int, messages);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket writer;
    writer.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(writer.waitForConnected(5000));
    QVERIFY(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> reader(server.nextPendingConnection());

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

QTEST_GUILESS_MAIN(TestSocketWrite)
#include "tst_socketwrite.moc"
