#pragma once
// One piece of work in one transaction of the database: committed when it ends, rolled back when anything in it
// fails (the error passes on), so that a posting is stored whole or not at all. A link to the server that breaks
// is never left in doubt: the error's outcome says "not stored" or, when the server could not be asked after a
// lost commit answer, "may or may not be stored"; a lost answer of a commit that was stored is no error (see
// Database::commit). Work on records of table
// components also drops the record each of them left in edit or insert state when it fails, so that the tables
// browse again and no lock is left behind.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <initializer_list>
#include <type_traits>

namespace qvn::db {

// The database a table component works on; a table without one fails with DbError.
inline Database &DatabaseOf(Table &table)
{
    if (!table.database())
        throw DbError(DbError::Kind::State, QStringLiteral("The table has no database."));
    return *table.database();
}

// After a failure inside a transaction: rolled back, and a rollback that fails too (the link is gone)
// never hides the first error.
inline void RollBackAfterFailure(Database &db) noexcept
{
    try {
        db.rollback();
    } catch (...) {
        // The server rolls back what a broken link left open.
    }
}

// Rethrows the error in flight; one that broke the link before the commit was sent says that
// nothing was stored.
[[noreturn]] inline void RethrowFailedWork(Database &db)
{
    try {
        throw;
    } catch (const DbError &e) {
        const SessionBackend *s = db.currentSession();
        if (e.outcome() == DbError::Outcome::None &&
            (e.kind() == DbError::Kind::Connection || (s && !s->isConnected())))
            throw DbError(DbError::Kind::Connection, Database::lostBeforeCommitText(), DbError::Outcome::NotStored);
        throw;
    }
}

template <class Work>
auto InTransaction(Database &db, Work work)
{
    try {
        db.startTransaction();
    } catch (...) {
        RethrowFailedWork(db);
    }
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.commit();
        } else {
            auto result = work();
            db.commit();
            return result;
        }
    } catch (...) {
        // A commit whose answer was lost has ended already, its outcome in the error.
        RollBackAfterFailure(db);
        RethrowFailedWork(db);
    }
}

// The tables' records left in edit or insert state, dropped after a failure (null or closed tables are passed
// over).
inline void CancelEdits(std::initializer_list<Table *> tables)
{
    for (Table *t : tables) {
        if (!t || !t->isOpen())
            continue;
        if (t->state() == Table::State::Edit || t->state() == Table::State::Insert) {
            try {
                t->cancel();
            } catch (const std::exception &) {
                // The first error is the one to show; a lost connection ends the lock anyway.
            }
        }
    }
}

// On the database of the first table.
template <class Work>
auto InTransaction(std::initializer_list<Table *> tables, Work work)
{
    try {
        return InTransaction(DatabaseOf(**tables.begin()), work);
    } catch (...) {
        CancelEdits(tables);
        throw;
    }
}

template <class Work>
auto InTransaction(Table &table, Work work)
{
    return InTransaction({&table}, work);
}

} // namespace qvn::db
