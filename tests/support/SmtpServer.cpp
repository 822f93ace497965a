/*
 * Drives an SMTP server script run by the system Python, which reports what it sees as one JSON
 * object per line on its standard output. start builds the command line from the options, first
 * making a self-signed certificate when STARTTLS is asked for, then reads events until a
 * "listening" event gives the port. Every accessor calls readEvents first, which folds new lines
 * into counters and lists, so results only advance when one of them is called. The process is
 * terminated when the object goes.
 */
#include "support/SmtpServer.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace qvn::test {

namespace {

// The Debian package installs aiosmtpd for the system's own Python, which a PATH may hide behind another one.
QString python()
{
    return QStringLiteral(QVN_SYSTEM_PYTHON3);
}

QString script()
{
    return QStringLiteral(QVN_SMTP_SERVER_SCRIPT);
}

// Turns one "message" or "refused" event into a ReceivedMail, with missing keys leaving empty
// values. Headers arrive as two-element arrays of name and value, and part data and the raw
// message arrive as base64 text.
ReceivedMail mailFrom(const QJsonObject &o)
{
    ReceivedMail m;
    m.from = o.value(QLatin1String("from")).toString();
    for (const QJsonValue &v : o.value(QLatin1String("to")).toArray())
        m.to << v.toString();
    m.tls = o.value(QLatin1String("tls")).toBool();
    m.login = o.value(QLatin1String("login")).toString();
    for (const QJsonValue &h : o.value(QLatin1String("headers")).toArray())
        m.headers << QStringList{h.toArray().at(0).toString(), h.toArray().at(1).toString()};
    m.subject = o.value(QLatin1String("subject")).toString();
    for (const QJsonValue &d : o.value(QLatin1String("defects")).toArray())
        m.defects << d.toString();
    for (const QJsonValue &pv : o.value(QLatin1String("parts")).toArray()) {
        const QJsonObject p = pv.toObject();
        ReceivedPart part;
        part.type = p.value(QLatin1String("type")).toString();
        part.charset = p.value(QLatin1String("charset")).toString();
        part.filename = p.value(QLatin1String("filename")).toString();
        part.encoding = p.value(QLatin1String("encoding")).toString();
        part.disposition = p.value(QLatin1String("disposition")).toString();
        part.data = QByteArray::fromBase64(p.value(QLatin1String("data")).toString().toLatin1());
        m.parts << part;
    }
    m.raw = QByteArray::fromBase64(o.value(QLatin1String("raw")).toString().toLatin1());
    return m;
}

} // namespace

const ReceivedPart *partOfType(const ReceivedMail &mail, const QString &type)
{
    for (const ReceivedPart &p : mail.parts)
        if (p.type == type)
            return &p;
    return nullptr;
}

// Names compare without regard to case, so "subject" finds "Subject". Each repeat of a header adds
// its value in arrival order, and an absent header gives an empty list.
QStringList ReceivedMail::headerValues(const QString &name) const
{
    QStringList values;
    for (const QStringList &h : headers) {
        if (h.value(0).compare(name, Qt::CaseInsensitive) == 0)
            values << h.value(1);
    }
    return values;
}

SmtpServer::SmtpServer() : SmtpServer(Options()) {}

SmtpServer::SmtpServer(const Options &options) : m_options(options) {}

SmtpServer::Options SmtpServer::withLogin(const QString &login, const QString &password)
{
    Options o;
    o.login = login;
    o.password = password;
    return o;
}

SmtpServer::~SmtpServer()
{
    stop();
}

QString SmtpServer::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

bool SmtpServer::start(int timeoutMs)
{
    QStringList args{script()};
    if (m_options.startTls) {
        // Key and certificate go into the temporary directory, which lives as long as this object,
        // so the server can read them for its whole run. -nodes leaves the key unencrypted, so the
        // server needs no passphrase.
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificateFile()});
        // Waits up to 60 s; a timeout or a nonzero exit fails start with openssl's error output.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            m_why = QStringLiteral("openssl could not make the test certificate: ") +
                    QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
            return false;
        }
        args << QStringLiteral("--cert") << certificateFile() << QStringLiteral("--key") << key;
    }
    // The password is passed only along with --login, so a password set without a login is not
    // passed on.
    if (!m_options.login.isEmpty())
        args << QStringLiteral("--login") << m_options.login << QStringLiteral("--password") << m_options.password;
    if (!m_options.refuseData.isEmpty())
        args << QStringLiteral("--refuse-data") << m_options.refuseData;
    // Each refused recipient adds its own --refuse-rcpt pair.
    for (const QString &r : m_options.refuseRecipients)
        args << QStringLiteral("--refuse-rcpt") << r;

    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python(), args);
    const QDeadlineTimer deadline(timeoutMs);
    // m_port stays 0 until readEvents sees "listening"; an exit or the deadline fails start with
    // the process error and whatever it wrote to stderr.
    while (m_port == 0) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_why = m_process.errorString() + QLatin1Char(' ') +
                    QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        readEvents(200);
    }
    return true;
}

void SmtpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void SmtpServer::readEvents(int waitMs)
{
    // Blocks only when nothing is buffered and the process still runs; output from an ended
    // process is drained without waiting.
    if (m_process.state() != QProcess::NotRunning && m_process.bytesAvailable() == 0)
        m_process.waitForReadyRead(waitMs);
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // Only complete lines are parsed, and a partial trailing line stays in m_pending until the
    // rest arrives. A line that is not a JSON object parses to an empty object and matches no
    // event.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QJsonObject o = QJsonDocument::fromJson(m_pending.left(end)).object();
        m_pending.remove(0, end + 1);
        const QString event = o.value(QLatin1String("event")).toString();
        if (event == QLatin1String("listening")) {
            m_port = quint16(o.value(QLatin1String("port")).toInt());
        } else if (event == QLatin1String("connect")) {
            ++m_connections;
        } else if (event == QLatin1String("auth")) {
            m_logins << ReceivedLogin{
                o.value(QLatin1String("mechanism")).toString(), o.value(QLatin1String("login")).toString(),
                o.value(QLatin1String("password")).toString(), o.value(QLatin1String("tls")).toBool()};
        } else if (event == QLatin1String("message")) {
            m_messages << mailFrom(o);
        } else if (event == QLatin1String("refused")) {
            m_refused << mailFrom(o);
        }
    }
}

QList<ReceivedMail> SmtpServer::messages(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readEvents(0);
    // Returns as soon as count is reached, the deadline passes or the server ends; count 0 only
    // drains what has arrived. The list holds every message since start, not only new ones.
    while (m_messages.size() < count && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
        readEvents(100);
    return m_messages;
}

QList<ReceivedMail> SmtpServer::refused(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readEvents(0);
    while (m_refused.size() < count && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
        readEvents(100);
    return m_refused;
}

QList<ReceivedLogin> SmtpServer::logins()
{
    readEvents(0);
    return m_logins;
}

int SmtpServer::connections()
{
    readEvents(0);
    return m_connections;
}

// Listening on port 0 makes the system pick a free port; the probe is then closed, leaving that
// port with no listener.
quint16 SmtpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace qvn::test
