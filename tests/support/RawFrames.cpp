#include "support/RawFrames.h"

#include "platform/proto/Sealing.h"

#include <QElapsedTimer>

namespace qvn::test {

QByteArray rawFrame(quint32 id, proto::Op op, const std::function<void(proto::Writer &)> &body)
{
    QByteArray out;
    proto::Writer w(out);
    w.beginFrame(id, quint8(op), 0);
    if (body)
        body(w);
    w.endFrame();
    return out;
}

QByteArray helloFrame(const QString &alias, quint16 version)
{
    return rawFrame(1, proto::Op::Hello, [&](proto::Writer &w) {
        w.u32(proto::HelloMagic);
        w.u16(version);
        w.str(alias);
    });
}

std::optional<RawReply> readRawFrame(QTcpSocket &s, QByteArray &buffer, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (buffer.size() >= 4) {
            const quint32 n = proto::announcedLength(buffer, 0);
            if (buffer.size() >= qsizetype(4 + n)) {
                proto::Reader r(buffer.constData() + 4, n);
                const proto::FrameHeader h = proto::readHeader(r);
                RawReply reply{h.id, proto::Status(h.code), QByteArray(buffer.constData() + 10, n - 6)};
                buffer.remove(0, 4 + n);
                return reply;
            }
        }
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return std::nullopt;
        if (!s.waitForReadyRead(int(left)) && s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            return std::nullopt;
        buffer.append(s.readAll());
    }
}

bool waitForClose(QTcpSocket &s, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState) {
        if (t.elapsed() > timeoutMs)
            return false;
        s.waitForReadyRead(50);
        s.readAll();
    }
    return true;
}

RawGreeting readGreeting(const RawReply &reply)
{
    proto::Reader r(reply.body);
    r.u16();
    r.str();
    r.strs();
    RawGreeting g;
    g.publicKey = r.bytes().toByteArray();
    g.challenge = r.bytes().toByteArray();
    return g;
}

QByteArray loginFrame(quint32 id, const RawGreeting &greeting, const QString &login, const QByteArray &secret,
                      quint8 kind, const QString &workstation)
{
    QByteArray plain = greeting.challenge;
    proto::Writer w(plain);
    w.u8(kind);
    w.str(login);
    w.bytes(secret);
    w.str(workstation);
    const QByteArray sealed = proto::seal(plain, greeting.publicKey);
    return rawFrame(id, proto::Op::Login, [&](proto::Writer &f) { f.bytes(sealed); });
}

int rawLogIn(QTcpSocket &s, QByteArray &buffer, const QString &login, const QString &password)
{
    s.write(helloFrame());
    const std::optional<RawReply> hello = readRawFrame(s, buffer);
    if (!hello || hello->status != proto::Status::Ok)
        return -1;
    s.write(loginFrame(2, readGreeting(*hello), login, password.toUtf8()));
    const std::optional<RawReply> reply = readRawFrame(s, buffer);
    if (!reply || reply->status != proto::Status::Ok || reply->body.isEmpty())
        return -1;
    return quint8(reply->body.at(0));
}

} // namespace qvn::test
