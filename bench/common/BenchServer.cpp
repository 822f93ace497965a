/*
 * Starts qvnserver as a child process on the loopback address with a port the system picks, blocks
 * until its first output line arrives and takes the port from that line; the destructor asks the
 * process to stop and kills it if it lingers.
 */
#include "common/BenchServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <stdexcept>

namespace qvn::bench {

BenchServer::BenchServer(const QString &program, const QString &folder)
{
    // Only stderr is forwarded to the bench's own, so stdout stays a pipe from which the start
    // line below can be read.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QStringLiteral("0"), QStringLiteral("--discovery-port"), QStringLiteral("off"),
                              QStringLiteral("--single-user"), QStringLiteral("off")});
    QElapsedTimer t;
    t.start();
    // Waits in steps of up to 100 ms until a whole line is there, giving up after 30 s or as soon
    // as the process has exited.
    while (!m_process.canReadLine()) {
        if (t.elapsed() > 30000 || m_process.state() == QProcess::NotRunning)
            throw std::runtime_error("qvnserver did not start");
        m_process.waitForReadyRead(100);
    }
    const QString line = QString::fromLocal8Bit(m_process.readLine());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("TCP port (\\d+)")).match(line);
    if (!m.hasMatch())
        throw std::runtime_error("qvnserver named no port");
    m_port = m.captured(1);
}

BenchServer::~BenchServer()
{
    // terminate sends SIGTERM on Unix; after 15 s without an exit the process is killed and then
    // waited for up to 5 s more.
    m_process.terminate();
    if (!m_process.waitForFinished(15000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace qvn::bench
