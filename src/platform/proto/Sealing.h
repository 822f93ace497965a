#pragma once
// Secrets on the wire. What a workstation tells the server that nobody else on the network may
// read (the password of a login, a new password, the token a login's further connections use) is
// sealed to the server's public key with libsodium's sealed box: only the server, which keeps
// the secret key in its data folder, can open it. Every sealed message starts with the challenge
// the server sent on that connection, so a sealed message seen on the wire is worth nothing on
// any other connection.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace qvn::proto {

inline constexpr int PublicKeySize = 32;
inline constexpr int SecretKeySize = 32;
inline constexpr int ChallengeSize = 32;
inline constexpr int SessionTokenSize = 32;

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;

    bool isValid() const { return publicKey.size() == PublicKeySize && secretKey.size() == SecretKeySize; }
    static KeyPair generate();
};

QByteArray randomBytes(int size);

// The message sealed to publicKey (PublicKeySize bytes); it grows by sealOverhead() bytes.
QByteArray seal(QByteArrayView message, QByteArrayView publicKey);
int sealOverhead();
// The message, when sealed was sealed to keys.publicKey and is whole.
std::optional<QByteArray> unseal(QByteArrayView sealed, const KeyPair &keys);

// Compares two secrets in a time that does not depend on where they differ.
bool equalSecrets(QByteArrayView a, QByteArrayView b);

// A short text that tells keys apart in a message: the first bytes in hexadecimal.
QString keyFingerprint(QByteArrayView publicKey);

} // namespace qvn::proto
