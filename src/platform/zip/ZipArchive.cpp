#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qvn::zip {

namespace {

QString codeText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString sysText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The end record of an archive without entries: libzip writes no file at all for one.
QByteArray emptyArchive()
{
    QByteArray b("PK\x05\x06", 4);
    b.append(18, '\0');
    return b;
}

bool syncFile(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The sources handed to the archive, each with a reference of our own, so that after a failed close the one
// that could not be read can still be asked for its error.
class KeptSources {
public:
    ~KeptSources()
    {
        for (auto &s : m_sources)
            zip_source_free(s.first);
    }
    void keep(zip_source_t *source, const QString &path)
    {
        zip_source_keep(source);
        m_sources.emplace_back(source, path);
    }
    // The input whose reading failed, with why; empty when every input was read.
    std::pair<QString, QString> failed() const
    {
        for (const auto &[source, path] : m_sources) {
            zip_error_t *e = zip_source_error(source);
            if (zip_error_code_zip(e) != ZIP_ER_OK)
                return {path, QString::fromLocal8Bit(zip_error_strerror(e))};
        }
        return {};
    }

private:
    std::vector<std::pair<zip_source_t *, QString>> m_sources;
};

} // namespace

ZipError::ZipError(Kind kind, const QString &path, const QString &message)
    : std::runtime_error(QStringLiteral("%1: %2").arg(path, message).toStdString()), m_kind(kind), m_path(path),
      m_message(message)
{
}

void writeArchive(const QString &archivePath, const QList<ZipInput> &inputs)
{
    const QFileInfo target(archivePath);
    const QString targetPath = target.absoluteFilePath();
    auto writeError = [&](const QString &why) { return ZipError(ZipError::Kind::WriteArchive, targetPath, why); };

    // A folder of our own (0700) beside the archive: libzip gives the file it writes the umask's permissions,
    // which no one else can use inside it; the rename out of it stays on the same volume.
    QByteArray work = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    if (!::mkdtemp(work.data()))
        throw writeError(sysText(errno));
    struct RemoveWork {
        QString folder;
        ~RemoveWork() { QDir(folder).removeRecursively(); }
    } removeWork{QFile::decodeName(work)};
    const QByteArray built = work + '/' + QFile::encodeName(target.fileName());

    {
        int code = 0;
        zip_t *za = zip_open(built.constData(), ZIP_CREATE | ZIP_EXCL, &code);
        if (!za)
            throw writeError(codeText(code));
        KeptSources kept;
        auto abandon = [&] { zip_discard(za); };
        for (const ZipInput &in : inputs) {
            zip_source_t *source = zip_source_file(za, QFile::encodeName(in.filePath).constData(), 0, -1);
            if (!source) {
                const QString why = QString::fromLocal8Bit(zip_strerror(za));
                abandon();
                throw ZipError(ZipError::Kind::ReadInput, in.filePath, why);
            }
            kept.keep(source, in.filePath);
            if (zip_file_add(za, in.entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(source); // the archive did not take its reference
                const QString why = QString::fromLocal8Bit(zip_strerror(za));
                abandon();
                throw writeError(why);
            }
        }
        if (zip_close(za) != 0) {
            const auto [input, inputWhy] = kept.failed();
            const QString why = QString::fromLocal8Bit(zip_strerror(za));
            abandon();
            if (!input.isEmpty())
                throw ZipError(ZipError::Kind::ReadInput, input, inputWhy);
            throw writeError(why);
        }
    }

    if (!QFileInfo::exists(QFile::decodeName(built))) {
        QFile empty(QFile::decodeName(built));
        if (!empty.open(QIODevice::WriteOnly) || empty.write(emptyArchive()) != emptyArchive().size() || !empty.flush())
            throw writeError(empty.errorString());
    }
    ::chmod(built.constData(), 0600); // refused by file systems without permissions (FAT), which is no error
    if (!syncFile(built, O_RDONLY))
        throw writeError(sysText(errno));
    if (::rename(built.constData(), QFile::encodeName(targetPath).constData()) != 0)
        throw writeError(sysText(errno));
    syncFile(QFile::encodeName(target.absolutePath()), O_RDONLY | O_DIRECTORY);
}

ZipReader::ZipReader(const QString &archivePath) : m_path(QFileInfo(archivePath).absoluteFilePath())
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        throw ZipError(ZipError::Kind::ReadArchive, m_path, codeText(code));
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

int ZipReader::count() const
{
    return int(zip_get_num_entries(m_zip, 0));
}

QString ZipReader::name(int index) const
{
    const char *n = zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    return n ? QString::fromUtf8(n) : QString();
}

void ZipReader::extract(int index, const std::function<void(const char *, qint64)> &sink) const
{
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipError(ZipError::Kind::ReadArchive, m_path,
                       QStringLiteral("entry %1: %2").arg(name(index), QString::fromLocal8Bit(zip_strerror(m_zip))));
    struct Close {
        zip_file_t *f;
        ~Close() { zip_fclose(f); }
    } close{file};
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw ZipError(
                ZipError::Kind::ReadArchive, m_path,
                QStringLiteral("entry %1: %2").arg(name(index), QString::fromLocal8Bit(zip_file_strerror(file))));
        if (n == 0)
            break;
        sink(buffer.constData(), n);
    }
}

} // namespace qvn::zip
