/*
 * Runs one replacement through a StagedFile: open, write and commit in that order, each later step
 * skipped once one fails, then hands back the file's error.
 */
#include "platform/files/AtomicFile.h"

#include "platform/files/StagedFile.h"

namespace qvn {

bool writeFileAtomically(const QString &path, const QByteArray &data, FileAccess access, QString *error,
                         Durability durability)
{
    StagedFile file(path, access, durability);
    if (file.open() && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.error();
    return false;
}

} // namespace qvn
