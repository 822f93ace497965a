#pragma once
// The one error type of the table engine. Every failure of a table, database or engine
// request reaches the caller as a DbError: its kind tells the caller what happened (so an
// editor can tell a locked record from a lost connection), its message names the table and the
// field, index or file concerned, ready to be shown.

#include <QByteArray>
#include <QString>

#include <exception>

namespace qvn::db {

class DbError : public std::exception {
public:
    enum class Kind {
        NotFound,   // no such table file, record gone, counter table empty, nothing to go to
        Locked,     // the record is being edited by another session
        Timeout,    // another session kept the table busy past the time-out; a filter ran too long
        Duplicate,  // a unique index already holds the key
        Required,   // a required field was empty on post
        BadName,    // no such field or index; a name that cannot be a table, field or index name
        BadFilter,  // a filter that does not parse or names an unknown field
        BadValue,   // a stored value the request cannot work with (a counter that is not a number)
        State,      // the request does not fit the state (table closed, not editing, no transaction)
        Io,         // a file that cannot be read or written, is not a table file, or a folder problem
        Connection, // the remote engine lost or could not reach its server
        Internal,   // anything else the engine reports
        Denied,     // the session's user may not do this (rights), or the server is not the one trusted
        Busy,       // the server has no room for the connection or its login now (every place taken, its queue
                    // full, the wait for a turn out): the same login may get in a moment later
    };

    // What a failed commit left stored, as far as the program could find out (see Database::commit).
    enum class Outcome {
        None,      // not a failed commit, or one the server refused outright (nothing stored)
        NotStored, // the link broke; asked again, the server had not stored the transaction
        Unknown,   // the link broke and the server could not be asked: it may or may not be stored
    };

    DbError(Kind kind, QString message, QString table = {}, QString name = {});
    DbError(Kind kind, QString message, Outcome outcome);

    Kind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }
    // The table concerned (canonical spelling when known), empty when none.
    const QString &table() const noexcept { return m_table; }
    // The field, index or file the message names, empty when none.
    const QString &name() const noexcept { return m_name; }
    Outcome outcome() const noexcept { return m_outcome; }

    const char *what() const noexcept override { return m_what.constData(); }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    QString m_table;
    QString m_name;
    QByteArray m_what;
    Outcome m_outcome = Outcome::None;
};

// The outcome a failed posting's error carries (Outcome::None for anything but a DbError).
inline DbError::Outcome OutcomeOf(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db ? db->outcome() : DbError::Outcome::None;
}

} // namespace qvn::db
