/*
 * Loads the server's key pair from its key file in the data folder, or generates a new pair and
 * writes it there when no file exists. An existing file is read as two text lines and checked for
 * a valid pair. If the file's permissions carry any bit beyond owner read and write, they are set
 * back to owner-only. A new file is first written under a ".new" name, created with mode 0600,
 * then synced, closed and renamed over the real path. Every failure is thrown as
 * std::runtime_error through fail.
 */
#include "platform/server/ServerKeys.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace qvn::server {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// "public <base64>" and "secret <base64>", one a line.
proto::KeyPair parse(const QByteArray &text)
{
    return {net::keyFileField(text, "public"), net::keyFileField(text, "secret")};
}

// Written aside and renamed into place, owner-only from the moment the file exists.
bool writePrivately(const QString &path, const QByteArray &text, QString *error)
{
    const QString temp = path + QStringLiteral(".new");
    const QByteArray name = QFile::encodeName(temp);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A single write must take the whole text, so a short write counts as a failure. fsync runs
    // before the rename so the bytes reach the disk before the file gets its final name.
    bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    // The descriptor is closed whenever open succeeded, even after a failed write, and a failing
    // close also fails the whole write.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // The rename runs only when every earlier step succeeded, so the real path is never replaced
    // by a partly written file.
    ok = ok && ::rename(name.constData(), QFile::encodeName(path).constData()) == 0;
    // The message comes from errno as the last failing call left it, and the temporary file is
    // unlinked so no stray ".new" is left behind.
    if (!ok) {
        *error = QString::fromLocal8Bit(strerror(errno));
        ::unlink(name.constData());
    }
    return ok;
}

} // namespace

proto::KeyPair loadOrCreateServerKeys(const QString &dataFolder, bool *made)
{
    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(ServerKeyFileName));
    // The flag is cleared first, so the load path and a throw both leave it false, and only a
    // completed write sets it.
    if (made)
        *made = false;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("The server's key file %1 cannot be read: %2").arg(path, file.errorString()));
        const proto::KeyPair keys = parse(file.readAll());
        if (!keys.isValid())
            fail(QStringLiteral("The server's key file %1 holds no key pair").arg(path));
        // Group, other or execute bits make the file be reset. For example, 0644 has group and
        // other read set, so it becomes 0600. If that reset fails, the load throws instead of
        // returning the keys.
        if ((file.permissions() & ~(kOwnerOnly | QFile::ReadUser | QFile::WriteUser)) != 0 &&
            !file.setPermissions(kOwnerOnly))
            fail(QStringLiteral("The server's key file %1 cannot be made private").arg(path));
        return keys;
    }
    const proto::KeyPair keys = proto::KeyPair::generate();
    const QByteArray text = "public " + keys.publicKey.toBase64() + "\nsecret " + keys.secretKey.toBase64() + "\n";
    QString error;
    if (!writePrivately(path, text, &error))
        fail(QStringLiteral("The server's key file %1 cannot be written: %2").arg(path, error));
    if (made)
        *made = true;
    return keys;
}

} // namespace qvn::server
