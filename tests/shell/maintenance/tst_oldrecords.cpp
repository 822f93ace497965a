// The deletion of old records by cut-off day: paid invoices and fully received purchase orders go with exactly
// their own lines, matched on the whole number; open documents, and documents of the cut-off day, stay.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/maintenance/OldRecords.h"

#include <QtTest>

using namespace qvn::test;

namespace {

FieldValues invoice(const QString &num, const QString &tran, const QString &sortDate, const QString &flag)
{
    return {{"IvNum", num}, {"IvTran", tran}, {"IvSortDt", sortDate}, {"IvPostFlg", flag}};
}

FieldValues purchaseOrder(const QString &num, const QString &sortDate, const QString &received)
{
    return {{"IvNum", num}, {"IvTran", "O"}, {"IvSortDt", sortDate}, {"PORecDt", received}};
}

QList<FieldValues> lines(const QString &field, const QStringList &numbers)
{
    QList<FieldValues> rows;
    for (const QString &n : numbers)
        rows << FieldValues{{field, n}};
    return rows;
}

} // namespace

class TestOldRecords : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cutOffSortDate();
    void paidInvoicesGoWithTheirOwnLines();
    void receivedPurchaseOrdersGoWithTheirOwnLines();
    void nothingOldEnough();

private:
    // "field/field" of every record, in the order written.
    QStringList rows(const QString &table, const QStringList &fields);

    std::unique_ptr<DataFolder> m_folder;
};

void TestOldRecords::init()
{
    m_folder = std::make_unique<DataFolder>();
}

void TestOldRecords::cleanup()
{
    m_folder.reset();
}

QStringList TestOldRecords::rows(const QString &table, const QStringList &fields)
{
    qvn::db::Database db(m_folder->engine());
    qvn::db::Table t(&db, table);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const QString &f : fields)
            values << t.fieldByName(f).asString();
        out << values.join('/');
    }
    return out;
}

void TestOldRecords::cutOffSortDate()
{
    QCOMPARE(CutOffSortDate(2021, 6, 1), QStringLiteral("2021/06/01"));
    QCOMPARE(CutOffSortDate(987, 12, 31), QStringLiteral("0987/12/31"));
}

void TestOldRecords::paidInvoicesGoWithTheirOwnLines()
{
    appendRecords(m_folder->path(), "Invs",
                  {
                      invoice("A1001", "I", "2021/05/31", "P"),      // the day before: goes
                      invoice("A1002", "I", "2021/06/01", "P"),      // on the day: stays
                      invoice("A1003", "I", "2020/01/01", ""),       // open: stays
                      invoice("A1004", "Z", "2020/01/01", " "),      // open, partly paid
                      invoice("A1004", "X", "2020/02/01", "P"),      // its payment: goes, the invoice's lines stay
                      invoice("A123456789", "I", "2019/01/01", "P"), // a whole number of ten
                      invoice("A12345678", "I", "2019/01/01", ""),   // open, its first nine characters
                      invoice("DP5", "D", "2019/01/01", "P"),
                      invoice("A1006", "I", "2019/01/01", "P"), // a number typed twice: the open one keeps the lines
                      invoice("A1006", "I", "2022/03/01", ""),
                  });
    appendRecords(
        m_folder->path(), "idetail",
        lines("DtlInvNum", {"A1001", "A1001", "A1002", "A1003", "A1004", "A1004", "A123456789", "A12345678", "A1006"}));

    qvn::db::Database db(m_folder->engine());
    QCOMPARE(DeleteOldRecords(db, kOldPaidInvoices, "2021/06/01"), 5);
    for (qvn::db::Table *t : db.tables())
        QVERIFY(!t->isOpen());

    QCOMPARE(rows("Invs", {"IvNum", "IvTran"}),
             (QStringList{"A1002/I", "A1003/I", "A1004/Z", "A12345678/I", "A1006/I"}));
    QCOMPARE(rows("idetail", {"DtlInvNum"}), (QStringList{"A1002", "A1003", "A1004", "A1004", "A12345678", "A1006"}));
}

void TestOldRecords::receivedPurchaseOrdersGoWithTheirOwnLines()
{
    appendRecords(m_folder->path(), "PORec",
                  {
                      purchaseOrder("P100", "2021/05/31", "2021/06/15"), // received, the day before: goes
                      purchaseOrder("P101", "2021/06/01", "2021/06/15"), // on the day: stays
                      purchaseOrder("P102", "2019/01/01", " "),          // open: stays
                      purchaseOrder("P103", "2019/01/01", "12345"),      // five characters are no date
                      purchaseOrder("P123456789", "2019/01/01", "2019/02/01"),
                      purchaseOrder("P12345678", "2019/01/01", ""),
                      purchaseOrder("P104", "2019/01/01", "2019/02/01"),
                  });
    appendRecords(
        m_folder->path(), "PODetRec",
        lines("DtlPONum", {"P100", "P100", "P101", "P102", "P103", "P123456789", "P12345678", "P104", "P104"}));

    qvn::db::Database db(m_folder->engine());
    QCOMPARE(DeleteOldRecords(db, kOldPurchaseOrders, "2021/06/01"), 3);
    QCOMPARE(rows("PORec", {"IvNum"}), (QStringList{"P101", "P102", "P103", "P12345678"}));
    QCOMPARE(rows("PODetRec", {"DtlPONum"}), (QStringList{"P101", "P102", "P103", "P12345678"}));
}

void TestOldRecords::nothingOldEnough()
{
    appendRecords(m_folder->path(), "Invs", {invoice("A1001", "I", "2021/05/31", "P")});
    qvn::db::Database db(m_folder->engine());
    QCOMPARE(DeleteOldRecords(db, kOldPaidInvoices, "2021/05/31"), 0);
    QCOMPARE(rows("Invs", {"IvNum"}), QStringList{"A1001"});
}

QTEST_GUILESS_MAIN(TestOldRecords)
#include "tst_oldrecords.moc"
