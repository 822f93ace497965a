/*
 * Runs a DatabaseServer inside a QThread. startServer starts the thread and blocks on a semaphore
 * until run has either started the server or caught its exception. Port, entry and error are
 * written in run before the release, so the caller reads settled values after acquire. Log lines
 * arrive on the server thread under a mutex, and the server pointer is atomic so clientCount may
 * be called from the test thread.
 */
#include "support/ServerThread.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace qvn::test {

server::ServerSettings loopbackSettings(const QString &dataFolder)
{
    server::ServerSettings s;
    s.dataFolder = dataFolder;
    s.name = QStringLiteral("testsrv");
    s.listenAddress = QHostAddress(QHostAddress::LocalHost);
    s.port = 0;
    s.discoveryPort = 0;
    s.singleUser = false;
    s.pollIntervalMs = 50;
    return s;
}

ServerThread::ServerThread(server::ServerSettings settings) : m_settings(std::move(settings)) {}

ServerThread::~ServerThread()
{
    stopServer();
}

bool ServerThread::startServer(QString *error)
{
    start();
    m_ready.acquire();
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

void ServerThread::stopServer()
{
    if (isRunning()) {
        // quit ends exec in run, which clears the pointer before stopping the server, so
        // clientCount gives -1 from then on.
        quit();
        wait();
    }
}

int ServerThread::clientCount() const
{
    server::DatabaseServer *srv = m_server.load();
    return srv ? srv->clientCount() : -1;
}

QStringList ServerThread::log() const
{
    QMutexLocker lock(&m_logMutex);
    return m_log;
}

bool ServerThread::logContains(const QString &text) const
{
    for (const QString &l : log())
        if (l.contains(text))
            return true;
    return false;
}

void ServerThread::run()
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
    m_server.store(&srv);
    m_ready.release();
    exec();
    m_server.store(nullptr);
    srv.stop();
}

} // namespace qvn::test
