/*
 * Backs up and restores the .FF2 table files of a database folder. RunBackup holds each listed
 * table shared and refuses when a restore marker or an unfinished journal is present. It then
 * writes the zip archive to the chosen drive and, if asked, copies each table into the "Backup"
 * sub-folder. RunRestore holds every table exclusively and unpacks the archive's tables into a
 * private work folder. It then writes a durable marker, renames each table into place and removes
 * the marker last. Both runs first call RemoveBrokenOffWork to clear temporary files left by
 * interrupted runs.
 */
#include "backup/BackupRules.h"

#include "platform/db/TableFile.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileLookup.h"
#include "platform/files/StagedFile.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using qvn::ui::MsgType;

namespace {

// Always compared case-insensitively, so ".ff2" matches too.
const QString kTableSuffix = QStringLiteral(".FF2");

QString canonical(const QString &folder)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path stands
    // in then, so comparisons still work.
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

// A journal that SQLite left beside a table file holds a commit the server did not finish: rolled back (or
// completed) by the next engine that opens the file, so until then the file alone is not the table.
bool hasUnfinishedCommit(const QString &tablePath)
{
    // A missing journal has size 0, and so does an empty one; neither counts as unfinished.
    return QFileInfo(tablePath + QStringLiteral("-journal")).size() > 0;
}

// The "Backup" sub-folder, made when missing; empty when it cannot be made.
QString backupSubFolder(const QString &databaseFolder)
{
    QDir db(databaseFolder);
    // Searched case-insensitively, with hidden entries included, so an existing "backup" or
    // "BACKUP" folder is reused instead of a second one being made.
    const QStringList dirs = db.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &d : dirs)
        if (d.compare(QLatin1String(kBackupSubFolder), Qt::CaseInsensitive) == 0)
            return db.filePath(d);
    return db.mkdir(QLatin1String(kBackupSubFolder)) ? db.filePath(QLatin1String(kBackupSubFolder)) : QString();
}

// Holds every table file of the list in the mode asked: false when one is in use; throws std::runtime_error
// when one cannot be opened.
bool holdAll(const QString &folder, const QStringList &names, qvn::FileLock::Mode mode,
             std::vector<qvn::FileLock> &holds)
{
    const QDir dir(folder);
    for (const QString &name : names) {
        qvn::FileLock hold;
        // On a refusal the locks already taken stay in the caller's vector. When a lock throws,
        // holds.size() equals the index of the failing name.
        if (!hold.tryLock(dir.filePath(name), mode))
            return false;
        holds.push_back(std::move(hold));
    }
    return true;
}

BackupOutcome ending(const QString &text, const QString &caption, MsgType type)
{
    return BackupOutcome{false, true, text, caption, type};
}

BackupOutcome filesInUse()
{
    return ending(QStringLiteral("One or more files are in use. Unable to backup. Make sure all other workstations "
                                 "are closed and try it again."),
                  QStringLiteral("Backup Error"), MsgType::Error);
}

BackupOutcome tableUnreadable(const QString &name, const QString &why)
{
    return ending(QStringLiteral("Unable to read the table file %1 (%2). Nothing was backed up; an earlier backup "
                                 "on the drive is kept.")
                      .arg(name, why),
                  QStringLiteral("Backup Error"), MsgType::Error);
}

} // namespace

QList<BackupDrive> BackupDrives(const QString &databaseFolder, const QList<qvn::sys::Volume> &volumes)
{
    const QString folder = canonical(databaseFolder);
    // The first entry is always the database folder itself, labelled with its own path.
    QList<BackupDrive> drives{{folder, folder}};
    const QString ownRoot = QStorageInfo(folder).rootPath();
    for (const qvn::sys::Volume &v : volumes) {
        // Volumes on the database folder's own disk are skipped, so that disk is listed once.
        if (v.rootPath == ownRoot)
            continue;
        // A named volume is labelled like "/media/usb  [STICK]"; an unnamed one shows only its
        // root path.
        drives.append({v.rootPath, v.name.isEmpty() ? v.rootPath : QStringLiteral("%1  [%2]").arg(v.rootPath, v.name)});
    }
    return drives;
}

QString BackupArchivePath(const QString &driveFolder)
{
    return qvn::resolveFileNoCase(driveFolder, QLatin1String(kBackupArchiveName));
}

bool IsDatabaseFolder(const QString &startFolder, const QString &programFolder)
{
    // True only when the program was started in its own folder and the users table file is there.
    return canonical(startFolder) == canonical(programFolder) &&
           qvn::fileExistsNoCase(startFolder, QLatin1String(kUsersTableFile));
}

QStringList TableFileNames(const QString &folder)
{
    // QDir::Files without Hidden skips dot files. The list is filtered by suffix and then sorted
    // case-insensitively, so "a.FF2" comes before "B.ff2".
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !n.endsWith(kTableSuffix, Qt::CaseInsensitive); }),
                names.end());
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool IsTableFileName(const QString &entryName)
{
    // Rejects a bare ".FF2", hidden names, names with either slash and names with control
    // characters. An archive entry that passes can only name a file directly inside the folder it
    // is unpacked into.
    return entryName.size() > kTableSuffix.size() && entryName.endsWith(kTableSuffix, Qt::CaseInsensitive) &&
           !entryName.startsWith(QLatin1Char('.')) && !entryName.contains(QLatin1Char('/')) &&
           !entryName.contains(QLatin1Char('\\')) &&
           std::none_of(entryName.begin(), entryName.end(), [](QChar c) { return c.unicode() < 0x20; });
}

BackupOutcome RunBackup(const BackupJob &job, const std::function<void(const QString &)> &status)
{
    const QDir db(job.databaseFolder);
    // Checked before any cleanup. RemoveBrokenOffWork keeps the restore's work folder only while
    // this marker exists.
    if (QFileInfo::exists(db.filePath(QLatin1String(qvn::db::RestoreMarkerName))))
        return ending(QStringLiteral("A restore into this folder was broken off: its table files are partly from the "
                                     "archive. Run the restore again before you back the folder up."),
                      QStringLiteral("Backup Error"), MsgType::Error);
    RemoveBrokenOffWork(job.databaseFolder);
    RemoveBrokenOffWork(job.driveFolder);
    std::vector<qvn::FileLock> holds;
    try {
        // The locks stay in holds until RunBackup returns, so they cover the journal check, the
        // archive and the sub-folder copies.
        if (!holdAll(job.databaseFolder, job.tableFiles, qvn::FileLock::Mode::Shared, holds))
            return filesInUse();
    } catch (const std::runtime_error &e) {
        // The files before it are held: it is the next one of the list.
        return tableUnreadable(job.tableFiles.value(int(holds.size())), QString::fromStdString(e.what()));
    }
    for (const QString &name : job.tableFiles)
        if (hasUnfinishedCommit(db.filePath(name)))
            return ending(QStringLiteral("The table file %1 holds a change that the database server did not finish "
                                         "(it stopped without closing its files). Start the database server once on "
                                         "this folder, which settles the file, stop it, and try the backup again.")
                              .arg(name),
                          QStringLiteral("Backup Error"), MsgType::Error);

    QList<qvn::zip::ZipInput> inputs;
    // Each archive entry takes the bare file name; its contents are read from the full path in the
    // database folder.
    for (const QString &name : job.tableFiles)
        inputs.append({name, db.filePath(name)});
    try {
        qvn::zip::writeArchive(BackupArchivePath(job.driveFolder), inputs);
    } catch (const qvn::zip::ZipError &e) {
        // Only ReadInput errors name a table. Every other zip error is reported as a drive that is
        // not ready.
        if (e.kind() == qvn::zip::ZipError::Kind::ReadInput)
            return tableUnreadable(QFileInfo(e.path()).fileName(), e.message());
        return ending(QStringLiteral("This drive is not ready/valid. It could be a CD or other drive that does not "
                                     "have any media. Check your selected drive letter and try again."),
                      qvn::ui::applicationTitle(), MsgType::Custom);
    }

    if (job.subFolder) {
        if (status)
            status(QStringLiteral("Backing up to backup folder..."));
        // Reached only after the archive was written, so a failure from here on leaves that
        // archive in place.
        const QString sub = backupSubFolder(job.databaseFolder);
        if (!sub.isEmpty())
            RemoveBrokenOffWork(sub);
        if (sub.isEmpty())
            return ending(QStringLiteral("Unable to make the backup folder %1.")
                              .arg(db.filePath(QLatin1String(kBackupSubFolder))),
                          QStringLiteral("Backup Error"), MsgType::Error);
        for (const QString &name : job.tableFiles) {
            QString why;
            // Each table is staged and then committed under its final name with owner-only access;
            // why receives the reason on failure.
            if (!qvn::copyFileStaged(db.filePath(name), qvn::resolveFileNoCase(sub, name), qvn::FileAccess::OwnerOnly,
                                     &why))
                return ending(
                    QStringLiteral("Unable to copy the table file %1 into the backup folder (%2).").arg(name, why),
                    QStringLiteral("Backup Error"), MsgType::Error);
        }
    }
    // The count is the number of names in job.tableFiles, all of which reached the archive and,
    // when asked, the sub-folder.
    return BackupOutcome{true, true,
                         QStringLiteral("Backup complete. %1 files were copied.").arg(job.tableFiles.size()),
                         QStringLiteral("QV Backup"), MsgType::Information};
}

namespace {

BackupOutcome restoreFailed(const QString &why)
{
    return BackupOutcome{false, false, why + QStringLiteral(" No file was restored."), qvn::ui::applicationTitle(),
                         MsgType::Error};
}

// A type of its own, so the restore's catch can tell staging failures apart from zip errors.
struct StagingFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes a rename or removal in a folder outlast a crash of the system.
void syncFolder(const QString &folder)
{
    // fsync on the directory itself; if the folder cannot be opened, the step is silently skipped.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The marker that says the table files are being replaced: written and made durable before the first one.
bool writeRestoreMarker(const QString &path, const QString &archivePath)
{
    qvn::StagedFile marker(path, qvn::FileAccess::OwnerOnly);
    const QByteArray text = QStringLiteral("A restore from %1 began to replace the table files of this folder and did "
                                           "not finish. Run the restore again.\n")
                                .arg(archivePath)
                                .toUtf8();
    // Stops at the first step that fails and returns false; the marker exists under its name only
    // after commit.
    return marker.open() && marker.write(text) && marker.commit();
}

} // namespace

void RemoveBrokenOffWork(const QString &folder)
{
    // The temporary names a staged file, an archive being written and a restore use: ".<name>.XXXXXX".
    static const QRegularExpression leftover(
        QStringLiteral("^\\.(.+\\.ff2|qvstks5\\.zip)\\.[A-Za-z0-9]{6}(-journal)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (!leftover.match(e.fileName()).hasMatch())
            continue;
        // A matching directory is emptied and removed. A matching symlink is removed itself, not
        // followed.
        if (e.isDir() && !e.isSymLink())
            QDir(e.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(e.absoluteFilePath());
    }
    // The work folder of a restore that never reached its marker holds nothing anyone needs.
    if (!QFileInfo::exists(dir.filePath(QLatin1String(qvn::db::RestoreMarkerName))))
        QDir(dir.filePath(QLatin1String(qvn::db::RestoreWorkFolderName))).removeRecursively();
}

BackupOutcome RunRestore(const QString &archivePath, const QString &databaseFolder, const RestoreHooks &hooks)
{
    std::vector<qvn::FileLock> holds;
    try {
        // Every table now in the folder is locked exclusively: no other user may have any of them
        // open while they are replaced.
        if (!holdAll(databaseFolder, TableFileNames(databaseFolder), qvn::FileLock::Mode::Exclusive, holds))
            return ending(QStringLiteral("One or more files are in use. Unable to restore. Make sure all other "
                                         "workstations are closed and try it again."),
                          QStringLiteral("Restore"), MsgType::Error);
    } catch (const std::runtime_error &e) {
        return restoreFailed(QString::fromStdString(e.what()) + QLatin1Char('.'));
    }
    // Cleanup runs only after the locks are taken.
    RemoveBrokenOffWork(databaseFolder);
    RemoveBrokenOffWork(QFileInfo(archivePath).absolutePath());

    // The archive's tables are taken out whole into a private folder first: a broken archive or a full disk
    // leaves the data folder as it was.
    const QDir db(databaseFolder);
    const QString work = db.filePath(QLatin1String(qvn::db::RestoreWorkFolderName));
    const QString marker = db.filePath(QLatin1String(qvn::db::RestoreMarkerName));
    // Read before the work folder is cleared. If an earlier restore broke off during its renames,
    // this run redoes every table from the archive and keeps the existing marker.
    const bool finishing = QFileInfo::exists(marker);
    QDir(work).removeRecursively();
    // The work folder is made fresh on each run and limited to its owner (read, write, search).
    if (!db.mkpath(QLatin1String(qvn::db::RestoreWorkFolderName)) ||
        !QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return restoreFailed(QStringLiteral("Unable to make the folder %1.").arg(work));
    // Removes the work folder on every return, whether after a failed unpack, a failed rename or
    // success.
    struct RemoveWork {
        QString folder;
        ~RemoveWork() { QDir(folder).removeRecursively(); }
    } removeWork{work};

    QStringList names;
    try {
        const qvn::zip::ZipReader reader(archivePath);
        for (int i = 0; i < reader.count(); ++i) {
            const QString name = reader.name(i);
            // Duplicate names are compared case-insensitively: for "Stock.FF2" and then
            // "STOCK.FF2", only the first is unpacked.
            if (!IsTableFileName(name) || names.contains(name, Qt::CaseInsensitive))
                continue;
            qvn::StagedFile file(QDir(work).filePath(name), qvn::FileAccess::OwnerOnly);
            if (!file.open())
                throw StagingFailed(file.error().toStdString());
            // Throwing from the chunk callback stops the extraction at the first failed write.
            reader.extract(i, [&file](const char *data, qint64 size) {
                if (!file.write(data, size))
                    throw StagingFailed(file.error().toStdString());
            });
            if (!file.commit())
                throw StagingFailed(file.error().toStdString());
            names.append(name);
        }
    } catch (const qvn::zip::ZipError &e) {
        return restoreFailed(QStringLiteral("Unable to restore from %1: %2.").arg(archivePath, e.message()));
    } catch (const StagingFailed &e) {
        return restoreFailed(
            QStringLiteral("Unable to restore from %1: %2.").arg(archivePath, QString::fromStdString(e.what())));
    }
    // Written only after every table is staged, so a failure before this point leaves the data
    // folder untouched and unmarked.
    if (!finishing && !writeRestoreMarker(marker, archivePath))
        return restoreFailed(QStringLiteral("Unable to write the file %1.").arg(marker));

    // From here until the marker goes the folder is half the one and half the other: a step that fails leaves the
    // marker, and running the restore again finishes the work.
    for (const QString &name : std::as_const(names)) {
        const QString target = qvn::resolveFileNoCase(databaseFolder, name);
        // A stale rollback journal of the old table must never be rolled back into the restored one.
        QFile::remove(target + QStringLiteral("-journal"));
        // The work folder is inside the database folder, so each rename replaces a table in one
        // step on the same file system. A failure leaves the marker in place for a second run.
        if (::rename(QFile::encodeName(QDir(work).filePath(name)).constData(), QFile::encodeName(target).constData()) !=
            0)
            return BackupOutcome{false, false,
                                 QStringLiteral("Unable to restore %1 (%2). The restore is not finished: run it again "
                                                "before the database is used.")
                                     .arg(target, QString::fromLocal8Bit(std::strerror(errno))),
                                 qvn::ui::applicationTitle(), MsgType::Error};
        // A hook that returns false stops the loop; the marker stays, just as for a failed rename.
        if (hooks.replaced && !hooks.replaced(name))
            return BackupOutcome{false, false, QStringLiteral("Restore broken off."), qvn::ui::applicationTitle(),
                                 MsgType::Error};
    }
    // The first sync makes the renames durable before the marker goes. The second makes the
    // marker's removal durable.
    syncFolder(databaseFolder);
    QFile::remove(marker);
    syncFolder(databaseFolder);
    return BackupOutcome{true, true,
                         QStringLiteral("Restore files operation complete. You should now run the \"rebuild data "
                                        "files\" option on the Tools Menu to update your data files."),
                         QStringLiteral("Restore Complete"), MsgType::Information};
}
