#pragma once
// The key pairs of the channel and the secrets it hands out. Every key pair is an X25519 one
// (libsodium): the server's long-lived pair in its data folder, the one a workstation pins, and
// the one-time pairs both ends make for each connection (see SecureStream.h).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qvn::proto {

inline constexpr int PublicKeySize = 32;
inline constexpr int SecretKeySize = 32;
inline constexpr int SessionTokenSize = 32;

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;

    bool isValid() const { return publicKey.size() == PublicKeySize && secretKey.size() == SecretKeySize; }
    static KeyPair generate();
    // Overwrites the secret half and drops it: a one-time key goes once the stream is keyed.
    void wipeSecret();
};

QByteArray randomBytes(int size);

// Compares two secrets in a time that does not depend on where they differ.
bool equalSecrets(QByteArrayView a, QByteArrayView b);

// A short text that tells keys apart in a message: the first bytes in hexadecimal.
QString keyFingerprint(QByteArrayView publicKey);

} // namespace qvn::proto
