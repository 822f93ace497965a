/*
 * Wraps libsodium to make X25519 key pairs, wipe a secret half, draw random bytes, compare secrets
 * and print short fingerprints. Each entry that needs the library calls ensureSodium first.
 */
#include "platform/proto/Keys.h"

#include <sodium.h>

#include <stdexcept>

namespace qvn::proto {

namespace {

void ensureSodium()
{
    // sodium_init runs once, when the static is initialised; keeping its result means every later
    // call throws again if it failed.
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("The encryption library could not be initialised.");
}

} // namespace

KeyPair KeyPair::generate()
{
    ensureSodium();
    KeyPair keys;
    keys.publicKey.resize(PublicKeySize);
    keys.secretKey.resize(SecretKeySize);
    crypto_box_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
                       reinterpret_cast<unsigned char *>(keys.secretKey.data()));
    return keys;
}

void KeyPair::wipeSecret()
{
    // The bytes are zeroed before clear so that the secret does not stay in the buffer being
    // released.
    if (!secretKey.isEmpty())
        sodium_memzero(secretKey.data(), size_t(secretKey.size()));
    secretKey.clear();
}

QByteArray randomBytes(int size)
{
    ensureSodium();
    QByteArray out(size, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(size));
    return out;
}

bool equalSecrets(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

QString keyFingerprint(QByteArrayView publicKey)
{
    // A 32-byte key gives its first 8 bytes as 8 two-digit hex pairs joined by 7 colons (23
    // characters); a shorter key gives all of its bytes.
    return QString::fromLatin1(publicKey.first(qMin<qsizetype>(publicKey.size(), 8)).toByteArray().toHex(':'));
}

} // namespace qvn::proto
