#include "shell/session/AgingPass.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/DataModule.h"
#include "shell/session/Login.h"

#include <QDate>

AgingPassResult CalculateAging(TDataModule1 &dm)
{
    // The stamp is kept in the sortable form, whatever order the company shows dates in.
    qvn::setShortDateFormat(qvn::ShortDatePattern::YearFirst);
    const QString today = qvn::formatShortDate(QDate::currentDate());
    qvn::db::Table *global = dm.VarTbl;
    if (!global->isOpen())
        global->open();
    global->first();
    global->edit();
    global->fieldByName(QStringLiteral("lastaging")).setAsString(today);
    global->post();
    AgingPassResult result;
    result.dateFormatText = ShowDateFormat(DateOrder);
    global->close();
    return result;
}
