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

} // namespace qvn::test
