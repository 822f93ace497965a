/*
 * Drives the login dialog and the login flow for tests of remote workstations. queueLogin
 * registers a handler that runs when TLoginQV opens modally: it records what the dialog offered,
 * types the answer in and clicks Button1. loginRemoteDataModule runs RunLoginFlow on a data module
 * whose engines are remote engines over a client transport. TwoWorkstations starts a server and
 * logs two modules in, one after the other.
 */
#include "support/ScriptedLogin.h"

#include "support/ServerProcess.h"

#include "platform/remote/ClientTransport.h"
#include "platform/remote/RemoteEngine.h"
#include "shell/session/LoginQV.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qvn::test {

char *toString(const LoginOffer &offer)
{
    const QString text = QStringLiteral("server \"%1\", address \"%2\", login \"%3\", title \"%4\"")
                             .arg(offer.server, offer.address, offer.login, offer.title);
    // QTest::toString returns a newly allocated char buffer, which QTest frees after printing it.
    return QTest::toString(text);
}

void queueLogin(ui::DialogScript &script, const LoginAnswer &answer, LoginOffer *offered)
{
    script.onModal<TLoginQV>([answer, offered](TLoginQV *d) {
        // The offer is captured before the answer is typed, so it holds the dialog's own prefilled
        // fields.
        if (offered)
            *offered = {d->Serv->text(), d->NBIP->text(), d->ulogin->text(), d->windowTitle()};
        d->ulogin->setText(answer.login);
        d->upw->setText(answer.password);
        // Only a given address replaces the dialog's; otherwise the prefilled one stays.
        if (answer.address)
            d->NBIP->setText(*answer.address);
        d->Button1->click();
        return ui::DialogScript::FormResult;
    });
}

std::unique_ptr<TDataModule1> makeRemoteDataModule()
{
    return std::make_unique<TDataModule1>(std::make_shared<remote::ClientTransportFactory>(),
                                          [](const TDataModule1::EngineContext &ctx) -> std::unique_ptr<db::Engine> {
                                              return std::make_unique<remote::RemoteEngine>(ctx.transport);
                                          });
}

std::unique_ptr<TDataModule1> loginRemoteDataModule(const ServerProcess &server, const QString &startFolder,
                                                    const LoginAnswer &answer, LoginResult *result)
{
    std::unique_ptr<TDataModule1> module = makeRemoteDataModule();
    // The address falls back to the server's own when the answer gives none.
    const LoginResult r = RunLoginFlow(
        module.get(), startFolder,
        LoginInput{QStringLiteral("NWSTK"), answer.address.value_or(server.address()), answer.login, answer.password});
    if (result)
        *result = r;
    // A refused login returns null, and the reason stays in result when the caller asked for it.
    if (!r.loggedIn())
        module.reset();
    return module;
}

bool TwoWorkstations::start()
{
    if (!server.start()) {
        m_why = server.why();
        return false;
    }
    first = loginRemoteDataModule(server, startFolder.path());
    // The second workstation logs in only after the first has succeeded. If either fails, second
    // is null and a single message covers both cases.
    if (first)
        second = loginRemoteDataModule(server, startFolder.path());
    if (!second)
        m_why = QStringLiteral("a workstation's login was refused");
    return bool(second);
}

} // namespace qvn::test
