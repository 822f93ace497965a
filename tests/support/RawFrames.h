#pragma once
// A client that speaks the server's frames by hand, for tests of what the server does with requests that the
// program's own client would never send.

#include "platform/proto/Protocol.h"
#include "platform/proto/Wire.h"

#include <QByteArray>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace qvn::test {

// One request frame; body writes its fields.
QByteArray rawFrame(quint32 id, proto::Op op, const std::function<void(proto::Writer &)> &body = {});

// The greeting that opens a connection.
QByteArray helloFrame(const QString &alias = proto::DefaultAlias, quint16 version = proto::ProtocolVersion);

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

// What a greeting's answer brings for the login.
struct RawGreeting {
    QByteArray publicKey;
    QByteArray challenge;
};
RawGreeting readGreeting(const RawReply &reply);

// A login with a password (or kind LoginWithToken and a token as the secret), sealed as the program seals it.
QByteArray loginFrame(quint32 id, const RawGreeting &greeting, const QString &login, const QByteArray &secret,
                      quint8 kind = proto::LoginWithPassword, const QString &workstation = QStringLiteral("0"));

// Greets and logs in on a fresh connection (buffer keeps what was read beyond the login's answer); the refusal
// (db::LoginRefusal) the server answered, -1 when it answered an error or nothing.
int rawLogIn(QTcpSocket &s, QByteArray &buffer, const QString &login, const QString &password);

} // namespace qvn::test
