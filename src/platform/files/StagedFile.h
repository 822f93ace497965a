#pragma once
// A file written under a temporary name in the folder of its target and put in place by commit(): until the
// rename, readers of the target see the old file whole, and a write that fails or is abandoned leaves the old
// file as it was and no temporary file behind. The temporary file is owner-only from the moment it exists, so
// a secret written into it is never readable by others, whatever the target ends up as.

#include "platform/files/AtomicFile.h"

#include <QByteArray>
#include <QString>

namespace qvn {

class StagedFile {
public:
    // access: OwnerOnly gives the target 0600; Default keeps the permission bits of an existing target and
    // gives a new one 0666 less the umask.
    explicit StagedFile(const QString &targetPath, FileAccess access = FileAccess::Default,
                        Durability durability = Durability::Durable);
    ~StagedFile(); // discards what was not committed
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Each step returns false once anything failed (error() says why); after a failure only discard() is
    // left, and it is what the destructor does anyway. The target's folder must exist.
    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Renames the temporary file over the target; when Durable, syncs it before and makes the rename durable.
    bool commit();
    void discard();

    QString targetPath() const { return m_target; }
    QString tempPath() const { return m_temp; }
    QString error() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_target;
    FileAccess m_access;
    Durability m_durability;
    QString m_temp;
    QString m_error;
    int m_fd = -1;
    bool m_failed = false;
};

// Copies a file through a StagedFile: the target is replaced only by a complete copy. False with *error
// (when given) naming what failed.
bool copyFileStaged(const QString &sourcePath, const QString &targetPath, FileAccess access = FileAccess::Default,
                    QString *error = nullptr);

} // namespace qvn
