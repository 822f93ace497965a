/*
 * Builds paths under the start folder and rewrites or removes marker files, matching existing
 * names without regard to case. The marker's bytes are the source's, so only its presence carries
 * meaning.
 */
#include "shell/common/StartFolder.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"

#include <QFile>

QString StartFolder;

QString UlsFolder()
{
    return StartFolder + QStringLiteral("/uls");
}

QString UlsPath(const QString &fileName)
{
    return qvn::resolveFileNoCase(UlsFolder(), fileName);
}

bool SetMarkerFile(const QString &folder, const QString &marker, const QString &source, bool present)
{
    const QString path = qvn::resolveFileNoCase(folder, marker);
    // A marker that is already absent counts as removed.
    if (!present)
        return !QFile::exists(path) || QFile::remove(path);
    QByteArray contents;
    QFile from(qvn::resolveFileNoCase(folder, source));
    // A source that cannot be opened leaves contents empty, and the marker is still written.
    if (from.open(QIODevice::ReadOnly))
        contents = from.readAll();
    return qvn::writeFileAtomically(path, contents);
}
