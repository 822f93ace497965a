#pragma once
// The encrypted, authenticated stream a connection carries after its greeting.
//
// The keys come from libsodium's key exchange (crypto_kx) between a key pair the workstation
// makes for this one connection and the server's own key pair (the one a workstation pins):
// only the server that holds the secret half of the pinned key arrives at the same keys. Each
// direction is then one libsodium secretstream (XChaCha20-Poly1305) of its own, so every record
// is encrypted and authenticated, and a record that was altered, cut, replayed, dropped or put
// out of order does not open: the connection is over.
//
// On the wire each direction, from the greeting on, is the stream's header
// (crypto_secretstream_xchacha20poly1305_HEADERBYTES) once, then records:
//
//   record := length:u32 ciphertext        length = bytes of ciphertext, big-endian
//
// The plain bytes inside are the frames of Wire.h, cut into records wherever the sender likes.

#include "platform/proto/Sealing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace qvn::proto {

// Plain bytes one record carries at most.
inline constexpr qsizetype MaxRecordPlainSize = 256 * 1024;
// Until the login is granted a record carries a greeting's or login's frames at most.
inline constexpr qsizetype MaxLoginRecordPlainSize = 8 * 1024;

// Whether connections greeted from now on in this process, client and server side, go on in the
// encrypted stream (they do unless a benchmark, which runs both sides in one process, measures
// the same conversation in clear). No setting, option or message reaches it.
bool channelEncryption();
void setChannelEncryptionForBenchmark(bool on);

class SecureStream {
public:
    SecureStream();
    ~SecureStream();
    SecureStream(const SecureStream &) = delete;
    SecureStream &operator=(const SecureStream &) = delete;

    // Keys the stream of a workstation that greeted with ownKeys (made for this connection) a
    // server that answered with serverPublicKey. False when that key cannot be one.
    bool startAsClient(const KeyPair &ownKeys, QByteArrayView serverPublicKey);
    // Keys the stream of the server (its own key pair) for a workstation that greeted with
    // clientPublicKey. False when that key cannot be one.
    bool startAsServer(const KeyPair &serverKeys, QByteArrayView clientPublicKey);
    bool isActive() const { return m_active; }

    // Appends plain bytes to wire as records (the first ones behind the stream's header).
    void seal(QByteArrayView plain, QByteArray &wire);
    // Opens the whole records at the start of wire, removes them from it and appends their plain
    // bytes to plain. Throws ProtocolError when a record is longer than maxPlain bytes would make
    // it or does not open (altered, replayed, out of order, of another stream).
    void open(QByteArray &wire, QByteArray &plain, qsizetype maxPlain = MaxRecordPlainSize);

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_active = false;
    bool m_headerSent = false;
    bool m_headerTaken = false;
};

} // namespace qvn::proto
