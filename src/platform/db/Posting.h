#pragma once
// A posting from its first request to its last: the number draws and their checks, the opening of tables, the
// searches and record locks before the transaction, the transaction itself and its commit. Whatever step meets a
// broken link, the error that leaves says what became of the posting: "not stored" (a step before the commit, or a
// commit the server, asked again, had not stored), or "may or may not be stored" only when a commit's answer was
// lost and the server could not be asked. A number drawn for the posting that it did not use is named as skipped.
// Every posting of the program runs in one, so that no step of it ends in a bare "connection lost".

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <QString>

#include <type_traits>

namespace qvn::db {

class Posting {
public:
    explicit Posting(Database &db) : m_db(db) {}

    // A number drawn from a counter for this posting: when the posting ends "not stored", the message says the
    // number is skipped.
    void drawnNumber(const QString &number) { m_drawn = number.trimmed(); }

    template <class Work>
    auto run(Work work)
    {
        try {
            if constexpr (std::is_void_v<decltype(work())>)
                work();
            else
                return work();
        } catch (...) {
            rethrowLost();
        }
    }

    // Appended to the message of a posting that was not stored after a number had been drawn for it.
    static QString skippedNumberText(const QString &number);

private:
    [[noreturn]] void rethrowLost();

    Database &m_db;
    QString m_drawn;
};

// One posting with no number drawn for it.
template <class Work>
auto RunPosting(Database &db, Work work)
{
    return Posting(db).run(work);
}

} // namespace qvn::db
