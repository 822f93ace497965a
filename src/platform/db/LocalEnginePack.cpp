#include "platform/db/LocalEngineInternal.h"

#include "platform/db/DbError.h"
#include "platform/db/TableFile.h"

#include <QDir>
#include <QFile>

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
    try {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw DbError(DbError::Kind::Io, QStringLiteral("The table file %1 cannot be opened").arg(file));
        detail::registerCollation(db);
        sqlite3_busy_timeout(db, 10000);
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

void recoverInterruptedCommits(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : names) {
        if (!n.endsWith(QLatin1String(".FF2-journal"), Qt::CaseInsensitive))
            continue;
        const QString table = dir.filePath(n.left(n.size() - int(qstrlen("-journal"))));
        if (!QFileInfo(table).isFile())
            continue;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(table).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            detail::registerCollation(db);
            sqlite3_busy_timeout(db, 10000);
            sqlite3_exec(db, "SELECT count(*) FROM qvn_meta", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
    }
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
