/*
 * Creates a remote engine for the given server with the default alias and logs in with the given
 * credentials as the test workstation. The engine is returned only when the login was not refused.
 * A refusal throws a Denied DbError naming the login and the refusal's number, and the engine is
 * discarded.
 */
#include "support/RemoteLogin.h"

#include "platform/db/DbError.h"

namespace qvn::test {

std::unique_ptr<remote::RemoteEngine> loggedInEngine(const QString &server, const QString &login,
                                                     const QString &password, remote::RemoteEngine::Options options)
{
    auto engine = remote::RemoteEngine::forServer(server, proto::DefaultAlias, options);
    const db::LoginRefusal refusal = engine->logIn({login, password, QString::fromLatin1(kTestWorkstation), {}});
    if (refusal != db::LoginRefusal::None)
        throw db::DbError(db::DbError::Kind::Denied,
                          QStringLiteral("The test's login as %1 was refused (%2)").arg(login).arg(int(refusal)));
    return engine;
}

} // namespace qvn::test
