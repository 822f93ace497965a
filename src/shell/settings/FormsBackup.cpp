/*
 * Refreshes the two backups: for each settings file the old backup is removed first, then the
 * file, if present, is copied into its place.
 */
#include "shell/settings/FormsBackup.h"

#include "platform/files/FileLookup.h"
#include "shell/settings/SettingsRecords.h"

#include <QFile>

bool BackupFormsSettings(const QString &ulsFolder)
{
    bool ok = true;
    const std::pair<const char *, const char *> copies[] = {{qvn::kFormsFile, qvn::kFormsBackupFile},
                                                            {qvn::kPOFormsFile, qvn::kPOFormsBackupFile}};
    for (const auto &[from, to] : copies) {
        const QString target = qvn::resolveFileNoCase(ulsFolder, QString::fromLatin1(to));
        // QFile::copy refuses to overwrite an existing file, so the old backup must go first; when
        // the source is missing no backup remains.
        QFile::remove(target);
        const QString source = qvn::resolveFileNoCase(ulsFolder, QString::fromLatin1(from));
        if (QFile::exists(source) && !QFile::copy(source, target))
            ok = false;
    }
    return ok;
}
