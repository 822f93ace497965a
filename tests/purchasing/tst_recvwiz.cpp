// The Receiving Wizard driven as a user does: a PO typed in lower case found, All and Post booking it and closing
// it, the next load showing it closed; In Today edited with its balance following; a receiver date after today
// answered No; a PO not on file; the PO held by another workstation refused with the locked-record message.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "purchasing/windows/RecvWiz.h"
#include "shell/dialogs/CalForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

// Each test gets a fresh company holding products A (10 on hand) and B (1 on hand) and one PO, A9,
// with two lines: 4 of A and 2.5 of B. It also gets new CalForm and RecvWiz globals, which cleanup
// deletes.
class TestRecvWiz : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findAllAndPost();
    void inTodayFollowsBalance();
    void futureDateAnsweredNo();
    void notOnFile();
    void lockedByAnotherWorkstation();

private:
    // Hands the wizard in the global RecvWiz to InManager along with the script, which answers
    // every dialog the work raises.
    void inWizard(DialogScript &script, const std::function<void(TRecvWiz *)> &work)
    {
        InManager<TRecvWiz>(script, RecvWiz, work);
    }
    // The Load button must turn enabled once a number is typed. A failed QVERIFY here returns from
    // find only, so the calling test goes on with the failure recorded.
    void find(TRecvWiz *w, const QString &number)
    {
        w->PONum->setText(number);
        QVERIFY(w->LoadBtn->isEnabled());
        w->LoadBtn->click();
    }
    qvn::db::Database &db() { return m_company->db(); }
    // value(0) yields an empty string when no record or field came back, so a missing product
    // shows up as a mismatch rather than a crash.
    QString onHand(const QString &code)
    {
        return recordFields(db(), "Products", "PCode", "ProdCode", code, {"ProdOnHand"}).value(0);
    }

    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestRecvWiz::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    addProduct(db(), "A", "Apple", {{"ProdOnHand", "10"}});
    addProduct(db(), "B", "Bolt", {{"ProdOnHand", "1"}});
    // PORecDt starts as a single space; findAllAndPost checks that posting fills it with today's
    // date.
    addRecord(db(), "PORec", {{"IvNum", "A9"}, {"IvTran", "O"}, {"PORecDt", " "}});
    addRecord(db(), "PODetRec", {{"DtlPONum", "A9"}, {"DtlType", "P"}, {"DtlIndexLine", "A901"}, {"DtlPCode", "A"}, {"DtlDesc2", "Apple"}, {"DtlQuan", "4"}, {"DtlRecQuan", "0"}});
    addRecord(db(), "PODetRec", {{"DtlPONum", "A9"}, {"DtlType", "P"}, {"DtlIndexLine", "A902"}, {"DtlPCode", "B"}, {"DtlDesc2", "Bolt"}, {"DtlQuan", "2.5"}, {"DtlRecQuan", "0"}});
    CalForm = new TCalForm;
    RecvWiz = new TRecvWiz;
}

void TestRecvWiz::cleanup()
{
    delete RecvWiz;
    // The globals are set back to null so nothing between tests sees a deleted window.
    RecvWiz = nullptr;
    delete CalForm;
    CalForm = nullptr;
    m_company.reset();
    // Restores the month-first pattern that every test assumes when it types RDate.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

void TestRecvWiz::findAllAndPost()
{
    DialogScript script;
    script.autoOk();
    inWizard(script, [&](TRecvWiz *w) {
        QCOMPARE(w->RNum->text(), QStringLiteral("*AUTO*"));
        QVERIFY(!w->LoadBtn->isEnabled());
        QVERIFY(!w->PostBtn->isEnabled());
        // Surrounding blanks and lower case still find PO A9.
        find(w, QStringLiteral(" a9 "));
        QCOMPARE(w->StringGrid1->rowCount(), 2);
        QCOMPARE(w->Label7->text(), QStringLiteral("2 line(s)"));
        // The ordered total is 4 + 2.5 = 6.5, and nothing has been received yet, so the open
        // amount is the same.
        QCOMPARE(w->TotOrder->text(), QStringLiteral("6.5"));
        QCOMPARE(w->OpenAmt->text(), QStringLiteral("6.5"));
        QVERIFY(w->PostBtn->isEnabled());
        w->RDate->setText(qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::MonthFirst));
        w->RecAllBtn->click();
        // After All, the Bolt row (row 1) has In Today (column 6) at its full 2.5 and its balance
        // (column 7) at 0.
        QCOMPARE(w->StringGrid1->item(1, 6)->text(), QStringLiteral("2.5"));
        QCOMPARE(w->StringGrid1->item(1, 7)->text(), QStringLiteral("0"));
        w->PostBtn->click();
        QCOMPARE(w->statusText(), QStringLiteral("PO A9 received. Enter another PO number or close window..."));
        QCOMPARE(w->RNum->text(), QStringLiteral("*AUTO*"));
        // The totals of the list just received go with the list.
        QCOMPARE((QStringList{w->TotOrder->text(), w->RecToDate->text(), w->OpenAmt->text()}),
                 (QStringList{"", "", ""}));
        // The Find button comes back when the number changes.
        w->PONum->setText(QStringLiteral("A"));
        // Typing "A" first changes the number, so Load is enabled again for the reload of A9.
        find(w, QStringLiteral("A9"));
        QCOMPARE(w->OpenAmt->text(), QStringLiteral("0"));
        QVERIFY(!w->PostBtn->isEnabled());
    });
    QCOMPARE(script.messageTexts(), QStringList{"Please Note: This PO is fully received (closed)."});
    // On hand rises from 10 + 4 = 14 for A and from 1 + 2.5 = 3.5 for B.
    QCOMPARE(onHand("A"), QStringLiteral("14"));
    QCOMPARE(onHand("B"), QStringLiteral("3.5"));
    // Both detail lines carry the same receiver number.
    QCOMPARE(columnOf(db(), "PODetRec", "DtlRecNum"), (QStringList{"A1001", "A1001"}));
    // The stored date uses the year-first pattern, unlike the month-first text typed into RDate.
    QCOMPARE(columnOf(db(), "PORec", "PORecDt"),
             QStringList{qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::YearFirst)});
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestRecvWiz::inTodayFollowsBalance()
{
    DialogScript script;
    script.autoOk();
    inWizard(script, [&](TRecvWiz *w) {
        find(w, QStringLiteral("A9"));
        // An Apple line of 4 with 1.5 in today leaves a balance of 4 − 1.5 = 2.5.
        w->StringGrid1->item(0, 6)->setText(QStringLiteral("1.5"));
        QCOMPARE(w->StringGrid1->item(0, 7)->text(), QStringLiteral("2.5"));
        // Five is more than the 4 ordered, so Post raises the "Product: Apple" message and books
        // nothing; on hand stays 10.
        w->StringGrid1->item(0, 6)->setText(QStringLiteral("5"));
        w->PostBtn->click();
        // None clears In Today, so the balance returns to the full 4. Posting with nothing
        // received raises the "Received Items" message.
        w->NoneBtn->click();
        QCOMPARE(w->StringGrid1->item(0, 7)->text(), QStringLiteral("4"));
        w->PostBtn->click();
    });
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Product: Apple"));
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Received Items"));
    QCOMPARE(onHand("A"), QStringLiteral("10"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestRecvWiz::futureDateAnsweredNo()
{
    DialogScript script;
    script.answer(qvn::ui::mrNo);
    inWizard(script, [&](TRecvWiz *w) {
        find(w, QStringLiteral("A9"));
        // Three days ahead triggers "Please Confirm". Answering No leaves the grid loaded, on hand
        // unchanged and RecvTbl with its one row.
        w->RDate->setText(qvn::formatShortDate(QDate::currentDate().addDays(3), qvn::ShortDatePattern::MonthFirst));
        w->RecAllBtn->click();
        w->PostBtn->click();
        QCOMPARE(w->StringGrid1->rowCount(), 2);
    });
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Please Confirm"));
    QCOMPARE(onHand("A"), QStringLiteral("10"));
    QCOMPARE(columnOf(db(), "RecvTbl", "NRecNo").size(), 1);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestRecvWiz::notOnFile()
{
    DialogScript script;
    script.autoOk();
    inWizard(script, [&](TRecvWiz *w) {
        find(w, QStringLiteral("A90"));
        QCOMPARE(w->statusText(), QStringLiteral("PO not found. Enter a PO number and select the Find button..."));
        QVERIFY(!w->PostBtn->isEnabled());
        // PostBtnClick is called directly because click() does nothing on a disabled button; the
        // wizard must still refuse with its own message.
        w->PostBtnClick();
    });
    QCOMPARE(script.messageTexts(),
             (QStringList{"That PO number does not exist.", "You need to select a PO to receive."}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestRecvWiz::lockedByAnotherWorkstation()
{
    // A second connection on the same engine keeps the PO record in edit until this test returns.
    // The wizard's Post is then refused, and Post stays enabled for a retry.
    qvn::db::Database other(m_company->engine.get());
    other.open();
    qvn::db::Table orders(&other, QStringLiteral("PORec"));
    orders.open();
    orders.first();
    orders.edit();
    DialogScript script;
    script.autoOk();
    inWizard(script, [&](TRecvWiz *w) {
        find(w, QStringLiteral("A9"));
        w->RecAllBtn->click();
        w->PostBtn->click();
        QVERIFY(w->PostBtn->isEnabled());
    });
    QCOMPARE(script.messageTexts(), QStringList{"Unable to edit. This record is currently locked by another user."});
    QCOMPARE(onHand("A"), QStringLiteral("10"));
    QCOMPARE(columnOf(db(), "PODetRec", "DtlRecQuan"), (QStringList{"0", "0"}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRecvWiz)
#include "tst_recvwiz.moc"
