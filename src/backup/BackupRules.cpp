#include "backup/BackupRules.h"

#include "platform/files/FileLock.h"
#include "platform/files/FileLookup.h"
#include "platform/files/StagedFile.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using qvn::ui::MsgType;

namespace {

const QString kTableSuffix = QStringLiteral(".FF2");

QString canonical(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

// A journal that SQLite left beside a table file holds a commit the server did not finish: rolled back (or
// completed) by the next engine that opens the file, so until then the file alone is not the table.
bool hasUnfinishedCommit(const QString &tablePath)
{
    return QFileInfo(tablePath + QStringLiteral("-journal")).size() > 0;
}

// The "Backup" sub-folder, made when missing; empty when it cannot be made.
QString backupSubFolder(const QString &databaseFolder)
{
    QDir db(databaseFolder);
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
    QList<BackupDrive> drives{{folder, folder}};
    const QString ownRoot = QStorageInfo(folder).rootPath();
    for (const qvn::sys::Volume &v : volumes) {
        if (v.rootPath == ownRoot)
            continue;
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
    return canonical(startFolder) == canonical(programFolder) &&
           qvn::fileExistsNoCase(startFolder, QLatin1String(kUsersTableFile));
}

QStringList TableFileNames(const QString &folder)
{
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
    return entryName.size() > kTableSuffix.size() && entryName.endsWith(kTableSuffix, Qt::CaseInsensitive) &&
           !entryName.startsWith(QLatin1Char('.')) && !entryName.contains(QLatin1Char('/')) &&
           !entryName.contains(QLatin1Char('\\')) &&
           std::none_of(entryName.begin(), entryName.end(), [](QChar c) { return c.unicode() < 0x20; });
}

BackupOutcome RunBackup(const BackupJob &job, const std::function<void(const QString &)> &status)
{
    const QDir db(job.databaseFolder);
    std::vector<qvn::FileLock> holds;
    try {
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
    for (const QString &name : job.tableFiles)
        inputs.append({name, db.filePath(name)});
    try {
        qvn::zip::writeArchive(BackupArchivePath(job.driveFolder), inputs);
    } catch (const qvn::zip::ZipError &e) {
        if (e.kind() == qvn::zip::ZipError::Kind::ReadInput)
            return tableUnreadable(QFileInfo(e.path()).fileName(), e.message());
        return ending(QStringLiteral("This drive is not ready/valid. It could be a CD or other drive that does not "
                                     "have any media. Check your selected drive letter and try again."),
                      qvn::ui::applicationTitle(), MsgType::Custom);
    }

    if (job.subFolder) {
        if (status)
            status(QStringLiteral("Backing up to backup folder..."));
        const QString sub = backupSubFolder(job.databaseFolder);
        if (sub.isEmpty())
            return ending(QStringLiteral("Unable to make the backup folder %1.")
                              .arg(db.filePath(QLatin1String(kBackupSubFolder))),
                          QStringLiteral("Backup Error"), MsgType::Error);
        for (const QString &name : job.tableFiles) {
            QString why;
            if (!qvn::copyFileStaged(db.filePath(name), qvn::resolveFileNoCase(sub, name), qvn::FileAccess::OwnerOnly,
                                     &why))
                return ending(
                    QStringLiteral("Unable to copy the table file %1 into the backup folder (%2).").arg(name, why),
                    QStringLiteral("Backup Error"), MsgType::Error);
        }
    }
    return BackupOutcome{true, true,
                         QStringLiteral("Backup complete. %1 files were copied.").arg(job.tableFiles.size()),
                         QStringLiteral("QV Backup"), MsgType::Information};
}

namespace {

BackupOutcome restoreFailed(const QString &why, bool someRestored)
{
    return BackupOutcome{false, false,
                         why + (someRestored ? QStringLiteral(" Some files were restored before the error.")
                                             : QStringLiteral(" No file was restored.")),
                         qvn::ui::applicationTitle(), MsgType::Error};
}

struct StagingFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Puts a restored table in place with its stale journal out of the way: the journal is moved aside first, so
// no engine can roll it back into the restored file, and comes back if the table cannot be replaced.
bool replaceTable(qvn::StagedFile &restored, QString *why)
{
    const QString journal = restored.targetPath() + QStringLiteral("-journal");
    const QString aside = restored.tempPath() + QStringLiteral("-journal");
    const bool hadJournal = QFileInfo::exists(journal);
    if (hadJournal && !QFile::rename(journal, aside)) {
        *why = QStringLiteral("%1 cannot be moved aside").arg(journal);
        return false;
    }
    if (!restored.commit()) {
        if (hadJournal)
            QFile::rename(aside, journal);
        *why = QStringLiteral("%1: %2").arg(restored.targetPath(), restored.error());
        return false;
    }
    if (hadJournal)
        QFile::remove(aside);
    return true;
}

} // namespace

BackupOutcome RunRestore(const QString &archivePath, const QString &databaseFolder)
{
    std::vector<qvn::FileLock> holds;
    try {
        if (!holdAll(databaseFolder, TableFileNames(databaseFolder), qvn::FileLock::Mode::Exclusive, holds))
            return ending(QStringLiteral("One or more files are in use. Unable to restore. Make sure all other "
                                         "workstations are closed and try it again."),
                          QStringLiteral("Restore"), MsgType::Error);
    } catch (const std::runtime_error &e) {
        return restoreFailed(QString::fromStdString(e.what()) + QLatin1Char('.'), false);
    }

    std::vector<std::unique_ptr<qvn::StagedFile>> staged;
    try {
        const qvn::zip::ZipReader reader(archivePath);
        for (int i = 0; i < reader.count(); ++i) {
            const QString name = reader.name(i);
            if (!IsTableFileName(name))
                continue;
            auto file = std::make_unique<qvn::StagedFile>(qvn::resolveFileNoCase(databaseFolder, name),
                                                          qvn::FileAccess::OwnerOnly);
            if (!file->open())
                throw StagingFailed(file->error().toStdString());
            reader.extract(i, [&file](const char *data, qint64 size) {
                if (!file->write(data, size))
                    throw StagingFailed(file->error().toStdString());
            });
            staged.push_back(std::move(file));
        }
    } catch (const qvn::zip::ZipError &e) {
        return restoreFailed(QStringLiteral("Unable to restore from %1: %2.").arg(archivePath, e.message()), false);
    } catch (const StagingFailed &e) {
        return restoreFailed(
            QStringLiteral("Unable to restore from %1: %2.").arg(archivePath, QString::fromStdString(e.what())), false);
    }

    for (std::size_t i = 0; i < staged.size(); ++i) {
        QString why;
        if (!replaceTable(*staged[i], &why))
            return restoreFailed(QStringLiteral("Unable to restore %1.").arg(why), i > 0);
    }
    return BackupOutcome{true, true,
                         QStringLiteral("Restore files operation complete. You should now run the \"rebuild data "
                                        "files\" option on the Tools Menu to update your data files."),
                         QStringLiteral("Restore Complete"), MsgType::Information};
}
