/*
 * Takes and gives back flock locks on the table files of a data folder. lockFolder collects the
 * names ending in ".FF2", opens each one read-only and asks for a non-blocking exclusive flock. It
 * keeps each path and descriptor in m_held, and any failure closes what was taken so far and
 * rethrows. release closes every kept descriptor, which ends the locks, and the destructor calls
 * it. isTableFileInUse probes a single file with a shared flock.
 */
#include "platform/server/TableFileLocks.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qvn::server {

namespace {

int openForLock(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::runtime_error(QStringLiteral("The table file %1 cannot be opened: %2")
                                     .arg(path, QString::fromLocal8Bit(strerror(errno)))
                                     .toStdString());
    return fd;
}

int tryFlock(int fd, int how)
{
    int rc;
    do {
        rc = ::flock(fd, how | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    // Returns 0 on success or the errno value. Because of LOCK_NB, a lock held elsewhere shows up
    // at once as EWOULDBLOCK instead of a wait.
    return rc < 0 ? errno : 0;
}

} // namespace

TableFileLocks::~TableFileLocks()
{
    release();
}

void TableFileLocks::lockFolder(const QString &folder)
{
    // Releasing first means a second call never leaves locks from an earlier folder held alongside
    // the new ones.
    release();
    const QDir dir(folder);
    // Hidden files are included, and sorting by name makes the files lock in the same order on
    // every run.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList tables;
    for (const QString &n : names)
        if (n.endsWith(QLatin1String(".FF2"), Qt::CaseInsensitive))
            tables.append(dir.filePath(n));
    if (tables.isEmpty())
        throw std::runtime_error(
            QStringLiteral("The data folder %1 holds no table files (create a company database with "
                           "qvnserver --init)")
                .arg(folder)
                .toStdString());
    try {
        for (const QString &path : std::as_const(tables)) {
            const int fd = openForLock(path);
            const int err = tryFlock(fd, LOCK_EX);
            if (err != 0) {
                ::close(fd);
                if (err == EWOULDBLOCK)
                    throw FolderInUse(
                        QStringLiteral("The table file %1 is in use by another program (is another server "
                                       "running on this data folder?)")
                            .arg(path)
                            .toStdString());
                throw std::runtime_error(QStringLiteral("The table file %1 cannot be locked: %2")
                                             .arg(path, QString::fromLocal8Bit(strerror(err)))
                                             .toStdString());
            }
            m_held.push_back({path, fd});
        }
    } catch (...) {
        // Any exception, not only the lock errors, gives back the locks taken so far, so a failed
        // call leaves nothing held.
        release();
        throw;
    }
}

void TableFileLocks::release()
{
    for (Held &h : m_held)
        if (h.fd >= 0)
            ::close(h.fd); // closing the last descriptor of the open file ends the flock
    m_held.clear();
}

QStringList TableFileLocks::files() const
{
    QStringList out;
    for (const Held &h : m_held)
        out.append(h.path);
    return out;
}

bool isTableFileInUse(const QString &path)
{
    const int fd = openForLock(path);
    // A shared flock only fails against an exclusive holder, such as a running server. Closing the
    // descriptor right away gives the probe lock back.
    const int err = tryFlock(fd, LOCK_SH);
    ::close(fd);
    if (err == EWOULDBLOCK)
        return true;
    if (err != 0)
        throw std::runtime_error(QStringLiteral("The table file %1 cannot be checked: %2")
                                     .arg(path, QString::fromLocal8Bit(strerror(err)))
                                     .toStdString());
    return false;
}

} // namespace qvn::server
