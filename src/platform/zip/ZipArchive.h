#pragma once
// Standard zip archives through libzip: one archive written whole from files on disk, and the entries of an
// archive read back one at a time. Entries are named as the caller says (the backup stores plain file names);
// what an entry's name may be is the caller's rule, never trusted here.

#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

struct zip;

namespace qvn::zip {

class ZipError : public std::runtime_error {
public:
    enum class Kind {
        ReadInput,    // a file to be archived could not be read (path() names it)
        WriteArchive, // the archive could not be written where it was to go
        ReadArchive,  // the archive is missing, damaged or holds what cannot be read
    };
    ZipError(Kind kind, const QString &path, const QString &message);
    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_path;
    QString m_message;
};

struct ZipInput {
    QString entryName;
    QString filePath;
};

// Writes the archive at archivePath holding each input file under its entry name, compressed, in the order
// given. It is built in a temporary folder beside the archive and renamed over the old one only once it is
// complete and on disk, so a failure leaves the old archive as it was and nothing else behind. The archive
// holds copies of whatever it is given, so it is owner-only (where the file system keeps permissions). Throws
// ZipError ReadInput or WriteArchive.
void writeArchive(const QString &archivePath, const QList<ZipInput> &inputs);

class ZipReader {
public:
    // Throws ZipError ReadArchive when the file is missing or is not a zip archive.
    explicit ZipReader(const QString &archivePath);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    int count() const;
    // The entry's name as stored (UTF-8, or guessed from the old DOS code page), unchecked.
    QString name(int index) const;
    // Hands the entry's bytes to sink in pieces, checked against the entry's CRC at the end. Throws ZipError
    // ReadArchive when the entry cannot be read whole (damaged, encrypted, a method libzip lacks); what sink
    // throws passes through.
    void extract(int index, const std::function<void(const char *data, qint64 size)> &sink) const;

private:
    QString m_path;
    ::zip *m_zip = nullptr;
};

} // namespace qvn::zip
