#pragma once
// The qvnserver program as workstations meet it: a real process serving a data folder on 127.0.0.1 with ports
// the system picks, read from its first line of output. It is stopped when the object goes.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace qvn::test {

class ServerProcess {
public:
    // The server named "testsrv", TCP and discovery on 127.0.0.1, no single-user socket; extraArguments come
    // after these and may override them.
    explicit ServerProcess(const QString &dataFolder, const QStringList &extraArguments = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // The qvnserver program of this build.
    static QString program();

    // Starts the server and reads its start line; false (with why()) when it did not come up in time.
    bool start(int timeoutMs = 20000);
    // Starts the process without waiting for it, for a test that expects the server to refuse.
    void launch();
    // Reads the start line of a launched server; false (with why()) when it ended or said nothing in time.
    bool waitStarted(int timeoutMs = 20000);
    // SIGTERM, then a kill when it has not ended within 10 s; true when it has ended.
    bool stop();
    // Waits for the server to end by itself: its exit code, -1 when it did not end in time, -2 when it crashed.
    int waitExit(int timeoutMs = 15000);

    // A number of the server process's /proc status ("VmRSS", "VmHWM", "VmSize" in kB; "Threads"); -1 when it
    // cannot be read.
    qint64 status(const char *field) const;

    // Why the start failed: what the server said, or why it could not be run.
    QString why() const { return m_why; }
    // All the server wrote to its error output so far.
    QString errorText();
    // Waits (at most timeoutMs) until the error output holds text.
    bool stderrContains(const QString &text, int timeoutMs = 5000);

    QProcess &process() { return m_process; }
    QString dataFolder() const { return m_data; }
    QString line() const { return m_line; }   // the start line
    QString entry() const { return m_entry; } // "testsrv@127.0.0.1:<port>"
    quint16 port() const { return m_port; }
    quint16 discoveryPort() const { return m_discoveryPort; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QString m_data;
    QStringList m_extra;
    QProcess m_process;
    QString m_why;
    QString m_line;
    QString m_entry;
    QTemporaryFile m_errorFile; // what the server writes to its error output
    quint16 m_port = 0;
    quint16 m_discoveryPort = 0;
};

} // namespace qvn::test
