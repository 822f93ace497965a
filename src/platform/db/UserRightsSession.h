#pragma once
// The session of a user (UserAccess.h) as a server or the engine in process makes it: one whose user of lower
// rights can keep no one else out. Locking another user's row needs right 9, locking Global's record right 8 (the
// program writes its stamps there without a lock), and only a user with right 9 uses pwords inside a transaction,
// which would hold the table every login stamps itself in. The user's rights are read outside the user's
// transaction, so that checking them (a refusal included) holds no table for the transaction's length.

#include "platform/db/UserAccess.h"

#include <functional>
#include <memory>

namespace qvn::db {

// Makes another session of the same engine.
using SessionMaker = std::function<std::unique_ptr<SessionBackend>()>;

// The session of a user, as userSession makes it, reading the user's rights through a session rightsSessions
// makes while session is inside a transaction.
std::unique_ptr<SessionBackend> userSession(std::unique_ptr<SessionBackend> session, const SessionUser &user,
                                            SessionMaker rightsSessions);

} // namespace qvn::db
