/*
 * Seals messages to a public key with libsodium's sealed box and opens them with the matching key
 * pair. It also carries the same key-pair, random-byte, comparison and fingerprint helpers. seal
 * grows a message by the fixed sealOverhead() and throws on a key of the wrong size. unseal checks
 * the key pair and the length before opening and reports every failure as an empty optional
 * instead of throwing.
 */
#include "platform/proto/Sealing.h"

#include <sodium.h>

#include <stdexcept>

namespace qvn::proto {

namespace {

void ensureSodium()
{
    // The library is initialised once, when the static is initialised; the kept result makes every
    // later call throw again if that failed.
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

QByteArray randomBytes(int size)
{
    ensureSodium();
    QByteArray out(size, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(size));
    return out;
}

int sealOverhead()
{
    // crypto_box_SEALBYTES is the fixed growth of every sealed box, whatever the message's length.
    return int(crypto_box_SEALBYTES);
}

QByteArray seal(QByteArrayView message, QByteArrayView publicKey)
{
    ensureSodium();
    // A wrong-size key here counts as the caller's mistake and throws, whereas unseal treats bad
    // input as a message that does not open.
    if (publicKey.size() != PublicKeySize)
        throw std::invalid_argument("a public key of the wrong size");
    // For example, a 32-byte token comes out as 32 + sealOverhead() bytes.
    QByteArray out(message.size() + sealOverhead(), Qt::Uninitialized);
    crypto_box_seal(reinterpret_cast<unsigned char *>(out.data()),
                    reinterpret_cast<const unsigned char *>(message.data()), size_t(message.size()),
                    reinterpret_cast<const unsigned char *>(publicKey.data()));
    return out;
}

std::optional<QByteArray> unseal(QByteArrayView sealed, const KeyPair &keys)
{
    ensureSodium();
    // Anything shorter than the overhead cannot hold even an empty message; the check also keeps
    // the size computed on the next line from going negative.
    if (!keys.isValid() || sealed.size() < sealOverhead())
        return std::nullopt;
    QByteArray out(sealed.size() - sealOverhead(), Qt::Uninitialized);
    // Opening fails when the data was sealed to another key or was altered; the buffer already
    // made is then dropped along with the nullopt.
    if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(out.data()),
                             reinterpret_cast<const unsigned char *>(sealed.data()), size_t(sealed.size()),
                             reinterpret_cast<const unsigned char *>(keys.publicKey.constData()),
                             reinterpret_cast<const unsigned char *>(keys.secretKey.constData())) != 0)
        return std::nullopt;
    return out;
}

bool equalSecrets(QByteArrayView a, QByteArrayView b)
{
    // The length check comes first because sodium_memcmp compares equal lengths only; secrets of
    // different lengths are unequal at once.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

QString keyFingerprint(QByteArrayView publicKey)
{
    // 8 bytes become 8 hex pairs joined by colons; a key shorter than 8 bytes gives all of its
    // bytes.
    return QString::fromLatin1(publicKey.first(qMin<qsizetype>(publicKey.size(), 8)).toByteArray().toHex(':'));
}

} // namespace qvn::proto
