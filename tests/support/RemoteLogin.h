#pragma once
// Remote engines logged in to a test server, for tests of what a logged-in workstation does.

#include "support/DataFolder.h"

#include "platform/remote/RemoteEngine.h"

#include <QString>

#include <memory>

namespace qvn::test {

// The workstation id the tests' logins give.
inline constexpr char kTestWorkstation[] = "4711";

// An engine on the server ("<name>@<host>[:<port>]", "<host>[:<port>]" or "local:<socket>"), logged in; a
// refused login ends in a DbError Denied that names the refusal.
std::unique_ptr<remote::RemoteEngine> loggedInEngine(const QString &server,
                                                     const QString &login = QStringLiteral("ADMIN"),
                                                     const QString &password = QString::fromLatin1(kAdminPassword),
                                                     remote::RemoteEngine::Options options = {});

} // namespace qvn::test
