#pragma once

// The qvnserver process a bench measures against: on 127.0.0.1 with a port the system picks,
// no discovery, no single-user socket; stopped with SIGTERM when the object goes.

#include <QProcess>
#include <QString>

namespace qvn::bench {

class BenchServer {
public:
    // Starts the program on the data folder and reads its port from the start line; throws
    // std::runtime_error when it does not start.
    BenchServer(const QString &program, const QString &folder);
    ~BenchServer();

    QString endpoint() const { return QStringLiteral("127.0.0.1:") + m_port; }

private:
    QProcess m_process;
    QString m_port;
};

} // namespace qvn::bench
