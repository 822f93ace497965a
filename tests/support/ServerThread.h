#pragma once
// A database server in this process, in a thread of its own so that the test thread may block in a client
// call while the server answers. It serves on 127.0.0.1 with ports the system picks.

#include "platform/server/DatabaseServer.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace qvn::test {

// The settings of a server named "testsrv" on 127.0.0.1, ports picked by the system, no single-user socket,
// and a short poll interval so that tests of lost links stay quick.
server::ServerSettings loopbackSettings(const QString &dataFolder);

// A DatabaseServer with its own event loop, stopped when the object goes.
class ServerThread : public QThread {
public:
    explicit ServerThread(server::ServerSettings settings);
    ~ServerThread() override;

    // Starts the thread and the server; false with the error text when the server would not start.
    bool startServer(QString *error = nullptr);
    void stopServer();

    quint16 port() const { return m_port; }
    quint16 discoveryPort() const { return m_discoveryPort; }
    QString entry() const { return m_entry; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int clientCount() const;

    // The server's log lines so far.
    QStringList log() const;
    bool logContains(const QString &text) const;

protected:
    void run() override;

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

} // namespace qvn::test
