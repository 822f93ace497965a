/*
 * Builds the engine's error objects and spells out their kind names. The first constructor keeps a
 * UTF-8 copy of the message in m_what, so what() can return a pointer that stays valid for as long
 * as the error lives. The second delegates to the first and only adds the commit outcome.
 */
#include "platform/db/DbError.h"

namespace qvn::db {

DbError::DbError(Kind kind, QString message, QString table, QString name)
    : m_kind(kind), m_message(std::move(message)), m_table(std::move(table)), m_name(std::move(name)),
      m_what(m_message.toUtf8())
{
}

DbError::DbError(Kind kind, QString message, Outcome outcome) : DbError(kind, std::move(message))
{
    m_outcome = outcome;
}

QString DbError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::NotFound: return QStringLiteral("NotFound");
    case Kind::Locked: return QStringLiteral("Locked");
    case Kind::Timeout: return QStringLiteral("Timeout");
    case Kind::Duplicate: return QStringLiteral("Duplicate");
    case Kind::Required: return QStringLiteral("Required");
    case Kind::BadName: return QStringLiteral("BadName");
    case Kind::BadFilter: return QStringLiteral("BadFilter");
    case Kind::BadValue: return QStringLiteral("BadValue");
    case Kind::State: return QStringLiteral("State");
    case Kind::Io: return QStringLiteral("Io");
    case Kind::Connection: return QStringLiteral("Connection");
    case Kind::Internal: return QStringLiteral("Internal");
    case Kind::Denied: return QStringLiteral("Denied");
    case Kind::Busy: return QStringLiteral("Busy");
    }
    // Reached only when kind holds a value outside the listed enumerators, since the switch
    // returns for every one of them.
    return QStringLiteral("Internal");
}

} // namespace qvn::db
