#pragma once
// The encrypted, authenticated stream a connection carries after its greeting.
//
// The keys come from two X25519 agreements (libsodium's crypto_scalarmult), as a Noise NX
// handshake makes them: the workstation's one-time key with the server's one-time key, and the
// workstation's one-time key with the server's long-lived key (the one a workstation pins). The
// second proves the server: only the holder of the pinned key's secret half arrives at the same
// keys, so only it reads the login. The first makes the keys forward secret: both one-time secrets
// are wiped once the keys are made, so whoever obtains the server's key file later still cannot
// open a recorded connection. The keys are a BLAKE2b hash of both agreements and of everything
// the greeting and its answer said in clear, so a greeting altered on the way leaves the two ends
// with different keys. Each direction is then one libsodium secretstream (XChaCha20-Poly1305) of
// its own, so every record is encrypted and authenticated, and a record that was altered, cut,
// replayed, dropped or put out of order does not open: the connection is over.
//
// On the wire each direction, from the greeting on, is the stream's header
// (crypto_secretstream_xchacha20poly1305_HEADERBYTES) once, then records:
//
//   record := length:u32 ciphertext        length = bytes of ciphertext, big-endian
//
// The plain bytes inside are the frames of Wire.h, cut into records wherever the sender likes.

#include "platform/proto/Keys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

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

// What the greeting and its answer said in clear; the stream's keys are bound to all of it.
struct Handshake {
    QString alias;        // asked for by the workstation
    QByteArray clientKey; // the workstation's one-time public key
    QString serverName;   // as the server announced itself
    QStringList aliases;
    QByteArray serverKey;        // the server's long-lived public key, the one pinned
    QByteArray serverOneTimeKey; // made by the server for this connection
};

class SecureStream {
public:
    SecureStream();
    ~SecureStream();
    SecureStream(const SecureStream &) = delete;
    SecureStream &operator=(const SecureStream &) = delete;

    // Keys the stream of a workstation that greeted with oneTime (made for this connection, its
    // public half handshake.clientKey). False when a key of the answer cannot be one.
    bool startAsClient(const KeyPair &oneTime, const Handshake &handshake);
    // Keys the stream of the server (its long-lived key pair and the one it made for this
    // connection, handshake.serverOneTimeKey). False when the workstation's key cannot be one.
    bool startAsServer(const KeyPair &longLived, const KeyPair &oneTime, const Handshake &handshake);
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
