// The payment wizard: a customer's open items and account balance, the entries' texts, the amounts the paid box
// and the amount dialog take, and the wizard driven as a user does: the customer picked, the exact balance typed,
// partial payments and deposits, a credit offsetting an invoice, a ten-character number paid partly, a cancelled
// pick, and the posting from the Post button.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/WindowChecks.h"

#include "invoicing/LineArithmetic.h"
#include "invoicing/Payments.h"
#include "invoicing/windows/PPmtDialog.h"
#include "invoicing/windows/PayBox.h"
#include "masterdata/windows/CustListForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/FindBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace qvn::test;
using qvn::Decimal;
using qvn::ui::DialogScript;

namespace {

// Turns a decimal text into a Decimal by dereferencing the parse result, so it expects text the
// parser accepts. Every call here passes such text, for example "1325.50" or "-5.5".
Decimal amount(const QString &text)
{
    return *Decimal::parse(text);
}

// Adds one Invs row for customer C100A dated 03/01/2024, with IvTot equal to the balance. The
// three prepends leave IvNum, IvTran and IvBalDue first, ahead of the caller's fields.
void addRow(qvn::db::Database &db, const QString &number, const QString &tran, const QString &balance,
            FieldValues more = {})
{
    more.prepend({QStringLiteral("IvBalDue"), balance});
    more.prepend({QStringLiteral("IvTran"), tran});
    more.prepend({QStringLiteral("IvNum"), number});
    const FieldValues defaults{
        {"IvMM", "03"}, {"IvDD", "01"}, {"IvYY", "2024"}, {"IvTot", balance}, {"IvCustNo", "C100A"}};
    // A default is appended only when no caller field has the same name, so caller values win. For
    // example, addRow("DP77", "D", "-25.00", {{"IvDD", "09"}}) keeps day 09 and still gets IvMM
    // 03, IvYY 2024, IvTot -25.00 and IvCustNo C100A.
    for (const auto &field : defaults)
        if (std::none_of(more.begin(), more.end(), [&](const auto &f) { return f.first == field.first; }))
            more << field;
    addRecord(db, QStringLiteral("Invs"), more);
}

// The number is the first space-separated column of an entry, so "A1         03/01/24
// 100.00" gives "A1". A null entry gives an empty string.
QString itemNumber(const QListWidgetItem *entry)
{
    return entry ? entry->text().section(QLatin1Char(' '), 0, 0) : QString();
}

// Collects the entry texts in row order, so whole lists can be compared at once.
QStringList texts(const QListWidget *list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

} // namespace

// Each test slot runs between init and cleanup, so every test gets a new company and new global
// forms.
class TestPayments : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openItemsOfACustomer();
    void itemText_data();
    void itemText();
    void paidAmountBox_data();
    void paidAmountBox();
    void amountDialog_data();
    void amountDialog();
    void postButton_data();
    void postButton();
    void exactBalanceMovesEverythingAndPosts();
    void creditOffsetsAnInvoiceAtZero();
    void partialPaymentsAndADeposit();
    void tenCharacterNumberPaidPartly();
    void partialPaymentFollowsTheKeys();
    void cancelledPickChangesNothing();
    void lostCommitReply_data();
    void lostCommitReply();

private:
    qvn::db::Database &db() { return m_company->db(); }
    // Shows the wizard, picks C100A and lets work act in it; the wizard is cancelled unless work closed it.
    void inWizard(DialogScript &script, const std::function<void(TPayBox *)> &work);

    // Owns the test company whose database the forms and helpers use; cleanup resets it only after
    // the forms are deleted.
    std::unique_ptr<ManagerTestCompany> m_company;
};

// Builds a new company and resets the login and customer-pick globals. It then creates the five
// forms the wizard uses and adds customer C100A, whose name, short name and phone appear in the
// wizard's header.
void TestPayments::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    LoginID = QStringLiteral("ADMIN");
    CustPickMode = false;
    CustViewIndex = QStringLiteral("cname");
    CustGotoNo.clear();
    CustListForm = new TCustListForm;
    FindBox = new TFindBox;
    CalForm = new TCalForm;
    PPmtDialog = new TPPmtDialog;
    PayBox = new TPayBox;
    addCustomer(db(), "C100A", "Acme Ltd", {{"CShortName", "ACME"}, {"CustPh1", "555-0100"}});
}

// Deletes the forms and nulls their global pointers so no later test sees a stale form. It then
// restores the month-first date pattern and checks that no top-level window was left open.
void TestPayments::cleanup()
{
    for (QWidget *w : std::initializer_list<QWidget *>{PayBox, PPmtDialog, CalForm, FindBox, CustListForm})
        delete w;
    PayBox = nullptr;
    PPmtDialog = nullptr;
    CalForm = nullptr;
    FindBox = nullptr;
    CustListForm = nullptr;
    m_company.reset();
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    verifyNoTopLevelWindowsLeft();
}

// The list handler is registered inside the wizard's handler, before BitBtn3Click shows the
// customer list modally. The handler double-clicks the grid to pick C100A, the only customer
// added. Returning mrCancel when work left the wizard visible ends the modal loop instead of
// hanging it.
void TestPayments::inWizard(DialogScript &script, const std::function<void(TPayBox *)> &work)
{
    script.onModal<TPayBox>([&](TPayBox *box) {
        script.onModal<TCustListForm>([](TCustListForm *list) {
            list->GridDblClick();
            return DialogScript::FormResult;
        });
        box->BitBtn3Click();
        work(box);
        return box->isVisible() ? int(qvn::ui::mrCancel) : DialogScript::FormResult;
    });
    qvn::ui::ShowModal(PayBox);
}

// Of the nine rows, four are listed: B1 belongs to another customer, and A2, A3, A4 and A6 are
// left out. A5 with a zero balance is still listed with the P mark. The balance sums the listed
// amounts: 100.00 + 0.00 - 25.00 + 1,250.50 = 1,325.50.
void TestPayments::openItemsOfACustomer()
{
    addRow(db(), "A1", "I", "100.00");
    addRow(db(), "A2", "I", "0.00", {{"IvPostFlg", "P"}});
    addRow(db(), "A3", "Q", "75.00");
    addRow(db(), "A4", "R", "0.00");
    addRow(db(), "A5", "Z", "0.00");
    addRow(db(), "A6", "G", "0.00");
    addRow(db(), "DP77", "D", "-25.00", {{"IvDD", "09"}});
    addRow(db(), "A8", "I", "1,250.50", {{"IvYY", "2023"}});
    addRow(db(), "B1", "I", "999.00", {{"IvCustNo", "C200"}});
    // The lower-case "c100a" still finds the C100A rows. Items come in the order they were added,
    // not by date, since A8 of 2023 is last.
    const CustomerOpenItems open = ReadOpenItems(db(), "c100a", "M");
    QStringList listed;
    for (const PaymentItem &item : open.items)
        listed << PaymentItemText(item);
    QCOMPARE(listed, (QStringList{"A1         03/01/24       100.00", "A5         03/01/24         0.00P",
                                  "DP77       03/09/24       -25.00", "A8         03/01/23     1,250.50"}));
    QCOMPARE(open.balance, amount("1325.50"));
    // With "D" instead of "M" the same item shows its date day first: 09/03/24 instead of
    // 03/09/24.
    QCOMPARE(PaymentItemText(ReadOpenItems(db(), "C100A", "D").items.at(2)), "DP77       09/03/24       -25.00");
}

// An entry pads the number to ten characters plus a space, then the eight-character date. The
// amount follows, right-aligned in 13 characters with thousands separators and two decimals, and a
// partial item ends in P. A ten-character number therefore still leaves exactly one space.
void TestPayments::itemText_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("text");
    QTest::newRow("short number") << "A1" << "40" << false << "A1         01/15/24        40.00";
    QTest::newRow("ten characters keep the columns") << "A1234G1234" << "1250" << true << "A1234G1234 01/15/24     1,250.00P";
    QTest::newRow("deposit") << "DEPOSIT" << "-5.5" << false << "DEPOSIT    01/15/24        -5.50";
}

void TestPayments::itemText()
{
    QFETCH(QString, number);
    QFETCH(QString, amount);
    QFETCH(bool, partial);
    PaymentItem item;
    item.number = number;
    item.date = QStringLiteral("01/15/24");
    item.amount = ::amount(amount);
    item.partial = partial;
    QTEST(PaymentItemText(item), "text");
}

// A negative amount gets its own caption, and other bad texts get "Invalid Payment Amount". Unlike
// the deposit dialog, the paid box refuses a thousands separator. Half-typed input such as "12.",
// "." or a blank is taken, as 12, 0 and 0.
void TestPayments::paidAmountBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption"); // of the refusal; empty: taken
    QTest::addColumn<QString>("value");
    QTest::newRow("negative") << "-5" << "Paid Amount" << "0";
    QTest::newRow("letters after the point") << "12.3x" << "Invalid Payment Amount" << "0";
    QTest::newRow("thousands separator") << "1,000.00" << "Invalid Payment Amount" << "0";
    QTest::newRow("three decimals") << "12.345" << "Invalid Payment Amount" << "0";
    QTest::newRow("two decimals") << "12.30" << "" << "12.30";
    QTest::newRow("whole") << "1000" << "" << "1000";
    QTest::newRow("being typed") << "12." << "" << "12";
    QTest::newRow("a point alone") << "." << "" << "0";
    QTest::newRow("blank") << " " << "" << "0";
}

// Every refusal must be a warning. The amount is checked for refused texts too, and each of them
// reads as 0.
void TestPayments::paidAmountBox()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const std::optional<Notice> refusal = PaidAmountRefusal(text);
    QCOMPARE(refusal ? refusal->caption : QString(), caption);
    if (refusal)
        QCOMPARE(refusal->type, qvn::ui::MsgType::Warning);
    QFETCH(QString, value);
    QCOMPARE(PaidBoxAmount(text), amount(value));
}

// A partial payment must be strictly below the amount due, so 100.00 of 100.00 is refused. For
// deposits a due of 0 is passed and 1,250.00 is still taken, so the upper limit does not apply to
// them. Zero and negatives share one text, and letters and a third decimal share another.
void TestPayments::amountDialog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("deposit");
    QTest::addColumn<QString>("refusal"); // empty: taken
    const QString zero = QStringLiteral("The payment amount must be greater than zero.");
    const QString less = QStringLiteral("The partial payment amount must be less than amount due.");
    const QString numeric = QStringLiteral("The payment amount must be a numeric value.");
    QTest::newRow("40.00 of 100.00") << "40.00" << "100.00" << false << "";
    QTest::newRow("all of it") << "100.00" << "100.00" << false << less;
    QTest::newRow("more than due") << "100.01" << "100.00" << false << less;
    QTest::newRow("a cent of 0.05") << "0.01" << "0.05" << false << "";
    QTest::newRow("zero") << "0.00" << "100.00" << false << zero;
    QTest::newRow("negative") << "-5" << "100.00" << false << zero;
    QTest::newRow("letters") << "12.3x" << "100.00" << false << numeric;
    QTest::newRow("three decimals") << "12.345" << "100.00" << false << numeric;
    QTest::newRow("deposit with a thousands separator") << "1,250.00" << "0" << true << "";
    QTest::newRow("deposit of nothing") << "0" << "0" << true << zero;
}

void TestPayments::amountDialog()
{
    QFETCH(QString, text);
    QFETCH(QString, due);
    QFETCH(bool, deposit);
    const std::optional<Notice> refusal = PartialAmountRefusal(text, amount(due), deposit);
    QTEST(refusal ? refusal->text : QString(), "refusal");
}

// Post is enabled only when the paid box equals the sum of the right list to the cent and the list
// is not empty. For example, 50.00 + -50.00 = 0.00 matches "0.00". A refused text never matches,
// although it reads as 0.
void TestPayments::postButton_data()
{
    QTest::addColumn<QString>("paidBox");
    QTest::addColumn<QStringList>("paidList"); // the amounts of the right list
    QTest::addColumn<bool>("enabled");
    QTest::newRow("matches to the cent") << "40" << QStringList{"40.00"} << true;
    QTest::newRow("a cent apart") << "40.01" << QStringList{"40.00"} << false;
    QTest::newRow("credit offsets an invoice at 0.00") << "0.00" << QStringList{"50.00", "-50.00"} << true;
    QTest::newRow("nothing in the list") << "0.00" << QStringList{} << false;
    QTest::newRow("a refused negative amount matches no list") << "-5" << QStringList{"50.00", "-50.00"} << false;
    QTest::newRow("a refused text matches no list") << "12.3x" << QStringList{"50.00", "-50.00"} << false;
}

// All items share one number; only their amounts vary.
void TestPayments::postButton()
{
    QFETCH(QString, paidBox);
    QFETCH(QStringList, paidList);
    QList<PaymentItem> paid;
    for (const QString &a : paidList) {
        PaymentItem item;
        item.number = QStringLiteral("A1");
        item.amount = amount(a);
        paid << item;
    }
    QTEST(PostAllowed(paid, paidBox), "enabled");
}

// Before anything is typed, the header shows C100A's details and the balance 125.50 over two
// items, and Post is off. Typing exactly 125.50 moves both items to the right list, sets the
// posted amount and enables Post.
void TestPayments::exactBalanceMovesEverythingAndPosts()
{
    addRow(db(), "A1", "I", "100.00", {{"IvDate", "03/01/2024"}, {"IvSortDt", "2024/03/01"}});
    addRow(db(), "A2", "I", "25.50", {{"IvDate", "03/01/2024"}, {"IvSortDt", "2024/03/01"}});
    DialogScript script;
    script.autoOk();
    QStringList seen;
    inWizard(script, [&](TPayBox *box) {
        seen << box->PCustName->text() << box->PCustNum->text() << box->Sname->text() << box->PCustPhone->text()
             << box->PCustBal->text() << QString::number(box->SrcList->count())
             << (box->OKBtn->isEnabled() ? "post on" : "post off");
        box->PAmt->setText(QStringLiteral("125.50"));
        seen << QString::number(box->SrcList->count()) << QString::number(box->DstList->count())
             << box->IPostedAmt->text() << (box->OKBtn->isEnabled() ? "post on" : "post off");
        box->PNotes->setText(QStringLiteral("Check 1001"));
        box->OKBtn->click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"Acme Ltd", "C100A", "ACME", "555-0100", "125.50", "2", "post off", "0", "2", "125.50",
                                "post on"}));
    QVERIFY2(script.messages().isEmpty(), qPrintable(script.messageTexts().join('|')));
    // The paid date is expected in year-first form, while the check at the end requires the global
    // pattern to be month first again.
    const QString today = qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::YearFirst);
    QCOMPARE(
        recordFields(db(), "Invs", "ino", "IvNum", "A1", {"IvPostFlg", "IvPaid", "IvBalDue", "IvPdDate", "IvStmtNote"}),
        (QStringList{"P", "100.00", "0.00", today, "Check 1001"}));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A2", {"IvPostFlg", "IvPaid"}), (QStringList{"P", "25.50"}));
    QVERIFY(!PostingIsOpen());
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::MonthFirst);
}

// Moving both items gives a posted amount of 50.00 - 50.00 = 0.00, and Post is still enabled.
// autoOk accepts the notice shown for the zero balance.
void TestPayments::creditOffsetsAnInvoiceAtZero()
{
    addRow(db(), "A1", "I", "50.00");
    addRow(db(), "A2", "I", "-50.00");
    DialogScript script;
    script.autoOk();
    bool postable = false;
    inWizard(script, [&](TPayBox *box) {
        box->IncAllBtn->click();
        postable = box->OKBtn->isEnabled() && box->IPostedAmt->text() == QLatin1String("0.00");
    });
    QVERIFY(postable);
    // No balance due: the customer is told so.
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Please Note"));
    QCOMPARE(script.messages().at(0).text, QString::fromLatin1(kNoBalanceText));
}

// Selecting A1 enables the partial button, and the dialog opens with 0.00. The first OK with
// 100.00 is refused because it equals the amount due, and the dialog stays open, so the second OK
// with 40.00 is what is taken. The source entry then shows the remaining 60.00 and the right list
// shows 40.00P.
void TestPayments::partialPaymentsAndADeposit()
{
    addRow(db(), "A1", "I", "100.00", {{"IvDate", "03/01/2024"}, {"IvSortDt", "2024/03/01"}});
    DialogScript script;
    script.autoOk();
    QStringList seen;
    inWizard(script, [&](TPayBox *box) {
        box->SrcList->setCurrentRow(0);
        box->SrcListClick();
        seen << (box->PPmtBtn->isEnabled() ? "partial on" : "partial off");
        script.onModal<TPPmtDialog>([&](TPPmtDialog *d) {
            seen << d->windowTitle() << d->Label1->text() << d->PPAmt->text();
            d->PPAmt->setText(QStringLiteral("100.00"));
            d->OKBtn->click();
            d->PPAmt->setText(QStringLiteral("40.00"));
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        box->PPmtBtn->click();
        seen << texts(box->SrcList) << texts(box->DstList);
        script.onModal<TPPmtDialog>([&](TPPmtDialog *d) {
            seen << d->windowTitle() << d->Label1->text().left(27);
            d->PPAmt->setText(QStringLiteral("1,250.00"));
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        // The same dialog is reused for a deposit, with its own title and an empty date.
        // Afterwards PPmtDepositMode reads 0 again, and the posted amount becomes 40.00 + 1,250.00
        // = 1,290.00.
        box->AccountDep->click();
        seen << QString::number(PPmtDepositMode) << box->DstList->item(1)->text().left(10) << box->IPostedAmt->text();
        box->PAmt->setText(QStringLiteral("1290"));
        box->OKBtn->click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"partial on", "Partial Payment", "Invoice: A1   Date: 03/01/24", "0.00",
                                "A1         03/01/24        60.00", "A1         03/01/24        40.00P",
                                "Deposit on Account", "Invoice: DEPOSIT     Date: ", "0", "DEPOSIT   ", "1,290.00"}));
    QCOMPARE(script.messageTexts(), QStringList{"The partial payment amount must be less than amount due."});
    // Posting leaves A1 as a Z row with 60.00 still due and no post flag. It adds an X row with
    // nothing due and a D row carrying the deposit as -1250.00.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A1", {"IvTran", "IvBalDue", "IvPostFlg"}),
             (QStringList{"Z", "60.00", ""}));
    QCOMPARE(columnOf(db(), "Invs", "IvTran"), (QStringList{"Z", "X", "D"}));
    QCOMPARE(columnOf(db(), "Invs", "IvBalDue"), (QStringList{"60.00", "0.00", "-1250.00"}));
}

// Here the dialog handler returns mrOk without clicking OK, and the typed 200.00 is still taken.
// The entry keeps its single space before the date and ends in P.
void TestPayments::tenCharacterNumberPaidPartly()
{
    addRow(db(), "A1234G1234", "G", "500.00");
    DialogScript script;
    script.autoOk();
    QStringList seen;
    inWizard(script, [&](TPayBox *box) {
        box->SrcList->setCurrentRow(0);
        script.onModal<TPPmtDialog>([](TPPmtDialog *d) {
            d->PPAmt->setText(QStringLiteral("200.00"));
            return int(qvn::ui::mrOk);
        });
        box->PPmtBtnClick();
        seen << texts(box->DstList) << box->IPostedAmt->text();
        box->PAmt->setText(QStringLiteral("200.00"));
        box->OKBtn->click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"A1234G1234 03/01/24       200.00P", "200.00"}));
    // Paid in part, not in full.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A1234G1234", {"IvTran", "IvBalDue", "IvPostFlg"}),
             (QStringList{"Z", "300.00", ""}));
    QCOMPARE(columnOf(db(), "Invs", "IvPaid"), (QStringList{"", "200.00"}));
}

// Only moving the current row with the keys updates the partial button, with no click. It is on
// for 100.00 and 0.05 and off for the -50.00 credit.
void TestPayments::partialPaymentFollowsTheKeys()
{
    addRow(db(), "A1", "I", "100.00");
    addRow(db(), "A2", "I", "-50.00");
    addRow(db(), "A3", "I", "0.05");
    DialogScript script;
    script.autoOk();
    QStringList seen;
    inWizard(script, [&](TPayBox *box) {
        for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            QTest::keyClick(box->SrcList, key);
            seen << itemNumber(box->SrcList->currentItem()) + (box->PPmtBtn->isEnabled() ? " on" : " off");
        }
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"A1 on", "A2 off", "A3 on", "A2 off"}));
}

// Cancelling the customer list leaves the wizard without a customer or items, and the deposit
// button stays disabled. The pick mode and the list's status text are also back to normal
// afterwards.
void TestPayments::cancelledPickChangesNothing()
{
    addRow(db(), "A1", "I", "100.00");
    DialogScript script;
    script.autoOk();
    QStringList seen;
    script.onModal<TPayBox>([&](TPayBox *box) {
        script.onModal<TCustListForm>([](TCustListForm *) { return int(qvn::ui::mrCancel); });
        box->BitBtn3Click();
        seen << box->PCustNum->text() << QString::number(box->SrcList->count())
             << (box->AccountDep->isEnabled() ? "deposit on" : "deposit off");
        return int(qvn::ui::mrCancel);
    });
    qvn::ui::ShowModal(PayBox);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"", "0", "deposit off"}));
    QVERIFY(!CustPickMode);
    QCOMPARE(CustListForm->statusPanelText(1), QStringLiteral("Right-click mouse or select from menu bar."));
}

// In both rows A1 ends paid. When the reply is lost after the commit, the stored text is shown and
// the wizard closes. When it is lost before the commit, the not-stored text is shown and the
// wizard stays open.
void TestPayments::lostCommitReply_data()
{
    QTest::addColumn<int>("lose");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("paid");
    QTest::newRow("stored") << int(LostCommitReply::AfterCommit) << qvn::db::Database::lostCommitStoredText() << true << "100.00";
    // The payment stays as typed, and posts again.
    QTest::newRow("not stored") << int(LostCommitReply::BeforeCommit) << qvn::db::Database::lostCommitText(qvn::db::DbError::Outcome::NotStored) << false << "100.00";
}

// Only one message is expected, so the second Post in the not-stored case must succeed without any
// message. Either way no posting may be left open.
void TestPayments::lostCommitReply()
{
    QFETCH(int, lose);
    QFETCH(QString, told);
    QFETCH(bool, closes);
    QFETCH(QString, paid);
    addRow(db(), "A1", "I", "100.00", {{"IvDate", "03/01/2024"}, {"IvSortDt", "2024/03/01"}});
    DialogScript script;
    script.autoOk();
    bool closed = false;
    QStringList typed;
    inWizard(script, [&](TPayBox *box) {
        box->PAmt->setText(QStringLiteral("100.00"));
        box->PNotes->setText(QStringLiteral("Check 1001"));
        m_company->engine->loseCommitReply = LostCommitReply(lose);
        box->OKBtn->click();
        closed = !box->isVisible();
        if (closed)
            return;
        // Before the retry, the wizard must still hold the moved item and the typed note.
        typed << QString::number(box->DstList->count()) << box->PNotes->text();
        box->OKBtn->click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{told});
    QCOMPARE(closed, closes);
    if (!closes)
        QCOMPARE(typed, (QStringList{"1", "Check 1001"}));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A1", {"IvPaid", "IvBalDue"}), (QStringList{paid, "0.00"}));
    QVERIFY(!PostingIsOpen());
}

QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
