#pragma once
// What the backup program does, apart from its window: it must run in the database folder (the folder it
// starts in, which is also its own folder), backs that folder's table files up into the archive "QVSTKS5.zip"
// on a chosen drive and into its "Backup" sub-folder, and restores them from the archive.
//
// The table files are never read while the database server has them: the server holds each one exclusively
// while it runs, so a backup takes a shared hold and a restore an exclusive one on every table file before it
// touches anything, keeps them to the end, and is refused ("in use") when it cannot have them.

#include "platform/sys/Volumes.h"
#include "platform/ui/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

inline constexpr char kBackupArchiveName[] = "QVSTKS5.zip";
inline constexpr char kUsersTableFile[] = "pwords.ff2";
inline constexpr char kBackupSubFolder[] = "Backup";

// A drive of the drive box: the folder the archive goes into and the text the box shows.
struct BackupDrive {
    QString folder;
    QString caption;
};

// The database folder's own volume first (the archive goes into the database folder itself), then every other
// volume (into its root folder, captioned with its label when it has one). The volume that holds the database
// folder is not listed twice.
QList<BackupDrive> BackupDrives(const QString &databaseFolder, const QList<qvn::sys::Volume> &volumes);

// The archive of a drive's folder: the existing file whatever the case of its name, else "QVSTKS5.zip".
QString BackupArchivePath(const QString &driveFolder);

// Whether the program runs in a database folder: "pwords.ff2" (any case) is in the folder it started in, and
// that is the program's own folder, where it reads and writes the files.
bool IsDatabaseFolder(const QString &startFolder, const QString &programFolder);

// The table files of a folder: its files named "*.FF2" in any case, in name order without regard to case.
QStringList TableFileNames(const QString &folder);

// Whether an archive entry may be restored: a plain table-file name, with no folder, no "..", no hidden name.
bool IsTableFileName(const QString &entryName);

// What the window shows when the work ends: its message box, and whether the program then ends.
struct BackupOutcome {
    bool complete = false;
    bool endsProgram = true;
    QString text;
    QString caption;
    qvn::ui::MsgType type = qvn::ui::MsgType::Information;
};

struct BackupJob {
    QString databaseFolder;
    QStringList tableFiles; // names in the database folder, as listed when the program started
    QString driveFolder;    // where the archive goes
    bool subFolder = true;  // also copy the table files into the "Backup" sub-folder
};

// Backs the table files up: holds them all (refused when the server has one, or when one holds a commit the
// server did not finish), writes the archive (the old one is replaced only by a complete new one) and, when
// asked, the copies in the sub-folder (each replaced only by a complete copy). status is told the step it
// goes on to.
BackupOutcome RunBackup(const BackupJob &job, const std::function<void(const QString &)> &status = {});

// Restores the table files of the archive into the database folder, all or nothing: refused while the server has
// any table file there; only entries with plain table-file names are taken. Each is taken out whole into a private
// folder first; then a marker is written (qvn::db::RestoreMarkerName), the tables are put in place, the stale
// rollback journal of each replaced table removed, and the marker removed after the last. A restore broken off
// in between leaves the marker, which keeps the server off the folder until the restore is run again. Restored
// files are owner-only.
struct RestoreHooks {
    // Told each table as it is put in place; false breaks the restore off there, as a crash would (tests).
    std::function<bool(const QString &name)> replaced;
};
BackupOutcome RunRestore(const QString &archivePath, const QString &databaseFolder, const RestoreHooks &hooks = {});

// Removes what a backup or restore that was broken off left in a folder: its hidden temporary files and folders
// (".QVSTKS5.zip.XXXXXX", ".<Table>.FF2.XXXXXX") and the work folder of a restore that never began to replace
// the tables.
void RemoveBrokenOffWork(const QString &folder);
