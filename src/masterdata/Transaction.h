#pragma once
// One piece of work in one transaction of the database: committed when it ends, rolled back when anything in it
// fails (the error passes on), so that a posting is stored whole or not at all. Work on a table's record also
// drops the record's edit when it fails, so that the table browses again and no lock is left behind.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <type_traits>

// The database a table component works on; a table without one fails with DbError.
inline qvn::db::Database &DatabaseOf(qvn::db::Table &table)
{
    if (!table.database())
        throw qvn::db::DbError(qvn::db::DbError::Kind::State, QStringLiteral("The table has no database."));
    return *table.database();
}

template <class Work>
auto InTransaction(qvn::db::Database &db, Work work)
{
    db.startTransaction();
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
        db.rollback();
        throw;
    }
}

template <class Work>
auto InTransaction(qvn::db::Table &table, Work work)
{
    try {
        return InTransaction(DatabaseOf(table), work);
    } catch (...) {
        const auto state = table.isOpen() ? table.state() : qvn::db::Table::State::Inactive;
        if (state == qvn::db::Table::State::Edit || state == qvn::db::Table::State::Insert) {
            try {
                table.cancel();
            } catch (const std::exception &) {
                // The first error is the one to show; a lost connection ends the lock anyway.
            }
        }
        throw;
    }
}
