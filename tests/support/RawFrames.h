#pragma once
// A client that speaks the server's frames by hand, for tests of what the server does with requests that the
// program's own client would never send.

#include "platform/proto/Keys.h"
#include "platform/proto/Protocol.h"
#include "platform/proto/SecureStream.h"
#include "platform/proto/Wire.h"

#include <QByteArray>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace qvn::test {

// One request frame; body writes its fields.
QByteArray rawFrame(quint32 id, proto::Op op, const std::function<void(proto::Writer &)> &body = {});

// The greeting that opens a connection, with the public key of the workstation's key pair for it (a fresh one
// when none is given).
QByteArray helloFrame(const QString &alias = proto::DefaultAlias, quint16 version = proto::ProtocolVersion,
                      const QByteArray &clientKey = {});

struct RawReply {
    quint32 id = 0;
    proto::Status status = proto::Status::Ok;
    QByteArray body;
};

// Reads one frame (blocking, at most timeoutMs); std::nullopt when none came. buffer keeps what was read
// beyond it for the next call.
std::optional<RawReply> readRawFrame(QTcpSocket &s, QByteArray &buffer, int timeoutMs = 5000);

// Waits (at most timeoutMs) until the server has closed the connection.
bool waitForClose(QTcpSocket &s, int timeoutMs = 5000);

// A login with a password (or kind LoginWithToken and a token as the secret), to go inside the stream.
QByteArray loginFrame(quint32 id, const QString &login, const QByteArray &secret,
                      quint8 kind = proto::LoginWithPassword, const QString &workstation = QStringLiteral("0"));

// A connection spoken by hand as the program speaks it: the greeting in clear, then every frame through the
// encrypted stream keyed from the greeting and its answer.
class RawLink {
public:
    explicit RawLink(QTcpSocket &s) : m_s(s), m_keys(proto::KeyPair::generate()) {}

    // Sends the greeting and reads its answer (at most timeoutMs), which keys the stream. False when the server
    // refused it.
    bool greet(const QString &alias = proto::DefaultAlias, int timeoutMs = 5000);
    // What the greeting and its answer said.
    const proto::Handshake &handshake() const { return m_handshake; }
    // Greets and logs in; the refusal (db::LoginRefusal) the server answered, -1 when it answered an error or
    // nothing within timeoutMs (for each of the two answers).
    int logIn(const QString &login, const QString &password, int timeoutMs = 5000);
    // The same with the token an earlier login was granted.
    int logInWithToken(const QString &login, const QByteArray &token, int timeoutMs = 5000);
    // The token the login of this link was granted; empty until one was.
    QByteArray token() const { return m_token; }

    // Frames sealed as the stream's next records (before the greeting: the bytes as they are).
    QByteArray sealed(const QByteArray &frames);
    void write(const QByteArray &frames);
    // Bytes as they are, sealed or not.
    void writeRaw(const QByteArray &bytes);
    // Reads one frame (opened from the stream once greeted), at most timeoutMs.
    std::optional<RawReply> read(int timeoutMs = 5000);

private:
    int logInWith(quint8 kind, const QString &login, const QByteArray &secret, int timeoutMs);

    QTcpSocket &m_s;
    proto::KeyPair m_keys;
    proto::SecureStream m_stream;
    proto::Handshake m_handshake;
    QByteArray m_wire;
    QByteArray m_plain;
    QByteArray m_token;
};

} // namespace qvn::test
