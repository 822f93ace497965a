#include "support/RawFrames.h"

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
        w.str(QString());
        w.u32(0);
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

} // namespace qvn::test
