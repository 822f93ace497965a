/*
 * Turns a connection's handshake into two one-way XChaCha20-Poly1305 secretstreams, one for each
 * direction. A side calls startAsClient or startAsServer with its keys and the handshake. Both
 * compute the same two X25519 agreements and hash them, with a transcript of the handshake, into a
 * send key and a receive key; the two halves are swapped between the roles so that each side's
 * send key is the other side's receive key. seal then writes a one-time stream header followed by
 * length-prefixed records. open takes whole records from a buffer and leaves an incomplete one for
 * its next call. Keys and stream states live in State, which is wiped on destruction.
 */
#include "platform/proto/SecureStream.h"

#include "platform/proto/Protocol.h"
#include "platform/proto/Wire.h"

#include <QtEndian>

#include <sodium.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace qvn::proto {

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
// The header opens each direction once, before its first record.
constexpr qsizetype HeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr qsizetype RecordOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
// Each record is preceded by 4 bytes in big-endian order that give the ciphertext's length,
// overhead included.
constexpr qsizetype LengthSize = 4;

// A process-wide switch that starts on; it is atomic so that any thread may read it while another
// sets it.
std::atomic<bool> g_encryption{true};

// The agreement buffers are sized by crypto_scalarmult_BYTES while key pairs are checked against
// PublicKeySize and SecretKeySize; the assertion keeps the two in step.
static_assert(crypto_scalarmult_BYTES == PublicKeySize && crypto_scalarmult_SCALARBYTES == SecretKeySize,
              "every key pair of the handshake is an X25519 one");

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

// Both keys and both stream states are zeroed in one pass when the stream is destroyed.
struct SecureStream::State {
    unsigned char sendKey[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    unsigned char receiveKey[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    Stream push;
    Stream pull;

    ~State() { sodium_memzero(this, sizeof *this); }
};

SecureStream::SecureStream() : m_state(std::make_unique<State>()) {}

SecureStream::~SecureStream() = default;

namespace {

// Both directions' keys from the two agreements and the handshake: the workstation sends with
// the first half, the server with the second.
bool deriveKeys(const unsigned char *oneTimeAgreement, const unsigned char *longLivedAgreement, const Handshake &h,
                unsigned char *clientSends, unsigned char *serverSends)
{
    // The transcript is a fixed label followed by every field both frames carried, in a fixed
    // order. If the two ends saw any field differently, they derive different keys and the first
    // record fails to open.
    QByteArray transcript("QVNS stream keys");
    Writer w(transcript);
    w.u16(ProtocolVersion);
    w.str(h.alias);
    w.bytes(h.clientKey);
    w.str(h.serverName);
    w.strs(h.aliases);
    w.bytes(h.serverKey);
    w.bytes(h.serverOneTimeKey);
    // 64 bytes, one secretstream key for each direction.
    unsigned char keys[2 * crypto_secretstream_xchacha20poly1305_KEYBYTES];
    crypto_generichash_state state;
    // The agreements and the transcript are hashed in this order on both sides; with an output
    // length of two keys, BLAKE2b fills both halves in one pass.
    const bool ok = crypto_generichash_init(&state, nullptr, 0, sizeof keys) == 0 &&
                    crypto_generichash_update(&state, oneTimeAgreement, crypto_scalarmult_BYTES) == 0 &&
                    crypto_generichash_update(&state, longLivedAgreement, crypto_scalarmult_BYTES) == 0 &&
                    crypto_generichash_update(&state, bytes(transcript), size_t(transcript.size())) == 0 &&
                    crypto_generichash_final(&state, keys, sizeof keys) == 0;
    // The halves are copied even when ok is false; in that case the caller does not mark the
    // stream active.
    memcpy(clientSends, keys, crypto_secretstream_xchacha20poly1305_KEYBYTES);
    memcpy(serverSends, keys + crypto_secretstream_xchacha20poly1305_KEYBYTES,
           crypto_secretstream_xchacha20poly1305_KEYBYTES);
    sodium_memzero(keys, sizeof keys);
    sodium_memzero(&state, sizeof state);
    return ok;
}

bool publicKeys(const Handshake &h)
{
    // Only the lengths of the three public keys are checked here; names and aliases enter the
    // transcript as they are.
    return h.clientKey.size() == PublicKeySize && h.serverKey.size() == PublicKeySize &&
           h.serverOneTimeKey.size() == PublicKeySize;
}

// The two agreements, wiped when they go. One with a key of small order comes out all zeros
// (crypto_scalarmult fails then): such a key proves nothing, and the handshake is refused.
struct Agreements {
    unsigned char oneTime[crypto_scalarmult_BYTES];
    unsigned char longLived[crypto_scalarmult_BYTES];
    ~Agreements() { sodium_memzero(this, sizeof *this); }
};

} // namespace

bool SecureStream::startAsClient(const KeyPair &oneTime, const Handshake &h)
{
    // The one-time key must be the one sent in Hello, since the server agrees with that public
    // key.
    if (sodium_init() < 0 || !oneTime.isValid() || !publicKeys(h) || oneTime.publicKey != h.clientKey)
        return false;
    Agreements a;
    // The client uses its one-time secret with the server's one-time key and with its long-lived
    // key. The server, at 780, uses its one-time and long-lived secrets with the client's key, so
    // both reach the same two values. The client sends with the first half of the derived keys.
    if (crypto_scalarmult(a.oneTime, bytes(oneTime.secretKey), bytes(h.serverOneTimeKey)) != 0 ||
        crypto_scalarmult(a.longLived, bytes(oneTime.secretKey), bytes(h.serverKey)) != 0 ||
        !deriveKeys(a.oneTime, a.longLived, h, m_state->sendKey, m_state->receiveKey))
        return false;
    // Until this point seal and open throw, so no record can go out under keys that were not
    // derived.
    m_active = true;
    return true;
}

bool SecureStream::startAsServer(const KeyPair &longLived, const KeyPair &oneTime, const Handshake &h)
{
    if (sodium_init() < 0 || !longLived.isValid() || !oneTime.isValid() || !publicKeys(h) ||
        longLived.publicKey != h.serverKey || oneTime.publicKey != h.serverOneTimeKey)
        return false;
    Agreements a;
    // The same derivation with receive and send swapped, so the server sends with the second half.
    if (crypto_scalarmult(a.oneTime, bytes(oneTime.secretKey), bytes(h.clientKey)) != 0 ||
        crypto_scalarmult(a.longLived, bytes(longLived.secretKey), bytes(h.clientKey)) != 0 ||
        !deriveKeys(a.oneTime, a.longLived, h, m_state->receiveKey, m_state->sendKey))
        return false;
    m_active = true;
    return true;
}

void SecureStream::seal(QByteArrayView plain, QByteArray &wire)
{
    if (!m_active)
        throw std::logic_error("sealing on a stream that has no keys");
    // The header is made on the first seal, so a direction's first bytes on the wire are always
    // its header; init_push draws that header at random.
    if (!m_headerSent) {
        QByteArray header(HeaderSize, Qt::Uninitialized);
        crypto_secretstream_xchacha20poly1305_init_push(&m_state->push, bytes(header), m_state->sendKey);
        wire.append(header);
        m_headerSent = true;
    }
    qsizetype at = 0;
    do {
        // Because this is a do-while, an empty message still gives one record of overhead only. A
        // message of 2×MaxRecordPlainSize+1 bytes gives three records: two full ones and one of a
        // single byte.
        const qsizetype n = qMin(plain.size() - at, MaxRecordPlainSize);
        const quint32 length = qToBigEndian(quint32(n + RecordOverhead));
        wire.append(reinterpret_cast<const char *>(&length), LengthSize);
        const qsizetype start = wire.size();
        // The ciphertext is written straight into wire, right after its length prefix.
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
    // Nothing is read until the whole header has arrived; a shorter buffer leaves wire as it is.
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
            // The length is checked before the record is complete: below the overhead it cannot be
            // a record, and above the allowed plaintext plus overhead it is refused instead of
            // buffered.
            if (length < quint32(RecordOverhead) ||
                length > quint32(qMin(maxPlain, MaxRecordPlainSize) + RecordOverhead))
                throw ProtocolError("an encrypted record of an impossible length");
            // An incomplete record stays in wire for the next call.
            if (wire.size() - at - LengthSize < qsizetype(length))
                break;
            const qsizetype start = plain.size();
            // The plaintext is appended, so records opened earlier stay in plain.
            plain.resize(start + qsizetype(length) - RecordOverhead);
            unsigned char tag = 0;
            // The pull state follows the record sequence, so an altered, repeated or reordered
            // record fails here; seal writes only the message tag, so any other tag is refused
            // too.
            if (crypto_secretstream_xchacha20poly1305_pull(&m_state->pull, bytes(plain) + start, nullptr, &tag,
                                                           bytes(wire) + at + LengthSize, length, nullptr, 0) != 0 ||
                tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
                // The growth is undone so that plain holds whole records only.
                plain.resize(start);
                throw ProtocolError("an encrypted record that was altered, replayed or put out of order");
            }
            at += LengthSize + qsizetype(length);
        }
    } catch (...) {
        // On any error the whole buffer is dropped, so a later call does not read the same bytes
        // again.
        wire.clear();
        throw;
    }
    // Only the bytes taken are removed, the header included on the first call.
    wire.remove(0, at);
}

} // namespace qvn::proto
