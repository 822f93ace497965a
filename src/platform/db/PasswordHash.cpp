#include "platform/db/PasswordHash.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSemaphore>

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace qvn::db {

namespace {

std::atomic<bool> g_minimumCost{false};

void ensureSodium()
{
    // sodium_init is safe to call from several threads; a static keeps it to one real call.
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("The password library could not be initialised.");
}

// A flood of logins waits here instead of taking a server's memory (see PasswordHashesAtOnce).
QSemaphore &hashSlots()
{
    static QSemaphore available(PasswordHashesAtOnce);
    return available;
}

// Unambiguous letters and digits (no 0 O o 1 l I i).
constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";

} // namespace

QString hashPassword(const QString &plain)
{
    ensureSodium();
    const bool minimum = g_minimumCost.load();
    const unsigned long long ops = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;

    QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    hashSlots().acquire();
    const QSemaphoreReleaser slot(hashSlots());
    const int rc = crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()), ops, mem);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (rc != 0)
        throw std::runtime_error("The password could not be hashed (out of memory).");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    // The full shape of a libsodium Argon2 string, so that a clear-text password that merely
    // starts with "$argon2" is not taken for a hash.
    static const QRegularExpression shape(
        QStringLiteral("^\\$argon2id?\\$v=[0-9]+\\$m=[0-9]+,t=[0-9]+,p=[0-9]+\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"));
    return shape.match(stored.trimmed()).hasMatch();
}

bool verifyPassword(const QString &plain, const QString &stored)
{
    const QString s = stored.trimmed();
    QByteArray utf8 = plain.toUtf8();
    bool ok = false;
    if (isPasswordHash(s)) {
        ensureSodium();
        const QByteArray hash = s.toLatin1();
        hashSlots().acquire();
        const QSemaphoreReleaser slot(hashSlots());
        ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
    } else {
        const QByteArray clear = s.toUtf8();
        ok = clear.size() == utf8.size() &&
             sodium_memcmp(clear.constData(), utf8.constData(), size_t(utf8.size())) == 0;
    }
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return ok;
}

QString randomPassword(int length)
{
    ensureSodium();
    constexpr uint32_t n = sizeof(kAlphabet) - 1;
    QString out;
    out.reserve(qMax(length, 0));
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(kAlphabet[randombytes_uniform(n)]));
    return out;
}

void setPasswordHashMinimumCost(bool minimum)
{
    g_minimumCost.store(minimum);
}

bool passwordHashMinimumCost()
{
    return g_minimumCost.load();
}

} // namespace qvn::db
