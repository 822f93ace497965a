#pragma once
// The login as a user goes through it, answered through the dialog script: what the login dialog offered, and
// what the user typed into it before clicking Login.

#include "support/CompanyFolder.h"
#include "support/DataFolder.h"
#include "support/ServerProcess.h"

#include "platform/ui/Dialogs.h"
#include "shell/session/DataModule.h"
#include "shell/session/LoginFlow.h"

#include <QString>

#include <memory>
#include <optional>

namespace qvn::test {

// What the user types. An address left unset leaves the address box as the dialog offered it.
struct LoginAnswer {
    QString login = QStringLiteral("ADMIN");
    QString password = QString::fromLatin1(kAdminPassword);
    std::optional<QString> address;
};

// What the login dialog offered before the user typed: the server name, its address, the login id, and the
// dialog's title.
struct LoginOffer {
    QString server;
    QString address;
    QString login;
    QString title;
    friend bool operator==(const LoginOffer &, const LoginOffer &) = default;
};

// For QCOMPARE.
char *toString(const LoginOffer &offer);

// Queues the user's part at the next login dialog: notes what it offered in *offered (when given), types the
// answer and clicks Login.
void queueLogin(ui::DialogScript &script, const LoginAnswer &answer, LoginOffer *offered = nullptr);

// The data module as the program makes it: its engine reaches the server over the network.
std::unique_ptr<TDataModule1> makeRemoteDataModule();

// That data module logged in on the server through the login flow, without the dialog (startFolder stands for
// the program's start folder, where "useropts.qvs" is written): the session globals are set, the aging pass has
// run when it was due, and the database stays connected. *result (when given) is what the flow returned; on a
// refused login the module is nullptr.
std::unique_ptr<TDataModule1> loginRemoteDataModule(const ServerProcess &server, const QString &startFolder,
                                                    const LoginAnswer &answer = {}, LoginResult *result = nullptr);

// Two workstations logged in as ADMIN on a server of the data folder, each with its data module: the first lays
// out what the second then meets. The modules go before the server.
struct TwoWorkstations {
    explicit TwoWorkstations(const QString &dataFolder) : server(dataFolder) {}
    // Starts the server and logs both in; false, with why(), when the server or a login failed.
    bool start();
    QString why() const { return m_why; }

    ServerProcess server;
    CompanyFolder startFolder{CompanyFolder::Uls};
    std::unique_ptr<TDataModule1> first;
    std::unique_ptr<TDataModule1> second;

private:
    QString m_why;
};

} // namespace qvn::test
