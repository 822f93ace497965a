#pragma once
// Sending mail through an SMTP server with libcurl. A run connects once, sends its messages one after the other
// over that one connection, and disconnects; each step blocks until the server has answered.
//
// What must not be missed: connect() is the whole way in (the TCP connection, TLS and the login), so its failure
// is the connection failure, whatever went wrong; send() fails when the server did not accept the message, and a
// message it refused is never reported as sent. TLS is used whenever the server offers STARTTLS (or on port 465
// from the first byte), and a password never travels over an unencrypted link except to a loopback server.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qvn::mail {

// Where and how to connect.
struct SmtpAccount {
    QString host;
    QString port;              // as typed; a text that is not a port number fails the connection
    bool authenticate = false; // AUTH LOGIN with userName and password; neither is used otherwise
    QString userName;
    QString password;
};

// One message: a UTF-8 text body and PDF files attached as "application/pdf" in base64, each under its file's
// base name.
struct Message {
    QString from;
    QStringList recipients;
    QString subject;
    QString body;
    QStringList pdfFiles;
};

class SmtpClient {
public:
    SmtpClient();
    ~SmtpClient(); // disconnects
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    // Connects, secures the link when the server offers it and logs in when asked; a connection held from
    // before is closed first. False: the connection failure (error() says why), and nothing is held.
    bool connect(const SmtpAccount &account);
    // Sends one message over the connection. False: the send failure; the message was not accepted whole.
    bool send(const Message &message);
    // Says goodbye to the server and closes the connection; nothing happens when none is held.
    void disconnect();
    bool connected() const;

    // Why the last connect() or send() failed, in libcurl's words; empty after a success.
    QString error() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The port a text names: decimal digits only, 1 to 65535.
std::optional<int> portNumber(const QString &text);

// Whether a host name or address is this machine's loopback ("localhost", 127.0.0.0/8, ::1).
bool isLoopbackHost(const QString &host);

// How a connection is secured: implicit TLS from the first byte (port 465), or STARTTLS, which is either used when
// offered or required (a password going to a host that is not loopback).
struct TlsPlan {
    bool implicitTls = false;
    bool requireTls = false;
    friend bool operator==(const TlsPlan &, const TlsPlan &) = default;
};
TlsPlan tlsPlan(const QString &host, int port, bool authenticate);

// An address as the envelope and the headers may carry it: not empty, and without blanks, control characters or
// angle brackets (any of which could end a command or a header line early).
bool isMailboxAddress(const QString &address);

// A Message-ID for a message from this sender: a unique left part at the domain of the address ("localhost"
// when the address has none usable), angle brackets included.
QByteArray messageId(const QString &from);

// A header's text on one line: every control character (CR and LF among them) becomes a blank.
QString oneLineHeaderText(const QString &text);

// A header's text as it goes out: printable ASCII as it is, anything else as RFC 2047 encoded words of UTF-8.
QByteArray encodedHeaderText(const QString &text);

namespace testing {
// A PEM file of certificates to trust instead of the system's (the tests' own certificate). Empty to clear.
void setTrustedCertificates(const QString &pemFile);
// Off: a loopback server is treated as any other, so that tests on 127.0.0.1 see the rule for a password to a
// server elsewhere. On by default.
void setLoopbackExempt(bool exempt);
} // namespace testing

} // namespace qvn::mail
