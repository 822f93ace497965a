/*
 * Gives the server tests a company database created in a folder, a DatabaseServer running in a
 * thread with its own event loop, a polling wait, and protocol frames built and read by hand on a
 * raw socket. startServer blocks on a semaphore until run() has either started the server and
 * published its ports, entry and pointer, or caught the start's exception as error text.
 * stopServer quits that loop, after which run() clears the pointer and stops the server. The
 * server thread fills the log and the test thread reads it, both under one mutex.
 */
#pragma once
// What the server tests share: a fresh company database, a server running in a thread of its
// own (so the test thread may block in a client call while the server answers), and a raw
// client that speaks frames by hand.

#include "platform/db/CompanyDatabase.h"
#include "platform/proto/Protocol.h"
#include "platform/proto/Wire.h"
#include "platform/server/DatabaseServer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

namespace qvn::test {

inline void makeCompany(const QString &folder)
{
    db::CompanyInitOptions options;
    options.companyName = QStringLiteral("Test Company");
    options.adminPassword = QStringLiteral("secret");
    db::createCompanyDatabase(folder, options);
}

inline server::ServerSettings loopbackSettings(const QString &folder)
{
    server::ServerSettings s;
    s.dataFolder = folder;
    s.name = QStringLiteral("testsrv");
    s.listenAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 leaves the listening port to be chosen when the server starts; tests read the real
    // one back through port() once startServer has returned.
    s.port = 0;
    s.discoveryPort = 0;
    s.singleUser = false;
    s.pollIntervalMs = 50;
    return s;
}

// A DatabaseServer with its own event loop.
class ServerThread : public QThread {
public:
    explicit ServerThread(server::ServerSettings settings) : m_settings(std::move(settings)) {}
    // Quits and joins only while the thread runs, so destroying a thread that was never started,
    // or whose server failed to start, does not block.
    ~ServerThread() override { stopServer(); }

    // Starts the thread and the server; false with the error text when the server would not start.
    bool startServer(QString *error = nullptr)
    {
        start();
        // run() releases exactly once on each path, after writing m_error or the ports and entry,
        // so the fields read below are already set.
        m_ready.acquire();
        if (error)
            *error = m_error;
        return m_error.isEmpty();
    }
    void stopServer()
    {
        if (isRunning()) {
            quit();
            wait();
        }
    }

    quint16 port() const { return m_port; }
    quint16 discoveryPort() const { return m_discoveryPort; }
    QString entry() const { return m_entry; }
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Gives -1 before the server has started, when it failed to start, and once its event loop has
    // ended.
    int clientCount() const { return m_server.load() ? m_server.load()->clientCount() : -1; }

    QStringList log() const
    {
        QMutexLocker lock(&m_logMutex);
        return m_log;
    }
    bool logContains(const QString &text) const
    {
        for (const QString &l : log())
            if (l.contains(text))
                return true;
        return false;
    }

protected:
    void run() override
    {
        server::DatabaseServer srv(m_settings);
        srv.setLog([this](const QString &line) {
            QMutexLocker lock(&m_logMutex);
            m_log.append(line);
        });
        try {
            srv.start();
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
            m_ready.release();
            return;
        }
        m_port = srv.port();
        m_discoveryPort = srv.discoveryPort();
        m_entry = srv.entry();
        // Published only after start() succeeded, and cleared below before stop() and before srv
        // leaves scope at the end of run().
        m_server.store(&srv);
        m_ready.release();
        // Runs until stopServer() calls quit().
        exec();
        m_server.store(nullptr);
        srv.stop();
    }

private:
    server::ServerSettings m_settings;
    QSemaphore m_ready;
    QString m_error;
    quint16 m_port = 0;
    quint16 m_discoveryPort = 0;
    QString m_entry;
    std::atomic<server::DatabaseServer *> m_server{nullptr};
    mutable QMutex m_logMutex;
    QStringList m_log;
};

// Waits (at most timeoutMs) until the condition holds.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true even with a
    // timeout of 0.
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // qWait keeps processing events, so sockets and timers owned by the test thread still get
        // their signals while it waits.
        QTest::qWait(20);
    }
    return true;
}

// ---- Frames by hand ------------------------------------------------------------------------

inline QByteArray rawFrame(quint32 id, proto::Op op, const std::function<void(proto::Writer &)> &body = {})
{
    QByteArray out;
    proto::Writer w(out);
    w.beginFrame(id, quint8(op), 0);
    if (body)
        body(w);
    w.endFrame();
    return out;
}

inline QByteArray helloFrame(const QString &alias = proto::DefaultAlias, quint16 version = proto::ProtocolVersion)
{
    return rawFrame(1, proto::Op::Hello, [&](proto::Writer &w) {
        w.u32(proto::HelloMagic);
        w.u16(version);
        w.str(alias);
        w.str(QString());
        w.u32(0);
    });
}

struct RawReply {
    quint32 id = 0;
    proto::Status status = proto::Status::Ok;
    QByteArray body;
};

// Reads one frame (blocking, at most timeoutMs); std::nullopt when none came.
inline std::optional<RawReply> readRawFrame(QTcpSocket &s, QByteArray &buffer, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        // A frame is a 4-byte length n followed by n bytes; the header takes the first 6 of them,
        // so the body starts at offset 10 and is n - 6 bytes long. With n = 6 the frame is 10
        // bytes and its body is empty.
        if (buffer.size() >= 4) {
            const quint32 n = proto::announcedLength(buffer, 0);
            if (buffer.size() >= qsizetype(4 + n)) {
                proto::Reader r(buffer.constData() + 4, n);
                const proto::FrameHeader h = proto::readHeader(r);
                RawReply reply{h.id, proto::Status(h.code), QByteArray(buffer.constData() + 10, n - 6)};
                // Bytes past this frame stay in the caller's buffer, so the next call returns them
                // first instead of losing them.
                buffer.remove(0, 4 + n);
                return reply;
            }
        }
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return std::nullopt;
        // Gives up early only when the wait failed, the socket is no longer connected and nothing
        // is left to read; in any other case the elapsed-time check ends the loop.
        if (!s.waitForReadyRead(int(left)) && s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            return std::nullopt;
        buffer.append(s.readAll());
    }
}

inline bool waitForClose(QTcpSocket &s, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Incoming data is read and thrown away so the socket can notice the peer closing.
        s.waitForReadyRead(50);
        s.readAll();
    }
    return true;
}

} // namespace qvn::test
