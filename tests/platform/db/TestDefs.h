#pragma once
// Small table definitions and helpers shared by the engine tests.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace qvn::db::test {

// Items: a plain table with a single-field, a second single-field and a three-field index.
inline TableDef itemsDef()
{
    TableDef t;
    t.name = QStringLiteral("Items");
    t.fields = {{QStringLiteral("Code"), 10, false},
                {QStringLiteral("Name"), 20, false},
                {QStringLiteral("Kind"), 1, false},
                {QStringLiteral("Note"), 5, false}};
    t.indexes = {{QStringLiteral("byCode"), {QStringLiteral("Code")}, false, false},
                 {QStringLiteral("byName"), {QStringLiteral("Name")}, false, false},
                 {QStringLiteral("byCodeKind"), {QStringLiteral("code"), QStringLiteral("Kind")}, false, false}};
    return t;
}

// Prods: product codes unique without regard to case and surrounding blanks.
inline TableDef prodsDef()
{
    TableDef t;
    t.name = QStringLiteral("Prods");
    t.fields = {{QStringLiteral("ProdCode"), 20, false}, {QStringLiteral("OnHand"), 10, false}};
    IndexDef pcode{QStringLiteral("PCode"), {QStringLiteral("ProdCode")}, true, true};
    t.indexes = {pcode};
    return t;
}

// Lines: one required field.
inline TableDef linesDef()
{
    TableDef t;
    t.name = QStringLiteral("Lines");
    t.fields = {{QStringLiteral("DtlPONum"), 10, true}, {QStringLiteral("Qty"), 10, false}};
    t.indexes = {{QStringLiteral("po"), {QStringLiteral("DtlPONum")}, false, false}};
    return t;
}

// Counter: one number field, seeded.
inline TableDef counterDef(const QString &name = QStringLiteral("Counter"))
{
    TableDef t;
    t.name = name;
    t.fields = {{QStringLiteral("nxtnum"), 10, false}};
    return t;
}

// A new data folder with the tables above (the counter seeded at 1000) and one open session on it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<LocalEngine> engine;
    std::unique_ptr<Database> db;

    explicit Fixture(const QList<TableDef> &defs = {itemsDef(), prodsDef(), linesDef(), counterDef()},
                     const QList<NewRecord> &records = {
                         {QStringLiteral("Counter"), {{QStringLiteral("nxtnum"), QStringLiteral("1000")}}}})
    {
        createDatabase(dir.path(), defs, records);
        engine = std::make_unique<LocalEngine>(dir.path());
        db = std::make_unique<Database>(engine.get());
        db->open();
    }
};

inline QStringList column(Table &t, const QString &field, bool forward = true)
{
    QStringList out;
    if (forward) {
        t.first();
        while (!t.eof()) {
            out << t.fieldByName(field).asString();
            t.next();
        }
    } else {
        t.last();
        while (!t.bof()) {
            out << t.fieldByName(field).asString();
            t.prior();
        }
    }
    return out;
}

inline void appendRow(Table &t, const QList<QPair<QString, QString>> &values)
{
    t.append();
    for (const auto &[f, v] : values)
        t.fieldByName(f).setAsString(v);
    t.post();
}

// The rows a session's fetchEach hands on, each as its id and the values handed with it.
inline QList<QPair<qint64, QStringList>> rowsHandedOn(SessionBackend &session, const FetchRequest &request)
{
    struct Collect final : SessionBackend::RowSink {
        QList<QPair<qint64, QStringList>> rows;
        void row(qint64 id, const QByteArrayView *values, qsizetype count) override
        {
            QStringList texts;
            for (qsizetype i = 0; i < count; ++i)
                texts << QString::fromUtf8(values[i]);
            rows.append({id, texts});
        }
    } collect;
    session.fetchEach(request, collect);
    return collect.rows;
}

// Runs f and returns the DbError it throws (fails the test when it throws none).
template <typename F>
DbError expectError(F &&f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    QTest::qFail("no DbError was thrown", __FILE__, __LINE__);
    return DbError(DbError::Kind::Internal, QStringLiteral("none"));
}

} // namespace qvn::db::test
