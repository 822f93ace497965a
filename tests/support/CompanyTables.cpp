#include "support/CompanyTables.h"

#include "support/ServerProcess.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/LocalEngine.h"
#include "platform/remote/RemoteEngine.h"

#include <QDate>

namespace qvn::test {

namespace {

bool isUsers(const QString &table)
{
    return table.compare(QLatin1String("pwords"), Qt::CaseInsensitive) == 0;
}

bool gotoAdmin(db::Table &t)
{
    t.setIndexName(QStringLiteral("plog"));
    t.setKey();
    t.fieldByName(QStringLiteral("plogin")).setAsString(QStringLiteral("ADMIN"));
    return t.gotoKey();
}

} // namespace

void editTable(const QString &dataFolder, const QString &table, const std::function<void(db::Table &)> &change)
{
    db::LocalEngine engine(dataFolder);
    db::Database db(&engine);
    db::Table t(&db, table);
    t.open();
    t.first();
    change(t);
    t.close();
    db.close();
}

void appendRecords(const QString &dataFolder, const QString &table, const QList<FieldValues> &records)
{
    db::LocalEngine engine(dataFolder);
    db::Database db(&engine);
    db::Table t(&db, table);
    t.open();
    db.startTransaction();
    for (const FieldValues &record : records) {
        t.append();
        for (const auto &f : record)
            t.fieldByName(f.first).setAsString(f.second);
        t.post();
    }
    db.commit();
    t.close();
    db.close();
}

void appendOpenInvoice(const QString &dataFolder, const QString &number, int daysOld, const QString &balance)
{
    const QString date = formatShortDate(QDate::currentDate().addDays(-daysOld), ShortDatePattern::MonthFirst);
    appendRecords(dataFolder, QStringLiteral("Invs"),
                  {{{"IvNum", number}, {"IvTran", "I"}, {"IvDate", date}, {"IvBalDue", balance}}});
}

void appendPaidInvoices(const QString &dataFolder, int count)
{
    const QString date = formatShortDate(QDate::currentDate().addDays(-400), ShortDatePattern::MonthFirst);
    QList<FieldValues> rows;
    for (int i = 1; i <= count; ++i)
        rows << FieldValues{{"IvNum", QStringLiteral("P%1").arg(i)},
                            {"IvTran", "I"},
                            {"IvDate", date},
                            {"IvBalDue", "0.00"},
                            {"IvPdDate", "2023/07/01"},
                            {"IvPostFlg", "P"}};
    appendRecords(dataFolder, QStringLiteral("Invs"), rows);
}

void setFields(const QString &dataFolder, const QString &table, const QList<QPair<QString, QString>> &fields)
{
    editTable(dataFolder, table, [&](db::Table &t) {
        if (isUsers(table) && !gotoAdmin(t))
            qFatal("no ADMIN row");
        t.edit();
        for (const auto &f : fields)
            t.fieldByName(f.first).setAsString(f.second);
        t.post();
    });
}

QStringList readFields(const ServerProcess &server, const QString &table, const QStringList &fields)
{
    auto engine = remote::RemoteEngine::forServer(server.entry());
    db::Database db(engine.get());
    db::Table t(&db, table);
    t.open();
    t.first();
    if (isUsers(table) && !gotoAdmin(t))
        return {};
    QStringList values;
    for (const QString &f : fields)
        values << t.fieldByName(f).asString();
    t.close();
    db.close();
    return values;
}

} // namespace qvn::test
