/*
 * Sends mail over SMTP through libcurl. SmtpClient keeps one easy handle in its State: connect()
 * checks port and host, picks the TLS plan, sets the connection options and runs a NOOP so that
 * greeting, STARTTLS and login happen at once. send() then checks the addresses, reads every PDF,
 * builds the recipient list, headers and MIME tree in a MessageParts and performs the transfer on
 * the same handle. The free helpers check ports, loopback hosts and addresses and build the
 * Message-ID and encoded header values; the testing setters change the certificate file and the
 * loopback exemption.
 */
#include "platform/mail/Smtp.h"

#include "platform/mail/CurlLibrary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <arpa/inet.h>

namespace qvn::mail {

namespace {

QString &trustedCertificates()
{
    // The PEM file given to libcurl as trusted certificates; while empty, libcurl's own setting is
    // left in place.
    static QString file;
    return file;
}

bool &loopbackExempt()
{
    // Whether loopback hosts are spared required STARTTLS; on unless a test turns it off.
    static bool exempt = true;
    return exempt;
}

// libcurl once a connection has loaded it.
const CurlLibrary &libcurl()
{
    // Callers reach this only after connect() has got the table from Curl().
    return *Curl();
}

size_t discardOutput(char *, size_t size, size_t count, void *)
{
    // Server output is thrown away; returning the full size tells libcurl all of it was taken.
    return size * count;
}

// The name the client greets the server with; servers may refuse a greeting that is not a host name.
QString greetingName()
{
    // Accepts names that begin with a letter or digit and hold only letters, digits, dots and
    // hyphens, 253 characters at most; any other host name is replaced by "localhost".
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    const QString name = QSysInfo::machineHostName();
    return hostName.match(name).hasMatch() ? name : QStringLiteral("localhost");
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    // C0 controls, DEL, C1 controls and the Unicode line and paragraph separators all count.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// Frees libcurl's lists and MIME tree of one message, after the handle has let go of them.
struct MessageParts {
    CURL *curl = nullptr;
    curl_slist *recipients = nullptr;
    curl_slist *headers = nullptr;
    curl_mime *mime = nullptr;
    ~MessageParts()
    {
        // The handle's options pointing at these lists are cleared first, so the handle, which
        // lives on for further messages, holds no pointers to freed memory.
        if (curl) {
            libcurl().easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
            libcurl().easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
            libcurl().easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
        }
        libcurl().mime_free(mime);
        libcurl().slist_free_all(headers);
        libcurl().slist_free_all(recipients);
    }
};

QByteArray withCrLf(const QString &text)
{
    QString t = text;
    // Example: "a\rb\r\nc\nd" becomes "a\nb\nc\nd" and then "a\r\nb\r\nc\r\nd"; normalizing first
    // keeps an existing CR LF from doubling.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

} // namespace

struct SmtpClient::State {
    CURL *curl = nullptr;
    bool connected = false;
    QString error;
    // libcurl writes its detailed message here; it is cleared before each transfer so an old
    // message is not reported for a new failure.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    void close()
    {
        if (curl)
            libcurl().easy_cleanup(curl); // says QUIT on a connection still held
        curl = nullptr;
        connected = false;
    }

    // The failure's text: libcurl's detail when it gave one, else the code's meaning.
    void fail(CURLcode code)
    {
        error = errorBuffer[0] ? QString::fromLocal8Bit(errorBuffer)
                               : QString::fromLatin1(libcurl().easy_strerror(code));
        long reply = 0;
        // The server's last reply code is added when libcurl has one, e.g. " (the server answered
        // 535)".
        if (curl && libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply > 0)
            error += QStringLiteral(" (the server answered %1)").arg(reply);
    }
};

SmtpClient::SmtpClient() : d(std::make_unique<State>()) {}

SmtpClient::~SmtpClient()
{
    d->close();
}

bool SmtpClient::connected() const
{
    return d->connected;
}

QString SmtpClient::error() const
{
    return d->error;
}

void SmtpClient::disconnect()
{
    d->close();
}

bool SmtpClient::connect(const SmtpAccount &account)
{
    // Any earlier connection is closed and the old error dropped before the new settings are
    // checked.
    d->close();
    d->error.clear();
    const QString host = account.host.trimmed();
    const std::optional<int> port = portNumber(account.port.trimmed());
    if (!port) {
        d->error = QStringLiteral("\"%1\" is not a port number.").arg(account.port);
        return false;
    }
    const TlsPlan plan = tlsPlan(host, *port, account.authenticate);
    QUrl url;
    // Port 465 uses TLS from the first byte (smtps); other ports start plain and may upgrade with
    // STARTTLS. The URL path carries the greeting name, which libcurl sends in EHLO.
    url.setScheme(plan.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(*port);
    url.setPath(QLatin1Char('/') + greetingName());
    // setHost in strict mode leaves the URL invalid for a host it rejects, so empty and malformed
    // hosts both end here.
    if (host.isEmpty() || !url.isValid()) {
        d->error = QStringLiteral("\"%1\" is not a server name or address.").arg(host);
        return false;
    }

    if (!Curl(&d->error))
        return false;
    d->curl = libcurl().easy_init();
    if (!d->curl) {
        d->error = QStringLiteral("libcurl could not start.");
        return false;
    }
    CURL *c = d->curl;
    d->errorBuffer[0] = '\0';
    libcurl().easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorBuffer);
    libcurl().easy_setopt(c, CURLOPT_URL, url.toEncoded().constData());
    libcurl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    libcurl().easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 120L);
    // CURLUSESSL_ALL fails the connection when TLS cannot be set up; CURLUSESSL_TRY goes on
    // unencrypted when the server offers no STARTTLS.
    libcurl().easy_setopt(c, CURLOPT_USE_SSL, long(plan.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!trustedCertificates().isEmpty())
        libcurl().easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(trustedCertificates()).constData());
    if (account.authenticate) {
        libcurl().easy_setopt(c, CURLOPT_USERNAME, account.userName.toUtf8().constData());
        libcurl().easy_setopt(c, CURLOPT_PASSWORD, account.password.toUtf8().constData());
        // Limits the login to the LOGIN mechanism.
        libcurl().easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    libcurl().easy_setopt(c, CURLOPT_WRITEFUNCTION, discardOutput);
    // Greeting, STARTTLS and login happen on the way to the first command; NOOP changes nothing on the server, and
    // the connection stays open for the messages.
    libcurl().easy_setopt(c, CURLOPT_NOBODY, 1L);
    libcurl().easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    const CURLcode rc = libcurl().easy_perform(c);
    // The request is set back to a normal mail transfer, so send() does not repeat the NOOP.
    libcurl().easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    libcurl().easy_setopt(c, CURLOPT_NOBODY, 0L);
    if (rc != CURLE_OK) {
        d->fail(rc);
        // A failed connect leaves no handle behind and connected stays false.
        d->close();
        return false;
    }
    d->connected = true;
    return true;
}

bool SmtpClient::send(const Message &message)
{
    d->error.clear();
    if (!d->connected) {
        d->error = QStringLiteral("Not connected to a mail server.");
        return false;
    }
    if (!isMailboxAddress(message.from)) {
        d->error = QStringLiteral("\"%1\" is not a usable sender address.").arg(oneLineHeaderText(message.from));
        return false;
    }
    if (message.recipients.isEmpty()) {
        d->error = QStringLiteral("The message has no recipient.");
        return false;
    }
    for (const QString &r : message.recipients) {
        if (!isMailboxAddress(r)) {
            d->error = QStringLiteral("\"%1\" is not a usable recipient address.").arg(oneLineHeaderText(r));
            return false;
        }
    }
    // Every attachment is read before anything goes out, so a missing file never leaves half a message.
    QList<QByteArray> pdfs;
    // Attachments are read whole into memory, one QByteArray per file, in the order of pdfFiles.
    for (const QString &path : message.pdfFiles) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            d->error = QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString());
            return false;
        }
        pdfs << f.readAll();
    }

    CURL *c = d->curl;
    MessageParts parts;
    parts.curl = c;
    // Each recipient becomes one RCPT TO entry.
    for (const QString &r : message.recipients)
        parts.recipients = libcurl().slist_append(parts.recipients, r.toUtf8().constData());
    // With CURLOPT_MIMEPOST libcurl sends this list as the message's own header lines; the subject
    // goes through encodedHeaderText, while From and To are the checked addresses.
    const QList<QByteArray> headers = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "Message-ID: " + messageId(message.from),
        "From: " + message.from.toUtf8(),
        "To: " + message.recipients.join(QLatin1String(", ")).toUtf8(),
        "Subject: " + encodedHeaderText(message.subject),
    };
    for (const QByteArray &h : headers)
        parts.headers = libcurl().slist_append(parts.headers, h.constData());

    // One multipart message: a UTF-8 text part sent quoted-printable, then one base64 part per
    // PDF, named after its file with control characters turned into spaces.
    parts.mime = libcurl().mime_init(c);
    curl_mimepart *text = libcurl().mime_addpart(parts.mime);
    const QByteArray body = withCrLf(message.body);
    libcurl().mime_data(text, body.constData(), size_t(body.size()));
    libcurl().mime_type(text, "text/plain; charset=UTF-8");
    libcurl().mime_encoder(text, "quoted-printable");
    for (qsizetype i = 0; i < pdfs.size(); ++i) {
        curl_mimepart *pdf = libcurl().mime_addpart(parts.mime);
        libcurl().mime_data(pdf, pdfs[i].constData(), size_t(pdfs[i].size()));
        libcurl().mime_filename(pdf, oneLineHeaderText(QFileInfo(message.pdfFiles[i]).fileName()).toUtf8().constData());
        libcurl().mime_type(pdf, "application/pdf");
        libcurl().mime_encoder(pdf, "base64");
    }

    d->errorBuffer[0] = '\0';
    const QByteArray from = message.from.toUtf8();
    libcurl().easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    libcurl().easy_setopt(c, CURLOPT_MAIL_RCPT, parts.recipients);
    libcurl().easy_setopt(c, CURLOPT_HTTPHEADER, parts.headers);
    libcurl().easy_setopt(c, CURLOPT_MIMEPOST, parts.mime);
    const CURLcode rc = libcurl().easy_perform(c);
    // A failed send leaves the client marked connected; the MessageParts destructor still detaches
    // and frees this message's lists.
    if (rc != CURLE_OK) {
        d->fail(rc);
        return false;
    }
    return true;
}

std::optional<int> portNumber(const QString &text)
{
    // Only one to five ASCII digits pass, so signs, spaces and "0x" are refused; then "0" and
    // "65536" fail the range, and "25" gives 25.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isLoopbackHost(const QString &host)
{
    QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost"))
        return true;
    // "[::1]" loses its brackets and is parsed as "::1".
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    // An address in its standard written form only: 127.0.0.0/8, ::1, or 127.0.0.0/8 written as IPv6.
    const QByteArray text = h.toLatin1();
    in_addr v4;
    // inet_pton accepts only the full dotted-quad form, so "127.1" is not loopback; the top byte
    // of the host-order address must be 127.
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    // An IPv4-mapped address (::ffff:a.b.c.d) keeps its IPv4 bytes in bytes 12 to 15, so byte 12
    // is the first octet.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

TlsPlan tlsPlan(const QString &host, int port, bool authenticate)
{
    TlsPlan plan;
    plan.implicitTls = port == 465;
    plan.requireTls = !plan.implicitTls && authenticate && !(loopbackExempt() && isLoopbackHost(host));
    return plan;
}

bool isMailboxAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    // Only these characters are refused and no "@" is needed: the check rejects what would split a
    // line or an address list, not every malformed address.
    for (QChar c : address) {
        if (isControl(c) || c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(',') ||
            c == QLatin1Char(';'))
            return false;
    }
    return true;
}

QByteArray messageId(const QString &from)
{
    // Receiving servers refuse or mark as spam a message without one, and use its domain to tell senders apart.
    static const QRegularExpression domainName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    const qsizetype at = from.lastIndexOf(QLatin1Char('@'));
    QString domain = at >= 0 ? from.mid(at + 1) : QString();
    if (!domainName.match(domain).hasMatch())
        domain = QStringLiteral("localhost");
    const QByteArray unique = QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '.' +
                              QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    return '<' + unique + '@' + domain.toLatin1() + '>';
}

QString oneLineHeaderText(const QString &text)
{
    QString t = text;
    for (QChar &c : t) {
        if (isControl(c))
            c = QLatin1Char(' ');
    }
    return t;
}

QByteArray encodedHeaderText(const QString &text)
{
    const QString line = oneLineHeaderText(text);
    bool plain = true;
    for (QChar c : line)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    // Printable ASCII goes out unchanged; anything else turns the whole value into encoded words.
    if (plain)
        return line.toLatin1();
    // Each encoded word holds whole characters and stays within the 75 characters RFC 2047 allows.
    constexpr qsizetype maxBytes = 45;
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        qsizetype n = 1;
        // A surrogate pair is taken as one character, so its four UTF-8 bytes never split across
        // two words.
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
            n = 2;
        const QByteArray bytes = line.mid(i, n).toUtf8();
        // When a character would push the chunk past 45 bytes, the chunk is written first and the
        // character starts the next word; words are joined by single spaces.
        if (chunk.size() + bytes.size() > maxBytes)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    return out;
}

namespace testing {
void setTrustedCertificates(const QString &pemFile)
{
    trustedCertificates() = pemFile;
}

void setLoopbackExempt(bool exempt)
{
    loopbackExempt() = exempt;
}
} // namespace testing

} // namespace qvn::mail
