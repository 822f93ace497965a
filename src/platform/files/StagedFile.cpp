/*
 * Writes a file under a hidden temporary name beside its target and renames it over the target on
 * commit. open() creates the temporary with mkstemp, write() appends to it, and commit() sets its
 * mode, optionally syncs, closes, renames and then syncs the folder. m_fd and m_temp tell which
 * resources are still held, and every failing step goes through fail(), which keeps the first
 * error and calls discard() to close and unlink the temporary. copyFileStaged drives the same
 * steps from a source file.
 */
#include "platform/files/StagedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvn {

namespace {

// The test hook run between closing the temporary and the rename; it is empty unless
// setBeforeRenameHook set one, and commit() skips it when empty.
testing::BeforeRenameHook &hook()
{
    static testing::BeforeRenameHook h;
    return h;
}

// The umask without changing it (umask(2) can only be read by setting it, which would race with other threads).
mode_t currentUmask()
{
    // Reads the "Umask:" line as octal, e.g. "Umask:\t0027" gives 027; when the file cannot be
    // read or holds no parsable line, 022 is assumed.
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

} // namespace

void testing::setBeforeRenameHook(BeforeRenameHook h)
{
    hook() = std::move(h);
}

StagedFile::StagedFile(const QString &targetPath, FileAccess access, Durability durability)
    : m_target(QFileInfo(targetPath).absoluteFilePath()), m_access(access), m_durability(durability)
{
}

StagedFile::~StagedFile()
{
    discard();
}

// Only the first failure's text is kept, so a later failing step does not hide the cause.
bool StagedFile::fail(const QString &why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
    discard();
    return false;
}

bool StagedFile::open()
{
    // Once open or failed, another call changes nothing and only reports whether the object is
    // still usable.
    if (m_failed || m_fd >= 0)
        return !m_failed;
    const QFileInfo target(m_target);
    const QString dir = target.absolutePath();
    // The temporary lives in the target's own folder, so the later rename stays on one file
    // system; for "/d/list.txt" the template is "/d/.list.txt.XXXXXX", and mkstemp fills in the
    // six X in place.
    QByteArray tmpl = QFile::encodeName(dir + QLatin1Char('/') + QLatin1Char('.') + target.fileName()) + ".XXXXXX";
    m_fd = ::mkstemp(tmpl.data()); // created 0600, so a secret is never readable by others
    if (m_fd < 0)
        return fail(sysError("cannot create a temporary file", errno) + QStringLiteral(" (") + dir + QLatin1Char(')'));
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    m_temp = QFile::decodeName(tmpl);
    return true;
}

bool StagedFile::write(const char *data, qint64 size)
{
    if (m_failed || (m_fd < 0 && !open()))
        return false;
    // write(2) may write less than asked or be interrupted, so the loop goes on until every byte
    // is out and restarts on EINTR.
    while (size > 0) {
        const ssize_t w = ::write(m_fd, data, static_cast<size_t>(size));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return fail(sysError("cannot write", errno));
        }
        data += w;
        size -= w;
    }
    return true;
}

bool StagedFile::commit()
{
    if (m_failed || (m_fd < 0 && !open()))
        return false;
    const QByteArray targetName = QFile::encodeName(m_target);
    // OwnerOnly keeps 0600; with Default an existing target's permission bits carry over,
    // otherwise a new file gets 0666 less the umask, e.g. 0644 under umask 022.
    mode_t mode = 0600;
    if (m_access == FileAccess::Default) {
        struct stat st {};
        if (::stat(targetName.constData(), &st) == 0)
            mode = st.st_mode & 07777;
        else
            mode = 0666 & ~currentUmask();
    }
    const bool durable = m_durability == Durability::Durable;
    if (::fchmod(m_fd, mode) != 0 || (durable && ::fsync(m_fd) != 0))
        return fail(sysError("cannot finish the file", errno));
    // m_fd is cleared before close so that fail() and discard() never close the same descriptor
    // again.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(sysError("cannot close the file", errno));

    if (hook() && !hook()(m_temp, m_target))
        return fail(QStringLiteral("write stopped before the rename"));

    if (::rename(QFile::encodeName(m_temp).constData(), targetName.constData()) != 0)
        return fail(sysError("cannot replace the file", errno));
    // After the rename the temporary name is gone, so it is forgotten and discard() has no file to
    // unlink.
    m_temp.clear();
    if (!durable)
        return true;

    // Make the rename itself durable.
    const int dfd = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened or synced does not fail the commit, since the file is already
    // in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void StagedFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
}

bool copyFileStaged(const QString &sourcePath, const QString &targetPath, FileAccess access, QString *error)
{
    auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()));
    StagedFile target(targetPath, access);
    if (!target.open())
        return failed(target.error());
    // Copies in 64 KiB pieces; any early return leaves the StagedFile to discard its temporary in
    // its destructor, so the target stays as it was.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0)
            return failed(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()));
        if (n == 0)
            break;
        if (!target.write(buffer.constData(), n))
            return failed(target.error());
    }
    if (!target.commit())
        return failed(target.error());
    return true;
}

} // namespace qvn
