#include "shell/common/StartFolder.h"

#include "platform/files/FileLookup.h"

QString StartFolder;

QString UlsFolder()
{
    return StartFolder + QStringLiteral("/uls");
}

QString UlsPath(const QString &fileName)
{
    return qvn::resolveFileNoCase(UlsFolder(), fileName);
}
