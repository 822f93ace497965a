// The login over a loopback qvnserver, and what it is made of, on a new company whose ADMIN
// password is hashed at the cost the program uses:
//   1. the login as the login flow makes it: the greeting, the login inside the stream with the
//      server's check of the password, then the reads of Global and of the user's row in pwords
//   2. the check of the password hash alone, in process
//   3. the steps the login took before the server checked passwords, without the check: a
//      greeting (here with the token of a login, so that the reads are served) and the same reads
//   4. a further connection of the same user: a greeting and the login with the token
// Each figure is the median of several runs. The login may cost the hash's own check (2) more
// than the steps without it (3), and nothing else measurable.

#include "common/BenchCommon.h"

#include "platform/db/Database.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Table.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace qvn;
using namespace qvn::bench;

namespace {

const int kRuns = sized(15, 1);

const db::LoginRequest kAdmin{
    QString::fromLatin1(kBenchLogin), QString::fromLatin1(kBenchPassword), QStringLiteral("4711"), {}};

// What the login flow reads once the login is granted.
void readAsTheFlowDoes(db::Engine &engine)
{
    db::Database database(&engine);
    db::Table global(&database, QStringLiteral("Global"));
    db::Table users(&database, QStringLiteral("pwords"));
    users.setIndexName(QStringLiteral("plog"));
    global.open();
    users.open();
    global.first();
    g_sink += global.fieldByName(QStringLiteral("dcprininv")).asString().size();
    users.setKey();
    users.fieldByName(QStringLiteral("plogin")).setAsString(kAdmin.login);
    if (!users.gotoKey())
        throw std::runtime_error("the bench's user is not there");
    g_sink += users.fieldByName(QStringLiteral("plevel")).asString().size();
}

double timed(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    return msSince(t);
}

double medianOf(const std::function<double()> &run)
{
    run(); // warm up
    std::vector<double> v;
    for (int i = 0; i < kRuns; ++i)
        v.push_back(run());
    return median(v);
}

} // namespace

const BenchUsage kUsage{
    .measures = "The login over a loopback qvnserver on a new company, and what it is made of: the check of the "
                "password hash alone, the steps without the check, and a further connection of the same user. The "
                "login may cost the hash's check more than the steps without it, and nothing else measurable.",
    .options = {kServerOption},
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
    if (line.exitCode)
        return *line.exitCode;
    const QString program = line.value(QString::fromUtf8(kServerOption.name), QStringLiteral(QVN_SERVER_PROGRAM));
    return runReportingErrors([&] {
        QTemporaryDir folder;
        makeCompanyToLogInTo(folder.path());
        ServerProcess server(program, folder.path());

        const double login = medianOf([&] {
            auto engine = remote::RemoteEngine::forServer(server.endpoint());
            return timed([&] {
                if (engine->logIn(kAdmin) != db::LoginRefusal::None)
                    throw std::runtime_error("the bench's login was refused");
                readAsTheFlowDoes(*engine);
            });
        });

        // Made as the company's was (a session of the server hands out no hash).
        const QString hash = db::hashPassword(kAdmin.password);
        const double check = medianOf([&] {
            return timed([&] {
                if (!db::verifyPassword(kAdmin.password, hash))
                    throw std::runtime_error("the hash does not check");
            });
        });

        // One login stays, so its token opens the connections of the other figures.
        auto user = remote::RemoteEngine::forServer(server.endpoint());
        user->logIn(kAdmin);
        auto held = user->createSession();
        const double withoutCheck = medianOf([&] { return timed([&] { readAsTheFlowDoes(*user); }); });
        const double further = medianOf([&] { return timed([&] { user->createSession(); }); });

        std::printf("\nThe login over loopback qvnserver (medians of %d runs, ms)\n\n", kRuns);
        std::printf("%-72s %10.3f\n", "login as the flow makes it (greeting, login, reads)", login);
        std::printf("%-72s %10.3f\n", "check of the password hash alone, in process", check);
        std::printf("%-72s %10.3f\n", "the steps without the check (greeting, token login, the same reads)",
                    withoutCheck);
        std::printf("%-72s %10.3f\n", "a further connection of the user (greeting, token login)", further);
        std::printf("\nThe login costs %.3f ms more than the steps without the check; the check alone is %.3f ms.\n",
                    login - withoutCheck, check);
    });
}
