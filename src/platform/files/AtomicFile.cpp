#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvn {

namespace {

testing::BeforeRenameHook &hook()
{
    static testing::BeforeRenameHook h;
    return h;
}

// The umask without changing it (umask(2) can only be read by setting it, which would race with other threads).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint v = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(v & 0777);
            }
        }
    }
    return 022;
}

QString sysError(const char *what, int err)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err)));
}

bool writeAll(int fd, const char *p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

void testing::setBeforeRenameHook(BeforeRenameHook h)
{
    hook() = std::move(h);
}

bool writeFileAtomically(const QString &path, const QByteArray &data, FileAccess access, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());

    mode_t mode = 0600;
    if (access == FileAccess::Default) {
        struct stat st {};
        if (::stat(targetName.constData(), &st) == 0)
            mode = st.st_mode & 07777;
        else
            mode = 0666 & ~currentUmask();
    }

    QByteArray tmpl = QFile::encodeName(dir + QLatin1Char('/') + QLatin1Char('.') + target.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data()); // created 0600, so a secret is never readable by others
    if (fd < 0)
        return fail(sysError("cannot create a temporary file", errno) + QStringLiteral(" (") + dir + QLatin1Char(')'));
    const QString tempPath = QFile::decodeName(tmpl);

    auto abandon = [&](const QString &why) {
        ::unlink(tmpl.constData());
        return fail(why);
    };

    if (!writeAll(fd, data.constData(), data.size())) {
        const int e = errno;
        ::close(fd);
        return abandon(sysError("cannot write", e));
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return abandon(sysError("cannot finish the file", e));
    }
    if (::close(fd) != 0)
        return abandon(sysError("cannot close the file", errno));

    if (hook() && !hook()(tempPath, target.absoluteFilePath()))
        return abandon(QStringLiteral("write stopped before the rename"));

    if (::rename(tmpl.constData(), targetName.constData()) != 0)
        return abandon(sysError("cannot replace the file", errno));

    // Make the rename itself durable.
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace qvn
