/*
 * Runs the server program as a child process and learns the entry name, TCP port and discovery
 * port it bound from the first line it writes to standard output. start is launch followed by
 * waitStarted, and a test that expects a refusal may call launch alone and then waitExit or
 * waitStarted. Standard error goes to a temporary file, and errorText rereads that file whole on
 * each call, which is what stderrContains polls. The destructor stops the process, and status
 * reads Linux /proc fields by the child's process id.
 */
#include "support/ServerProcess.h"

#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace qvn::test {

ServerProcess::ServerProcess(const QString &dataFolder, const QStringList &extraArguments)
    : m_data(dataFolder), m_extra(extraArguments)
{
}

ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::program()
{
    return QStringLiteral(QVN_QVNSERVER);
}

bool ServerProcess::start(int timeoutMs)
{
    launch();
    return waitStarted(timeoutMs);
}

void ServerProcess::launch()
{
    // Port 0 for both TCP and discovery lets the system pick free ports, so tests running side by
    // side do not collide; the real numbers come back in the start line. m_extra is appended last.
    QStringList args{m_data,
                     QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1"),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--discovery-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--single-user"),
                     QStringLiteral("off"),
                     QStringLiteral("--name"),
                     QStringLiteral("testsrv")};
    args += m_extra;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Into a file, not a pipe: a caller busy with its own work for minutes reads nothing meanwhile, and a server
    // that logs more than a pipe holds would wait on its log.
    m_errorFile.open();
    m_process.setStandardErrorFile(m_errorFile.fileName());
    m_process.start(program(), args);
}

bool ServerProcess::waitStarted(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Waits in 200 ms steps until a whole line is buffered; a process that has ended or a passed
    // deadline stops the loop with a reason.
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            // A program that could not be run explains itself in errorString; otherwise what the
            // server wrote to stderr explains its exit or silence, and an empty stderr falls back
            // to the timeout text.
            m_why = m_process.error() == QProcess::FailedToStart ? m_process.errorString() : errorText();
            if (m_why.isEmpty())
                m_why = QStringLiteral("no start line within %1 ms").arg(timeoutMs);
            return false;
        }
        m_process.waitForReadyRead(200);
    }
    m_line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    // "Server <name>@<address>:<port> on TCP port <port>, discovery port <port>|off, alias NWSTK"
    static const QRegularExpression re(
        QStringLiteral("^Server (\\S+) on TCP port (\\d+), discovery port (\\d+|off), alias NWSTK$"));
    const QRegularExpressionMatch m = re.match(m_line);
    if (m.hasMatch()) {
        m_entry = m.captured(1);
        m_port = quint16(m.captured(2).toUInt());
        m_discoveryPort = quint16(m.captured(3).toUInt());
    }
    // A line that does not match leaves m_port as it was (zero on a first start), so the start
    // line and stderr become the reason.
    if (m_port == 0) {
        m_why = m_line + QLatin1Char('\n') + errorText();
        return false;
    }
    return true;
}

bool ServerProcess::stop()
{
    // An object that was never started, or whose server already ended, counts as stopped at once.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    return m_process.state() == QProcess::NotRunning;
}

int ServerProcess::waitExit(int timeoutMs)
{
    if (!m_process.waitForFinished(timeoutMs))
        return -1;
    // For example, a server that refuses and exits with code 2 gives 2, and one killed by a signal
    // gives -2 whatever its code.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
}

qint64 ServerProcess::status(const char *field) const
{
    QFile f(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A field line reads like "VmRSS:   12345 kB": the text after the colon is trimmed and its
    // first space-separated token parsed, giving 12345. The colon in the prefix keeps a field from
    // matching a longer name that starts with it.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString ServerProcess::errorText()
{
    QFile f(m_errorFile.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

bool ServerProcess::stderrContains(const QString &text, int timeoutMs)
{
    return waitFor([&] { return errorText().contains(text); }, timeoutMs);
}

} // namespace qvn::test
