#include "platform/proto/SecureStream.h"

#include "platform/proto/Wire.h"

#include <QtEndian>

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace qvn::proto {

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr qsizetype HeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr qsizetype RecordOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr qsizetype LengthSize = 4;

std::atomic<bool> g_encryption{true};

static_assert(crypto_kx_PUBLICKEYBYTES == PublicKeySize && crypto_kx_SECRETKEYBYTES == SecretKeySize,
              "the server's key pair is the key exchange's");

const unsigned char *bytes(QByteArrayView v)
{
    return reinterpret_cast<const unsigned char *>(v.data());
}

unsigned char *bytes(QByteArray &v)
{
    return reinterpret_cast<unsigned char *>(v.data());
}

} // namespace

bool channelEncryption()
{
    return g_encryption.load();
}

void setChannelEncryptionForBenchmark(bool on)
{
    g_encryption.store(on);
}

struct SecureStream::State {
    unsigned char sendKey[crypto_kx_SESSIONKEYBYTES];
    unsigned char receiveKey[crypto_kx_SESSIONKEYBYTES];
    Stream push;
    Stream pull;

    ~State() { sodium_memzero(this, sizeof *this); }
};

SecureStream::SecureStream() : m_state(std::make_unique<State>()) {}

SecureStream::~SecureStream() = default;

bool SecureStream::startAsClient(const KeyPair &ownKeys, QByteArrayView serverPublicKey)
{
    if (sodium_init() < 0 || !ownKeys.isValid() || serverPublicKey.size() != PublicKeySize)
        return false;
    if (crypto_kx_client_session_keys(m_state->receiveKey, m_state->sendKey, bytes(ownKeys.publicKey),
                                      bytes(ownKeys.secretKey), bytes(serverPublicKey)) != 0)
        return false;
    m_active = true;
    return true;
}

bool SecureStream::startAsServer(const KeyPair &serverKeys, QByteArrayView clientPublicKey)
{
    if (sodium_init() < 0 || !serverKeys.isValid() || clientPublicKey.size() != PublicKeySize)
        return false;
    if (crypto_kx_server_session_keys(m_state->receiveKey, m_state->sendKey, bytes(serverKeys.publicKey),
                                      bytes(serverKeys.secretKey), bytes(clientPublicKey)) != 0)
        return false;
    m_active = true;
    return true;
}

void SecureStream::seal(QByteArrayView plain, QByteArray &wire)
{
    if (!m_active)
        throw std::logic_error("sealing on a stream that has no keys");
    if (!m_headerSent) {
        QByteArray header(HeaderSize, Qt::Uninitialized);
        crypto_secretstream_xchacha20poly1305_init_push(&m_state->push, bytes(header), m_state->sendKey);
        wire.append(header);
        m_headerSent = true;
    }
    qsizetype at = 0;
    do {
        const qsizetype n = qMin(plain.size() - at, MaxRecordPlainSize);
        const quint32 length = qToBigEndian(quint32(n + RecordOverhead));
        wire.append(reinterpret_cast<const char *>(&length), LengthSize);
        const qsizetype start = wire.size();
        wire.resize(start + n + RecordOverhead);
        crypto_secretstream_xchacha20poly1305_push(&m_state->push, bytes(wire) + start, nullptr, bytes(plain) + at,
                                                   size_t(n), nullptr, 0,
                                                   crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        at += n;
    } while (at < plain.size());
}

void SecureStream::open(QByteArray &wire, QByteArray &plain, qsizetype maxPlain)
{
    if (!m_active)
        throw std::logic_error("opening on a stream that has no keys");
    qsizetype at = 0;
    if (!m_headerTaken) {
        if (wire.size() < HeaderSize)
            return;
        if (crypto_secretstream_xchacha20poly1305_init_pull(&m_state->pull, bytes(wire), m_state->receiveKey) != 0)
            throw ProtocolError("an encrypted stream with a broken header");
        m_headerTaken = true;
        at = HeaderSize;
    }
    try {
        while (wire.size() - at >= LengthSize) {
            const quint32 length = announcedLength(wire, at);
            if (length < quint32(RecordOverhead) ||
                length > quint32(qMin(maxPlain, MaxRecordPlainSize) + RecordOverhead))
                throw ProtocolError("an encrypted record of an impossible length");
            if (wire.size() - at - LengthSize < qsizetype(length))
                break;
            const qsizetype start = plain.size();
            plain.resize(start + qsizetype(length) - RecordOverhead);
            unsigned char tag = 0;
            if (crypto_secretstream_xchacha20poly1305_pull(&m_state->pull, bytes(plain) + start, nullptr, &tag,
                                                           bytes(wire) + at + LengthSize, length, nullptr, 0) != 0 ||
                tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
                plain.resize(start);
                throw ProtocolError("an encrypted record that was altered, replayed or put out of order");
            }
            at += LengthSize + qsizetype(length);
        }
    } catch (...) {
        wire.clear();
        throw;
    }
    wire.remove(0, at);
}

} // namespace qvn::proto
