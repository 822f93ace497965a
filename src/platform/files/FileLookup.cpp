/*
 * Looks a name up in a folder first as spelled, then against each listed file entry with case
 * ignored; resolveFileNoCase and fileExistsNoCase both build on findExistingFileNoCase.
 */
#include "platform/files/FileLookup.h"

#include <QDir>
#include <QFileInfo>

namespace qvn {

QString findExistingFileNoCase(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(fileName));
    if (exact.exists() && !exact.isDir())
        return exact.filePath();
    // The listing holds only names directly in this folder, so a name with a folder part can match
    // only exactly.
    if (fileName.contains(QLatin1Char('/')))
        return {};
    // Sorted by name, so without an exact match the same one of "SetEm.qvs" and "SetEM.qvs" is
    // chosen each time.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &n : names) {
        if (n.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    }
    return {};
}

QString resolveFileNoCase(const QString &folder, const QString &fileName)
{
    const QString found = findExistingFileNoCase(folder, fileName);
    return found.isEmpty() ? QDir(folder).filePath(fileName) : found;
}

bool fileExistsNoCase(const QString &folder, const QString &fileName)
{
    return !findExistingFileNoCase(folder, fileName).isEmpty();
}

} // namespace qvn
