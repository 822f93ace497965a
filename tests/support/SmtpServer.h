#pragma once
// A real SMTP server for the mail tests: aiosmtpd (Debian's python3-aiosmtpd) in a process of its own, listening
// on 127.0.0.1 on a port the system picks, with the options a test asks for (STARTTLS with a certificate made for
// the run, a login, refusals). It reports every connection, login and message it sees; it is stopped when the
// object goes, and stops by itself when the test program ends.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qvn::test {

// One MIME part of a message, decoded.
struct ReceivedPart {
    QString type;    // "text/plain", "application/pdf"
    QString charset; // lower case; empty without
    QString filename;
    QString encoding; // the Content-Transfer-Encoding as sent
    QString disposition;
    QByteArray data;
};

// One message the server was sent (taken, or refused with the data refusal).
struct ReceivedMail {
    QString from;
    QStringList to;
    bool tls = false;
    QString login;              // the login of the session; empty without
    QList<QStringList> headers; // name and value, in order
    QString subject;            // decoded
    QStringList defects;        // what Python's email parser found wrong in the message and its headers
    QList<ReceivedPart> parts;  // the leaves of the MIME tree, in order
    QByteArray raw;             // the message as it arrived
    QStringList headerValues(const QString &name) const;
};

// The first leaf of that content type ("text/plain", "application/pdf"); nullptr when there is none.
const ReceivedPart *partOfType(const ReceivedMail &mail, const QString &type);

// One login attempt.
struct ReceivedLogin {
    QString mechanism;
    QString login;
    QString password;
    bool tls = false;
};

class SmtpServer {
public:
    struct Options {
        bool startTls = false; // offers STARTTLS, and requires it before mail and login
        QString login;         // with a login: offers AUTH and accepts this login and password only
        QString password;
        QString refuseData;           // the answer to every message's data, such as "552 ..."
        QStringList refuseRecipients; // answered "552" when named as a recipient
    };

    SmtpServer();
    explicit SmtpServer(const Options &options);

    // A server that takes this login and password only.
    static Options withLogin(const QString &login, const QString &password);
    ~SmtpServer();
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    // Makes the certificate when asked, starts the server and reads its port; false with why() when it did not
    // come up.
    bool start(int timeoutMs = 20000);
    void stop();

    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    // The PEM file of the certificate (for 127.0.0.1 and localhost) the server shows for STARTTLS.
    QString certificateFile() const;
    QString why() const { return m_why; }

    // Waits (at most timeoutMs) until at least count messages have come, and returns all that came.
    QList<ReceivedMail> messages(int count = 0, int timeoutMs = 10000);
    // The messages refused with the data refusal, after waiting for count of them.
    QList<ReceivedMail> refused(int count = 0, int timeoutMs = 10000);
    QList<ReceivedLogin> logins();
    int connections();

    // A port on 127.0.0.1 on which nothing listens (picked by the system, then closed).
    static quint16 closedPort();

private:
    void readEvents(int waitMs);

    Options m_options;
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_why;
    quint16 m_port = 0;
    QByteArray m_pending;
    QList<ReceivedMail> m_messages;
    QList<ReceivedMail> m_refused;
    QList<ReceivedLogin> m_logins;
    int m_connections = 0;
};

} // namespace qvn::test
