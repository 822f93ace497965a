#pragma once
// The key pair a server is known by: workstations pin its public key the first time they log in,
// and each connection's stream is keyed with it beside the one-time keys of both ends (see
// platform/proto/SecureStream.h): holding it proves the server, but opens no recorded
// connection. It is made by "--init" with the company and kept in the data folder as
// "qvnserver.key", readable by its owner only. A data folder made before servers had keys gets
// its key pair when a server first starts on it (no workstation can have pinned a key of that
// server yet).

#include "platform/net/ServerFolder.h"
#include "platform/proto/Keys.h"

#include <QString>

namespace qvn::server {

using net::ServerKeyFileName;

// The key pair of the data folder, made and stored when the folder has none (*made tells which).
// A key file others may read is made owner-only again. Throws std::runtime_error when the file
// cannot be read or written or holds no key pair.
proto::KeyPair loadOrCreateServerKeys(const QString &dataFolder, bool *made = nullptr);

} // namespace qvn::server
