#pragma once
// Where a server and the workstations of the same machine meet without the network: the local
// socket of the single-user protocol. The server listens on it and the remote engine connects
// to it, so both sides take the name from here.

#include <QString>

namespace qvn::proto {

// The local socket name of the single-user server: "qvnserver-" + the user's login name.
QString singleUserSocketName();

} // namespace qvn::proto
