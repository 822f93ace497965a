/*
 * Reads the process's own kernel bookkeeping under /proc. FolderWatches finds each descriptor that
 * links to an inotify instance and counts the watch lines in its fdinfo, matching a folder by
 * inode and device when one is given. ResidentBytes multiplies the resident page count from statm
 * by the system page size. Both return -1 when what they need cannot be read.
 */
#include "support/ProcessState.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qvn::test {

int FolderWatches(const QString &folder)
{
    struct stat st {};
    // An empty folder counts every watch. In that case st stays zeroed and is never compared.
    const bool any = folder.isEmpty();
    if (!any && ::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // The kernel names a watch's file by its inode and its file system's device, both in hex, the device as the
    // kernel itself numbers it (major above the low twenty bits).
    const quint64 device = (quint64(major(st.st_dev)) << 20) | minor(st.st_dev);
    static const QRegularExpression watch(QStringLiteral("^inotify wd:\\S+ ino:([0-9a-f]+) sdev:([0-9a-f]+)"),
                                          QRegularExpression::MultilineOption);
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists())
        return -1;
    int count = 0;
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        // One byte is held back, so target stays zero-terminated. A descriptor whose link cannot
        // be read, or that points anywhere else, is skipped.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0 || QByteArray(target, int(n)) != "anon_inode:inotify")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.readAll());
        // One inotify instance may list several watches, one per line, and each is counted
        // separately.
        for (QRegularExpressionMatchIterator it = watch.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (any || (m.captured(1).toULongLong(nullptr, 16) == quint64(st.st_ino) &&
                        m.captured(2).toULongLong(nullptr, 16) == device))
                ++count;
        }
    }
    return count;
}

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // Pages: the whole size, then those resident.
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    // The second field is the resident page count. A missing or non-numeric field gives -1.
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

} // namespace qvn::test
