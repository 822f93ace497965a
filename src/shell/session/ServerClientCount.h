#pragma once
// GetServerClientCount: how many clients are connected to the database server.
//
// Every exclusive-use test allows its operation only when the count is below 2, and the user
// count command shows it. When the server cannot be asked (no data module, no connection, the
// request fails) the count is FailedServerClientCount, which no exclusive-use test lets pass:
// a bulk operation never runs on a count nobody gave.

#include <QString>

#include <limits>

namespace qvn::db {
class Engine;
}

inline constexpr int FailedServerClientCount = std::numeric_limits<int>::max();

// Asks the server engine of the data module (DataModule1->NBServEng).
int GetServerClientCount();
// Asks the given engine (nullptr counts as a failed request).
int GetServerClientCount(qvn::db::Engine *engine);

// The user count message: "There is <n> user(s) currently logged into the system.", or, when the server could
// not be asked, that it could not (never the refusal count).
QString UserCountText(int count);
