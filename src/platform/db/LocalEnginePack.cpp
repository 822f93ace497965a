#include "platform/db/LocalEngineInternal.h"

#include "platform/db/DbError.h"
#include "platform/db/TableFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <system_error>
#include <thread>

namespace qvn::db {

namespace {

using detail::EngineShared;
using detail::fileNameOf;

void runTask(const std::shared_ptr<EngineShared> &shared, int id, QString path, int indexNumber)
{
    TaskStatus status;
    status.known = true;
    status.finished = true;
    sqlite3 *db = nullptr;
    const QString file = fileNameOf(path);
    // The task rewrites the whole file: it takes its turn in the writer queue like a session.
    detail::FolderState &folder = *shared->state;
    const quint64 turn = detail::newSessionId();
    detail::SqliteWait wait;
    wait.state = &folder;
    bool queued = false;
    try {
        folder.takeWriteLock(turn, path, file, wait);
        queued = true;
        wait.deadlineSet = false;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, detail::kTableFileVfs) !=
            SQLITE_OK)
            throw DbError(DbError::Kind::Io, QStringLiteral("The table file %1 cannot be opened").arg(file));
        detail::registerCollation(db);
        sqlite3_busy_handler(db, &detail::FolderState::sqliteBusy, &wait);
        auto run = [&](const QString &sql) {
            char *err = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err ? err : "error");
                sqlite3_free(err);
                throw DbError(DbError::Kind::Io, QStringLiteral("%1: %2").arg(file, msg));
            }
        };
        if (indexNumber < 0) {
            run(QStringLiteral("VACUUM"));
        } else {
            sqlite3_stmt *st = nullptr;
            QByteArray json;
            if (sqlite3_prepare_v2(db, "SELECT value FROM qvn_meta WHERE key = 'definition'", -1, &st, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                json = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                  sqlite3_column_bytes(st, 0));
            sqlite3_finalize(st);
            const TableDef def = detail::definitionFromJson(json, file);
            if (indexNumber > def.indexes.size())
                throw DbError(DbError::Kind::BadName,
                              QStringLiteral("Table %1 has no index number %2").arg(def.name).arg(indexNumber));
            // Index 0 is the insertion order itself: there is nothing to rebuild.
            if (indexNumber > 0)
                run(QStringLiteral("REINDEX %1").arg(detail::indexSqlName(def.indexes[indexNumber - 1].name)));
        }
    } catch (const DbError &e) {
        status.failed = true;
        status.error = e.message();
    }
    sqlite3_close_v2(db);
    folder.stopWaiting(wait);
    if (queued)
        folder.giveBackWriteLocks(turn, {path});
    std::lock_guard guard(shared->mutex);
    shared->tasks[id] = status;
    shared->runningTasks.remove(file.toLower());
    --shared->taskThreads;
    shared->taskThreadEnded.notify_all();
}

// The statuses of ended tasks are kept for the clients polling them, but not without end: a
// client that starts task after task must not make the engine hold them all.
constexpr int kKeptTaskStatuses = 256;

void forgetOldTasks(EngineShared &shared)
{
    if (shared.tasks.size() <= kKeptTaskStatuses)
        return;
    QList<int> ended;
    for (auto it = shared.tasks.cbegin(); it != shared.tasks.cend(); ++it)
        if (it->finished)
            ended.append(it.key());
    std::sort(ended.begin(), ended.end());
    for (qsizetype i = 0; i < ended.size() && shared.tasks.size() > kKeptTaskStatuses; ++i)
        shared.tasks.remove(ended[i]);
}

} // namespace

namespace detail {

namespace {

// The name of the commit record (SQLite's super-journal) a hot rollback journal refers to; empty
// when the journal is not hot or takes part in no commit of several files. SQLite keeps the name
// at the journal's end: the name, its length and checksum (big-endian), then the journal magic.
QString superJournalOf(const QString &journal)
{
    static const uchar magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = f.size();
    // A journal whose header SQLite has cleared (or never finished) is not played back.
    if (size < 8 + 16 || f.read(8) != QByteArray(reinterpret_cast<const char *>(magic), 8))
        return {};
    f.seek(size - 16);
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || tail.mid(8) != QByteArray(reinterpret_cast<const char *>(magic), 8))
        return {};
    const quint32 length = qFromBigEndian<quint32>(tail.constData());
    quint32 checksum = qFromBigEndian<quint32>(tail.constData() + 4);
    if (length == 0 || qint64(length) > size - 24)
        return {};
    f.seek(size - 16 - length);
    const QByteArray name = f.read(length);
    if (name.size() != qsizetype(length))
        return {};
    for (const char c : name)
        checksum -= quint32(qint32(c)); // as SQLite sums it: char by char, signed
    return checksum == 0 ? QFile::decodeName(name) : QString();
}

QStringList journalsIn(const QDir &dir)
{
    QStringList out;
    for (const QString &n : dir.entryList(QDir::Files | QDir::Hidden))
        if (n.endsWith(QLatin1String(".FF2-journal"), Qt::CaseInsensitive))
            out.append(dir.filePath(n));
    return out;
}

} // namespace

void settleFolder(const QString &folder)
{
    const QDir dir(folder);
    const QString marker = dir.filePath(QLatin1String(RestoreMarkerName));
    if (QFileInfo::exists(marker))
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("The data folder %1 holds a restore that was broken off: some of its table files "
                                     "are from the backup archive and some from before, as the file %2 says. Run "
                                     "the restore of the backup program (QVNBKUP) again to finish it; the folder is "
                                     "not opened until then.")
                          .arg(folder, marker),
                      {}, marker);
    const QString system = dir.filePath(QStringLiteral(".qvnsys"));
    const bool systemThere = QFileInfo(system).isDir();
    for (const QString &journal : journalsIn(dir)) {
        const QString record = superJournalOf(journal);
        if (record.isEmpty() || QFileInfo::exists(record))
            continue;
        // Gone from our own ".qvnsys": SQLite removes it at the commit point, so the commit was
        // done. Named in another folder, or ours is gone altogether: nobody can tell.
        const bool passedCommitPoint = systemThere && QFileInfo(record).absolutePath() == system;
        if (!passedCommitPoint)
            throw DbError(DbError::Kind::Io,
                          QStringLiteral("The data folder %1 holds a commit of several tables that was cut off, and "
                                         "its commit record is not at %2, where the table file %3 says it is (was the "
                                         "folder moved, or its .qvnsys folder removed, after the program or the server "
                                         "stopped?). The folder is not opened: put it back where it was, or the "
                                         "record back in place, and start again.")
                              .arg(folder, record, fileNameOf(journal.chopped(int(qstrlen("-journal"))))),
                          {}, record);
    }
    // The commit journals of the work folder hold table pages: as private as the tables.
    if (!QDir(folder).mkpath(QStringLiteral(".qvnsys")) ||
        !QFile::setPermissions(system, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw DbError(DbError::Kind::Io, QStringLiteral("The data folder %1 cannot be written").arg(folder), {},
                      folder);

    // The ids of recent commits live in the commit record database, written in the same commit as
    // the tables (SessionBackend::commitTransactionAs).
    {
        sqlite3 *db = nullptr;
        const QByteArray path = QFile::encodeName(QDir(system).filePath(QStringLiteral("commit.db")));
        const QByteArray sql = QByteArrayLiteral("CREATE TABLE IF NOT EXISTS ") + kCommitIdTable +
                               QByteArrayLiteral("(id TEXT PRIMARY KEY, stamp INTEGER NOT NULL)");
        const int rc =
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, detail::kTableFileVfs);
        const bool made = rc == SQLITE_OK && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(db);
        if (!made)
            throw DbError(DbError::Kind::Io, QStringLiteral("The data folder %1 cannot be written").arg(folder), {},
                          folder);
    }

    // Reading each table with a journal once makes SQLite settle it now.
    for (const QString &journal : journalsIn(dir)) {
        const QString table = journal.chopped(int(qstrlen("-journal")));
        if (!QFileInfo(table).isFile())
            continue;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(table).constData(), &db, SQLITE_OPEN_READWRITE, detail::kTableFileVfs) ==
            SQLITE_OK) {
            detail::registerCollation(db);
            sqlite3_exec(db, "SELECT count(*) FROM qvn_meta", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
    }

    // Records of commits that were cut off before any journal named them, or whose journals are
    // settled, would otherwise stay for good.
    QSet<QString> named;
    for (const QString &journal : journalsIn(dir))
        named.insert(superJournalOf(journal));
    const QDir records(system);
    for (const QString &n : records.entryList({QStringLiteral("commit.db-mj*")}, QDir::Files | QDir::Hidden))
        if (!named.contains(records.filePath(n)))
            QFile::remove(records.filePath(n));
}

} // namespace detail

int LocalEngine::startPackTable(const QString &table)
{
    return startTask(table, -1);
}

int LocalEngine::startReindexTable(const QString &table, int indexNumber)
{
    if (indexNumber < 0)
        throw DbError(DbError::Kind::BadName,
                      QStringLiteral("Table %1 has no index number %2").arg(table).arg(indexNumber), table);
    return startTask(table, indexNumber);
}

int LocalEngine::startTask(const QString &table, int indexNumber)
{
    if (!isValidObjectName(table))
        throw DbError(DbError::Kind::BadName, QStringLiteral("\"%1\" is not a table name").arg(table), table);
    const QString path = findTableFile(m_shared->folder, table);
    if (path.isEmpty())
        throw DbError(DbError::Kind::NotFound, QStringLiteral("The table file %1.FF2 does not exist").arg(table),
                      table);
    const QString key = fileNameOf(path).toLower();
    std::lock_guard guard(m_shared->mutex);
    // One task per table at a time: asked again, the same task answers; asked for another kind
    // of work on the table, the caller waits for the running one to end.
    const auto running = m_shared->runningTasks.constFind(key);
    if (running != m_shared->runningTasks.constEnd()) {
        if (running->second == indexNumber)
            return running->first;
        throw DbError(DbError::Kind::State,
                      QStringLiteral("Table %1 is being packed or re-indexed (task %2); try again when that task has "
                                     "ended")
                          .arg(table)
                          .arg(running->first),
                      table);
    }
    const int id = ++m_shared->nextTask;
    TaskStatus started;
    started.known = true;
    try {
        std::thread(runTask, m_shared, id, path, indexNumber).detach();
    } catch (const std::system_error &e) {
        throw DbError(DbError::Kind::Internal,
                      QStringLiteral("The task on table %1 could not be started: %2")
                          .arg(table, QString::fromLocal8Bit(e.what())),
                      table);
    }
    m_shared->tasks.insert(id, started);
    m_shared->runningTasks.insert(key, {id, indexNumber});
    ++m_shared->taskThreads;
    forgetOldTasks(*m_shared);
    return id;
}

TaskStatus LocalEngine::taskStatus(int taskId)
{
    std::lock_guard guard(m_shared->mutex);
    return m_shared->tasks.value(taskId);
}

} // namespace qvn::db
