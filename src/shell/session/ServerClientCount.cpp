/*
 * Counts the database server's clients through an engine and turns every failure into
 * FailedServerClientCount, with a warning in the log. The failures are: no data module or engine,
 * a count below one, or a database or standard exception. It also formats the count for the user
 * count message.
 */
#include "shell/session/ServerClientCount.h"

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "shell/session/DataModule.h"

#include <QtDebug>

int GetServerClientCount()
{
    // A missing data module is passed on as a null engine, so it takes the same failure path.
    return GetServerClientCount(DataModule1 ? DataModule1->serverEngine() : nullptr);
}

int GetServerClientCount(qvn::db::Engine *engine)
{
    if (!engine) {
        qWarning("The client count cannot be asked: there is no database engine");
        return FailedServerClientCount;
    }
    try {
        const int n = engine->clientCount();
        // A count of zero or less is treated as a failed request, not as a count.
        if (n >= 1)
            return n;
        // A server that reports no clients at all is not counting this workstation.
        qWarning("The client count cannot be asked: the server counts no client");
    } catch (const qvn::db::DbError &e) {
        qWarning().noquote() << "The client count cannot be asked:" << e.message();
    } catch (const std::exception &e) {
        qWarning().noquote() << "The client count cannot be asked:" << e.what();
    }
    return FailedServerClientCount;
}

QString UserCountText(int count)
{
    // Checked before formatting so the largest int is never shown as a number of users. A count of
    // 2 gives "There is 2 user(s) currently logged into the system."
    if (count == FailedServerClientCount)
        return QStringLiteral("The number of users logged into the system could not be read from the database "
                              "server.");
    return QStringLiteral("There is %1 user(s) currently logged into the system.").arg(count);
}
