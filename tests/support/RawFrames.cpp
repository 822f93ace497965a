/*
 * Builds request frames field by field with proto::Writer and reads reply frames by their
 * four-byte length prefix, either straight from the socket or, in RawLink, after the SecureStream
 * has opened them. RawLink must greet first: the greeting goes out in clear, its answer carries
 * the server's keys, and startAsClient keys the stream from them. After that, write seals frames,
 * and read opens the received bytes into m_plain before splitting frames off. Bytes received
 * beyond one frame stay buffered for the next read.
 */
#include "support/RawFrames.h"

#include <QElapsedTimer>

namespace qvn::test {

QByteArray rawFrame(quint32 id, proto::Op op, const std::function<void(proto::Writer &)> &body)
{
    QByteArray out;
    proto::Writer w(out);
    w.beginFrame(id, quint8(op), 0);
    // body runs between beginFrame and endFrame, so its fields land inside this one frame.
    if (body)
        body(w);
    w.endFrame();
    return out;
}

QByteArray helloFrame(const QString &alias, quint16 version, const QByteArray &clientKey)
{
    return rawFrame(1, proto::Op::Hello, [&](proto::Writer &w) {
        w.u32(proto::HelloMagic);
        w.u16(version);
        w.str(alias);
        // An empty clientKey makes a fresh key pair. Only its public key is sent, and the pair is
        // not kept.
        w.bytes(clientKey.isEmpty() ? proto::KeyPair::generate().publicKey : clientKey);
    });
}

namespace {

// The whole frame at the start of buffer, taken off it.
std::optional<RawReply> takeFrame(QByteArray &buffer)
{
    if (buffer.size() < 4)
        return std::nullopt;
    // The first four bytes give the length of what follows. Until that many bytes have arrived
    // nothing is taken and the buffer is left unchanged; for example, a length of 20 needs 24
    // bytes buffered.
    const quint32 n = proto::announcedLength(buffer, 0);
    if (buffer.size() < qsizetype(4 + n))
        return std::nullopt;
    proto::Reader r(buffer.constData() + 4, n);
    const proto::FrameHeader h = proto::readHeader(r);
    // The body starts 10 bytes into the buffer, after the 4-byte length and 6 more header bytes,
    // so it is n - 6 bytes long.
    RawReply reply{h.id, proto::Status(h.code), QByteArray(buffer.constData() + 10, n - 6)};
    buffer.remove(0, 4 + n);
    return reply;
}

} // namespace

std::optional<RawReply> readRawFrame(QTcpSocket &s, QByteArray &buffer, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (std::optional<RawReply> reply = takeFrame(buffer))
            return reply;
        // The timeout covers the whole call, not each wait: each wait gets only the time that
        // remains.
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return std::nullopt;
        // A failed wait ends the read only when the socket is also disconnected with nothing left
        // to read. Otherwise whatever arrived is appended and parsing is tried again.
        if (!s.waitForReadyRead(int(left)) && s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            return std::nullopt;
        buffer.append(s.readAll());
    }
}

bool waitForClose(QTcpSocket &s, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Incoming data is read and dropped in 50 ms steps so that the socket notices when the server
    // closes. The result is false once more than timeoutMs has passed while the socket is still
    // connected.
    while (s.state() == QAbstractSocket::ConnectedState) {
        if (t.elapsed() > timeoutMs)
            return false;
        s.waitForReadyRead(50);
        s.readAll();
    }
    return true;
}

QByteArray loginFrame(quint32 id, const QString &login, const QByteArray &secret, quint8 kind,
                      const QString &workstation)
{
    return rawFrame(id, proto::Op::Login, [&](proto::Writer &w) {
        w.u8(kind);
        w.str(login);
        w.bytes(secret);
        w.str(workstation);
    });
}

bool RawLink::greet(const QString &alias, int timeoutMs)
{
    // The handshake starts with the alias and this link's public key. The server's fields are
    // filled in from its answer below.
    m_handshake = proto::Handshake{alias, m_keys.publicKey, {}, {}, {}, {}};
    m_s.write(helloFrame(alias, proto::ProtocolVersion, m_keys.publicKey));
    const std::optional<RawReply> hello = readRawFrame(m_s, m_wire, timeoutMs);
    if (!hello || hello->status != proto::Status::Ok)
        return false;
    proto::Reader r(hello->body);
    // The answer's leading 16-bit field is skipped, and the fields after it must be read in
    // exactly this order.
    r.u16();
    m_handshake.serverName = r.str();
    m_handshake.aliases = r.strs();
    m_handshake.serverKey = r.bytes().toByteArray();
    m_handshake.serverOneTimeKey = r.bytes().toByteArray();
    // The result is whether the stream could be keyed, so true means later writes are sealed.
    return m_stream.startAsClient(m_keys, m_handshake);
}

int RawLink::logIn(const QString &login, const QString &password, int timeoutMs)
{
    return logInWith(proto::LoginWithPassword, login, password.toUtf8(), timeoutMs);
}

int RawLink::logInWithToken(const QString &login, const QByteArray &token, int timeoutMs)
{
    return logInWith(proto::LoginWithToken, login, token, timeoutMs);
}

int RawLink::logInWith(quint8 kind, const QString &login, const QByteArray &secret, int timeoutMs)
{
    if (!greet(proto::DefaultAlias, timeoutMs))
        return -1;
    // The login frame gets id 2, after the greeting's 1. It goes through write, so it is sealed
    // once the stream is active.
    write(loginFrame(2, login, secret, kind));
    const std::optional<RawReply> reply = read(timeoutMs);
    if (!reply || reply->status != proto::Status::Ok || reply->body.isEmpty())
        return -1;
    proto::Reader r(reply->body);
    const quint8 refusal = r.u8();
    // Only an accepted login (refusal 0) carries a 64-bit value, which is skipped, followed by the
    // token kept for logInWithToken. A refusal leaves any earlier token in place.
    if (refusal == 0) {
        r.i64();
        m_token = r.bytes().toByteArray();
    }
    return refusal;
}

QByteArray RawLink::sealed(const QByteArray &frames)
{
    // Frames written before a successful greet go out unsealed.
    if (!m_stream.isActive())
        return frames;
    QByteArray wire;
    m_stream.seal(frames, wire);
    return wire;
}

void RawLink::write(const QByteArray &frames)
{
    writeRaw(sealed(frames));
}

void RawLink::writeRaw(const QByteArray &bytes)
{
    m_s.write(bytes);
    m_s.flush();
}

std::optional<RawReply> RawLink::read(int timeoutMs)
{
    if (!m_stream.isActive())
        return readRawFrame(m_s, m_wire, timeoutMs);
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Each turn first opens what m_wire holds into m_plain. A frame that arrived along with an
        // earlier read is therefore returned without waiting.
        m_stream.open(m_wire, m_plain);
        if (std::optional<RawReply> reply = takeFrame(m_plain))
            return reply;
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return std::nullopt;
        if (!m_s.waitForReadyRead(int(left)) && m_s.state() != QAbstractSocket::ConnectedState &&
            m_s.bytesAvailable() == 0)
            return std::nullopt;
        m_wire.append(m_s.readAll());
    }
}

} // namespace qvn::test
