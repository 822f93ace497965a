/*
 * Holds exclusive, non-blocking flock locks on a folder's table files through extra read-only
 * descriptors, one per distinct file, and checks whether another process holds such a file.
 * lockFolder drops any earlier hold, then locks each ".FF2" name in name order through lockFile,
 * releasing everything if one fails. lockFile skips paths and device/inode pairs already held.
 * Descriptors stay in m_held until release() or the destructor closes them.
 */
#include "platform/db/TableFileLocks.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvn::db {

namespace {

// Retries when a signal interrupts the open. O_CLOEXEC keeps the descriptor, and so the lock, out
// of programs started by exec.
int openForLock(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw DbError(
            DbError::Kind::Io,
            QStringLiteral("The table file %1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(strerror(errno))),
            {}, path);
    return fd;
}

// LOCK_NB makes the call fail at once instead of waiting. The result is 0 on success or the errno,
// so callers can tell EWOULDBLOCK from real errors.
int tryFlock(int fd, int how)
{
    int rc;
    do {
        rc = ::flock(fd, how | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? errno : 0;
}

} // namespace

TableFileLocks::~TableFileLocks()
{
    release();
}

void TableFileLocks::lockFolder(const QString &folder)
{
    // Dropping the old hold first means that a second call does not keep the files of the previous
    // folder locked.
    release();
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    try {
        for (const QString &n : names)
            if (n.endsWith(QLatin1String(".FF2"), Qt::CaseInsensitive))
                lockFile(dir.filePath(n));
    } catch (...) {
        release();
        throw;
    }
}

void TableFileLocks::lockFile(const QString &path)
{
    for (const Held &h : m_held)
        if (h.path == path)
            return;
    const int fd = openForLock(path);
    // The same file under another name (renamed while held) is held already; a second lock of
    // it would only refuse the first.
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        for (const Held &h : m_held) {
            if (h.device == st.st_dev && h.inode == st.st_ino) {
                ::close(fd);
                return;
            }
        }
    }
    const int err = tryFlock(fd, LOCK_EX);
    if (err != 0) {
        ::close(fd);
        // EWOULDBLOCK also comes from another hold in this same process, since the lock belongs to
        // the open file.
        if (err == EWOULDBLOCK)
            throw DbError(DbError::Kind::Locked,
                          QStringLiteral("The table file %1 is in use by another program (is a server or another "
                                         "program running on this data folder?)")
                              .arg(path),
                          {}, path);
        throw DbError(
            DbError::Kind::Io,
            QStringLiteral("The table file %1 cannot be locked: %2").arg(path, QString::fromLocal8Bit(strerror(err))),
            {}, path);
    }
    m_held.push_back({path, fd, st.st_dev, st.st_ino});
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
    // A shared request is refused only while someone holds an exclusive lock. A granted one ends
    // with the close below.
    const int err = tryFlock(fd, LOCK_SH);
    ::close(fd);
    if (err == EWOULDBLOCK)
        return true;
    if (err != 0)
        throw DbError(
            DbError::Kind::Io,
            QStringLiteral("The table file %1 cannot be checked: %2").arg(path, QString::fromLocal8Bit(strerror(err))),
            {}, path);
    return false;
}

} // namespace qvn::db
