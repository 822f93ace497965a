#pragma once
// A company database in a temporary folder, served by a real qvnserver process on 127.0.0.1 with ports the
// system picks, and direct access to its tables before the server starts and through the server afterwards.

#include "platform/db/CompanyDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Table.h"
#include "platform/remote/RemoteEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace loginfixture {

inline constexpr char kAdminPassword[] = "Sesame-42";

// Runs the qvnserver program on a data folder; stops it (SIGTERM, then kill) when destroyed.
class ServerProcess
{
public:
    explicit ServerProcess(const QString &dataFolder) : m_data(dataFolder) {}
    ~ServerProcess() { stop(); }

    // Starts the server and reads its first line; false (with why()) when it did not come up in 20 s.
    bool start()
    {
        m_process.setProgram(QStringLiteral(QVN_QVNSERVER));
        m_process.setArguments({m_data, "--port", "0", "--discovery-port", "0", "--listen", "127.0.0.1",
                                "--single-user", "off", "--name", "TESTSRV"});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(20000)) {
            m_why = m_process.errorString();
            return false;
        }
        QDeadlineTimer deadline(20000);
        QByteArray out;
        while (!out.contains('\n') && !deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            out += m_process.readAllStandardOutput();
        }
        // "Server <name>@<address>[:<port>] on TCP port <port>, discovery port <port>, alias NWSTK"
        static const QRegularExpression line(
            QStringLiteral("^Server (\\S+) on TCP port (\\d+), discovery port (\\d+), alias NWSTK"));
        const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(out));
        if (!m.hasMatch()) {
            m_why = QString::fromLocal8Bit(out + m_process.readAllStandardError());
            stop();
            return false;
        }
        m_entry = m.captured(1);
        m_port = quint16(m.captured(2).toUInt());
        m_discoveryPort = quint16(m.captured(3).toUInt());
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString why() const { return m_why; }
    QString entry() const { return m_entry; }     // "TESTSRV@127.0.0.1:<port>"
    quint16 port() const { return m_port; }
    quint16 discoveryPort() const { return m_discoveryPort; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QString m_data;
    QProcess m_process;
    QString m_why;
    QString m_entry;
    quint16 m_port = 0;
    quint16 m_discoveryPort = 0;
};

// Makes a new company database in <folder>/data with the test's ADMIN password.
inline QString makeCompany(const QString &startFolder)
{
    qvn::db::setPasswordHashMinimumCost(true);
    const QString data = startFolder + QStringLiteral("/data");
    qvn::db::CompanyInitOptions options;
    options.companyName = QStringLiteral("Test Company");
    options.adminPassword = QString::fromLatin1(kAdminPassword);
    qvn::db::createCompanyDatabase(data, options);
    return data;
}

// Changes a table of the data folder in process, before the server holds it.
inline void editTable(const QString &dataFolder, const QString &table,
                      const std::function<void(qvn::db::Table &)> &change)
{
    qvn::db::LocalEngine engine(dataFolder);
    qvn::db::Database db(&engine);
    qvn::db::Table t(&db, table);
    t.open();
    t.first();
    change(t);
    t.close();
    db.close();
}

// Sets fields of the first record of a table (Global) or of the ADMIN row (pwords).
inline void setFields(const QString &dataFolder, const QString &table, const QList<QPair<QString, QString>> &fields)
{
    editTable(dataFolder, table, [&](qvn::db::Table &t) {
        if (table.compare(QLatin1String("pwords"), Qt::CaseInsensitive) == 0) {
            t.setIndexName(QStringLiteral("plog"));
            t.setKey();
            t.fieldByName(QStringLiteral("plogin")).setAsString(QStringLiteral("ADMIN"));
            if (!t.gotoKey())
                qFatal("no ADMIN row");
        }
        t.edit();
        for (const auto &f : fields)
            t.fieldByName(f.first).setAsString(f.second);
        t.post();
    });
}

// Reads fields of the ADMIN row (pwords) or the first record (Global) through the running server.
inline QStringList readFields(const ServerProcess &server, const QString &table, const QStringList &fields)
{
    auto engine = qvn::remote::RemoteEngine::forServer(server.entry());
    qvn::db::Database db(engine.get());
    qvn::db::Table t(&db, table);
    t.open();
    t.first();
    if (table.compare(QLatin1String("pwords"), Qt::CaseInsensitive) == 0) {
        t.setIndexName(QStringLiteral("plog"));
        t.setKey();
        t.fieldByName(QStringLiteral("plogin")).setAsString(QStringLiteral("ADMIN"));
        if (!t.gotoKey())
            return {};
    }
    QStringList values;
    for (const QString &f : fields)
        values << t.fieldByName(f).asString();
    t.close();
    db.close();
    return values;
}

} // namespace loginfixture
