/*
 * Ends a session in two steps: the user's row in the password table is marked logged out, then the
 * tables, the database and the connection manager's transport are closed. The stamp opens and
 * closes its own table, so it has to run while the database is still open, before CloseDatabase.
 */
#include "shell/session/Logout.h"

#include "platform/db/Table.h"
#include "shell/session/DataModule.h"

void WriteLogoutStamp(TDataModule1 &dm, const QString &loginId)
{
    qvn::db::Table *pw = dm.PWTbl;
    pw->open();
    pw->setIndexName(QStringLiteral("plog"));
    pw->setKey();
    pw->fieldByName(QStringLiteral("plogin")).setAsString(loginId.trimmed());
    if (pw->gotoKey()) {
        pw->edit();
        pw->fieldByName(QStringLiteral("plogged")).setAsString(QStringLiteral("N"));
        pw->fieldByName(QStringLiteral("sid")).setAsString(QStringLiteral("0"));
        pw->post();
    }
    pw->close();
}

void CloseDatabase(TDataModule1 &dm)
{
    // The tables are closed before the database that holds them.
    dm.ThisDB->closeTables();
    dm.ThisDB->close();
    dm.NLegTrans->SetEnabled(false);
}
