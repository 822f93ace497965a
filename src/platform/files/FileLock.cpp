/*
 * Takes and drops non-blocking flock holds through a descriptor the object owns, and the hold
 * lasts exactly as long as that descriptor stays open. tryLock opens the file read-only and asks
 * for the hold, then either keeps the descriptor or closes it. release and the destructor close
 * it. Moves hand the descriptor over and leave the source at -1, so only one object ever closes
 * it.
 */
#include "platform/files/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace qvn {

namespace {

[[noreturn]] void throwFor(const char *what, const QString &path, int err)
{
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(err)))
                                 .toStdString());
}

} // namespace

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool FileLock::tryLock(const QString &path, Mode mode)
{
    // Dropped first, so a refused or failed attempt leaves the object holding nothing rather than
    // its earlier hold.
    release();
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        // Read-only is enough because flock asks nothing of the open mode; EINTR only repeats the
        // call.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwFor("Cannot open", path, errno);
    int rc;
    do {
        rc = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another open file holds a conflicting lock: the file is in use,
        // reported as false rather than thrown.
        if (err == EWOULDBLOCK)
            return false;
        throwFor("Cannot lock", path, err);
    }
    m_fd = fd;
    return true;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd); // the last descriptor of the open file gone, the hold ends
        m_fd = -1;
    }
}

} // namespace qvn
