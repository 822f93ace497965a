#pragma once
// What a server asks of a session about the tables its open transaction holds.

namespace qvn::db {

class SessionBackend;

// Whether another session has queued for a table the open transaction of session holds, since the transaction took
// it (waiting still, or given up after its time-out). A server rolls such a transaction back when its workstation
// has sent nothing for long. False for a session of the engine in process that is not in a transaction, and for a
// session of any other engine (session is a session of the engine itself, not a user's session around it).
bool othersWaitForTables(SessionBackend &session);

} // namespace qvn::db
