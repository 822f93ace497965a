#include "support/CompanyTables.h"

#include "support/ServerProcess.h"

#include "platform/db/Database.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"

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

int companyField(const char *table, const char *field)
{
    const db::TableDef *def = db::companyTable(QString::fromLatin1(table));
    for (qsizetype i = 0; def && i < def->fields.size(); ++i)
        if (def->fields[i].name == QLatin1String(field))
            return int(i);
    qFatal("no field %s in table %s", field, table);
}

QStringList withField(QStringList values, const char *table, const char *field, const QString &value)
{
    values[companyField(table, field)] = value;
    return values;
}

QList<db::Row> rowsOf(db::SessionBackend &session, const QString &table)
{
    db::FetchRequest q;
    q.table = table;
    q.limit = db::MaxFetchRows;
    return session.fetch(q);
}

QList<db::Row> rowsOf(const QString &dataFolder, const QString &table)
{
    db::LocalEngine engine(dataFolder);
    return rowsOf(*engine.createSession(), table);
}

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
    db::LocalEngine engine(server.dataFolder());
    db::Database db(&engine);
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
