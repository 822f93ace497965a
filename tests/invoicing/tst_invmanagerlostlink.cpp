// The Invoice Manager when the link to the server breaks while an invoice is stored, with an engine that loses the
// answer: a new invoice's commit (stored: the manager goes on; not stored: the draft comes back in the editor; in
// doubt: not offered again), a new invoice's number drawn in a commit of its own (the draft comes back, the number
// may be used up), and an edited invoice's commit (not stored: the edits come back in the editor, the invoice
// locked again). Whatever the user was told, the invoice and its stock move are there once. An edit whose lock went
// with the link is stored only over the invoice as it began: another workstation's edit, payment or deletion
// meanwhile stands, and the user is told. A new invoice printed when complete whose commit never reached the server
// left its print file as it was.

#include "invoicing/documents/DocumentTest.h"
#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/TestFiles.h"

#include "documents/windows/EditLine.h"
#include "invoicing/Numbering.h"
#include "invoicing/PaymentPosting.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InvManager.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/EditDlg.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "platform/core/Conversion.h"
#include "platform/db/Database.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ServerWait.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/settings/FormsOptions.h"
#include "support/Tools.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::DbError;
using qvn::ui::DialogScript;

class TestInvManagerLostLink : public QObject, public ManagerFixture<TInvManager> {
    Q_OBJECT

public:
    TestInvManagerLostLink() : ManagerFixture(InvManager) {}

private slots:
    void init();
    void cleanup();

    void newInvoice_data();
    void newInvoice();
    void editedInvoice_data();
    void editedInvoice();
    void editedInvoiceChangedMeanwhile_data();
    void editedInvoiceChangedMeanwhile();
    void notStoredInvoiceIsNotPrinted();

private:
    // Invoice A5 of Acme: 3 apples at 12.00, nothing paid.
    void addInvoiceA5()
    {
        addDocument(db(), "A5", "I", "C100A", {{"IvNet", "36.00"}, {"IvTot", "36.00"}, {"IvBalDue", "36.00"}});
        addLines(db(), "A5", {{"A", "3", "Apple", "12.00", "N", "36.00"}});
    }
};

void TestInvManagerLostLink::init()
{
    start();
    LoginID = QStringLiteral("ADMIN");
    AuditTrail = QStringLiteral("N");
    TaxRate = QStringLiteral("0");
    DefaultTerms = QStringLiteral("Net 30");
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    InvTodayDate = QStringLiteral("03/15/2024");
    InvIndexName = QStringLiteral("idate");
    FormSettings.defaultQuantity = QStringLiteral("1.00");
    CustPickMode = ProdPickMode = false;
    CustViewIndex = QStringLiteral("cname");
    CustGotoNo.clear();
    ProdGotoCode.clear();
    windows.make(CustListForm);
    windows.make(EditDlg);
    windows.make(ProdList);
    windows.make(UpdProd);
    windows.make(ShipWin);
    windows.make(FindBox);
    windows.make(ListWindow);
    windows.make(MyMsgBx);
    windows.make(SelTerms);
    windows.make(CalForm);
    windows.make(LabelList);
    windows.make(EditLine);
    windows.make(EditInvoice);
    windows.make(InvManager);
    addCustomer(db(), "C100A", "Acme Ltd", {{"CShortName", "ACME"}, {"CTaxed", "N"}});
    addProduct(db(), "A", "Apple", {{"ProdOnHand", "10"}, {"ProdSell", "12.00"}, {"ProdTaxed", "N"}});
}

void TestInvManagerLostLink::cleanup()
{
    engine().unreachable = false;
    FormSettings = {};
    finish();
}

void TestInvManagerLostLink::newInvoice_data()
{
    QTest::addColumn<bool>("draw"); // the number draw loses its answer, rather than the invoice's commit
    QTest::addColumn<int>("lose");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("editorShown");
    QTest::addColumn<bool>("goesOn"); // as after a posting that was answered
    QTest::addColumn<QString>("number");
    const QString drawLost = QString::fromLatin1(kLostNumberDrawText);
    QTest::newRow("stored") << false << int(LostCommitReply::AfterCommit) << Database::lostCommitStoredText() << 1 << true << "A1001";
    // The draft comes back in the editor and is posted again.
    QTest::newRow("not stored") << false << int(LostCommitReply::BeforeCommit) << Database::lostCommitText(DbError::Outcome::NotStored) + QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(QStringLiteral("A1001")) << 2 << true << "A1002";
    // Stored, but nobody can tell: the draft comes back all the same (here closed, the server being gone).
    QTest::newRow("server gone") << false << int(LostCommitReply::ServerGone) << Database::lostCommitText(DbError::Outcome::Unknown) << 2 << false << "A1001";
    // Nothing of the invoice was stored; a number drawn before the answer was lost stays used up.
    QTest::newRow("draw not sent") << true << int(LostCommitReply::BeforeCommit) << drawLost << 2 << true << "A1001";
    QTest::newRow("draw answer lost") << true << int(LostCommitReply::AfterCommit) << drawLost << 2 << true << "A1002";
}

void TestInvManagerLostLink::newInvoice()
{
    QFETCH(bool, draw);
    QFETCH(int, lose);
    QFETCH(QString, told);
    QFETCH(int, editorShown);
    QFETCH(bool, goesOn);
    DialogScript script;
    script.autoOk();
    int shown = 0;
    QString status;
    QStringList kept; // what the editor holds when it comes back
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            ++shown;
            e->ICustNo->setText(QStringLiteral("C100A"));
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
            e->CodeEntered(1);
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        // The server gone, the program asks again while it might come back: cancelled here.
        if (LostCommitReply(lose) == LostCommitReply::ServerGone)
            script.onModal<TServerWait>([](TServerWait *) { return int(qvn::ui::mrCancel); });
        if (editorShown > 1)
            script.onModal<TEditInvoice>([&](TEditInvoice *e) {
                ++shown;
                kept << e->INum->text() << e->ICustNo->text() << e->InvGrid->item(0, kColCode)->text();
                if (LostCommitReply(lose) == LostCommitReply::ServerGone)
                    return int(qvn::ui::mrCancel);
                e->OKButtonClick();
                return DialogScript::FormResult;
            });
        (draw ? engine().loseDrawReply : engine().loseCommitReply) = LostCommitReply(lose);
        form->Button1Click();
        status = form->statusPanelText(1);
    });
    engine().unreachable = false;
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, editorShown);
    if (editorShown > 1)
        QCOMPARE(kept, (QStringList{"*AUTO*", "C100A", "A"}));
    QCOMPARE(script.messageTexts(), QStringList{told});
    QCOMPARE(status.startsWith(QStringLiteral("Added invoice ")), goesOn);
    // One invoice and one stock move, whatever the user was told.
    QTEST(columnOf(db(), "Invs", "IvNum").join(QLatin1Char(',')), "number");
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}), QStringList{"9"});
    QVERIFY(!PostingIsOpen());
}

void TestInvManagerLostLink::editedInvoice_data()
{
    QTest::addColumn<int>("lose");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("editorShown");
    QTest::addColumn<bool>("goesOn"); // as after a posting that was answered
    QTest::newRow("stored") << int(LostCommitReply::AfterCommit) << Database::lostCommitStoredText() << 1 << true;
    // The edits come back in the editor, the invoice locked again, and are stored with the second OK.
    QTest::newRow("not stored") << int(LostCommitReply::BeforeCommit) << Database::lostCommitText(DbError::Outcome::NotStored) << 2 << true;
    // In doubt: the edits come back all the same (here closed, the server being gone).
    QTest::newRow("server gone") << int(LostCommitReply::ServerGone) << Database::lostCommitText(DbError::Outcome::Unknown) << 2 << false;
}

void TestInvManagerLostLink::editedInvoice()
{
    QFETCH(int, lose);
    QFETCH(QString, told);
    QFETCH(int, editorShown);
    addInvoiceA5();
    DialogScript script;
    script.autoOk();
    int shown = 0;
    QString status;
    QStringList kept;
    bool lockedAgain = false;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            ++shown;
            e->INVNOTES->setText(QStringLiteral("Edited"));
            e->IDate->setText(QStringLiteral("03/07/2024"));
            e->setCurrentLine(1, kColQuantity);
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("4"));
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        if (LostCommitReply(lose) == LostCommitReply::ServerGone)
            script.onModal<TServerWait>([](TServerWait *) { return int(qvn::ui::mrCancel); });
        if (editorShown > 1)
            script.onModal<TEditInvoice>([&](TEditInvoice *e) {
                ++shown;
                kept << e->windowTitle() << e->INVNOTES->text() << e->InvGrid->item(0, kColQuantity)->text()
                     << e->ITotal->text();
                lockedAgain = form->table()->state() == qvn::db::Table::State::Edit;
                if (LostCommitReply(lose) == LostCommitReply::ServerGone)
                    return int(qvn::ui::mrCancel);
                e->OKButtonClick();
                return DialogScript::FormResult;
            });
        engine().loseCommitReply = LostCommitReply(lose);
        form->table()->first();
        form->EdittnClick();
        status = form->statusPanelText(1);
        QCOMPARE(form->table()->state(), qvn::db::Table::State::Browse);
    });
    engine().unreachable = false;
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, editorShown);
    if (editorShown > 1) {
        QCOMPARE(kept, (QStringList{"Edit Invoice", "Edited", "4", "48.00"}));
        QCOMPARE(lockedAgain, LostCommitReply(lose) != LostCommitReply::ServerGone);
    }
    QCOMPARE(script.messageTexts(), QStringList{told});
    QFETCH(bool, goesOn);
    QCOMPARE(status == QStringLiteral("Edit invoice A5 complete."), goesOn);
    // The edit is there once, with its one stock move, whatever the user was told.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A5", {"IvNotes", "IvTot"}), (QStringList{"Edited", "48.00"}));
    QCOMPARE(columnOf(db(), "idetail", "DtlQuan"), QStringList{"4"});
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}), QStringList{"9"});
    QVERIFY(!PostingIsOpen());
}

namespace {

// What another workstation does to invoice A5 (3 x Apple at 12.00, stock 10) while the first one's link is down.
enum class Meanwhile {
    Edit,    // its statement note and line 1 changed: 4 apples described anew, one more taken from stock
    Payment, // 10.00 paid on it
    Delete,  // the invoice and its line gone
    Aging,   // only its age in days written anew by the aging pass
};

void doMeanwhile(Meanwhile what, Database &db)
{
    // The record found by key changed to hold the values given, or deleted when none are given.
    const auto change = [&db](const char *table, const char *index, const char *keyField, const char *key,
                              const FieldValues &to) {
        qvn::db::Table t(&db, QString::fromLatin1(table));
        t.setIndexName(QString::fromLatin1(index));
        t.open();
        t.setKey();
        t.fieldByName(QString::fromLatin1(keyField)).setAsString(QString::fromLatin1(key));
        if (!t.gotoKey())
            QFAIL("no record to change");
        if (to.isEmpty()) {
            t.deleteRecord();
            return;
        }
        t.edit();
        for (const auto &[field, value] : to)
            t.fieldByName(field).setAsString(value);
        t.post();
    };
    switch (what) {
    case Meanwhile::Edit:
        change("Invs", "ino", "IvNum", "A5",
               {{"IvStmtNote", "B stmt note"}, {"IvNet", "48.00"}, {"IvTot", "48.00"}, {"IvBalDue", "48.00"}});
        change("idetail", "dtlline", "Dtllineno", "A501",
               {{"DtlQuan", "4"}, {"DtlDesc", "Apple B-changed"}, {"DtlExtend", "48.00"}});
        change("Products", "PCode", "ProdCode", "A", {{"ProdOnHand", "9"}});
        break;
    case Meanwhile::Payment: {
        PaymentItem paid;
        paid.number = QStringLiteral("A5");
        paid.date = QStringLiteral("03/07/24");
        paid.amount = qvn::toAmount(QStringLiteral("10.00"));
        paid.partial = true;
        paid.listedBalance = qvn::toAmount(QStringLiteral("36.00"));
        PostPayment(db,
                    {{paid},
                     QStringLiteral("03/20/2024"),
                     QStringLiteral("Check 7"),
                     QStringLiteral("C100A"),
                     QStringLiteral("ACME")},
                    {QStringLiteral("BOB"), QStringLiteral("B"), QStringLiteral("M"), QDate(2024, 3, 20)});
        break;
    }
    case Meanwhile::Delete:
        change("idetail", "dtlline", "Dtllineno", "A501", {});
        change("Invs", "ino", "IvNum", "A5", {});
        break;
    case Meanwhile::Aging: change("Invs", "ino", "IvNum", "A5", {{"iagedays", "13"}}); break;
    }
}

} // namespace

void TestInvManagerLostLink::editedInvoiceChangedMeanwhile_data()
{
    QTest::addColumn<int>("lose");
    QTest::addColumn<int>("meanwhile"); // -1: nothing
    QTest::addColumn<QString>("told");  // after the first answer
    QTest::addColumn<int>("editorShown");
    QTest::addColumn<QStringList>("header"); // IvTran, IvStmtNote, IvNotes, IvTot, IvPaid, IvBalDue afterwards
    QTest::addColumn<QStringList>("line");   // DtlQuan, DtlDesc
    QTest::addColumn<QString>("onHand");
    QTest::addColumn<int>("shownRows"); // the grid's rows afterwards
    const int notStored = int(LostCommitReply::BeforeCommit);
    const QString changed = QStringLiteral("Invoice A5 was changed at another workstation while the connection was "
                                           "lost: your changes were not saved. Edit it again to change it.");
    // Nothing of the draft stored over another workstation's change: what it stored stands, its stock move too.
    QTest::newRow("edited") << notStored << int(Meanwhile::Edit) << changed << 1
                            << QStringList{"I", "B stmt note", "Rush order", "48.00", "0.00", "48.00"}
                            << QStringList{"4", "Apple B-changed"} << "9" << 1;
    QTest::newRow("paid") << notStored << int(Meanwhile::Payment) << changed << 1
                          << QStringList{"Z", "Partial payment.", "Rush order", "36.00", "0.00", "26.00"}
                          << QStringList{"3", "Apple"} << "10" << 2;
    QTest::newRow("deleted") << notStored << int(Meanwhile::Delete)
                             << "This invoice is no longer on file; it may have been deleted at another workstation. "
                                "Your changes were not saved."
                             << 1 << QStringList{"", "", "", "", "", ""} << QStringList{"", ""} << "10" << 0;
    // A change of nothing the draft was made from: the draft is stored as the user asked.
    QTest::newRow("aged") << notStored << int(Meanwhile::Aging) << QString() << 2
                          << QStringList{"I", "", "Edited", "48.00", "0.00", "48.00"} << QStringList{"4", "Apple"}
                          << "9" << 1;
    // The answer in doubt and the server back by the next OK: the edit was stored before the link broke, so it is
    // not stored over itself (its stock moved once), and the user is told it may be their own change.
    QTest::newRow("in doubt, stored") << int(LostCommitReply::ServerGone) << -1
                                      << QStringLiteral("Invoice A5 has changed since you began editing it: either "
                                                        "your changes were saved before the connection was lost, or "
                                                        "another workstation changed it meanwhile. Nothing more was "
                                                        "saved. Edit it again to see it as it is stored.")
                                      << 2 << QStringList{"I", "", "Edited", "48.00", "0.00", "48.00"}
                                      << QStringList{"4", "Apple"} << "9" << 1;
}

// The edit's commit lost its answer, and its lock went with the link; another workstation acts on the invoice before
// the lock is taken again. The draft is stored only where nothing it was made from changed.
void TestInvManagerLostLink::editedInvoiceChangedMeanwhile()
{
    QFETCH(int, lose);
    QFETCH(int, meanwhile);
    QFETCH(QString, told);
    QFETCH(int, editorShown);
    QFETCH(QStringList, header);
    QFETCH(int, shownRows);
    const bool serverGone = LostCommitReply(lose) == LostCommitReply::ServerGone;
    const bool refused = !told.isEmpty();
    addInvoiceA5();
    DialogScript script;
    script.autoOk();
    int shown = 0;
    QString status;
    QStringList grid; // the rows of number A5 in the grid afterwards: type and balance due
    int gridRows = -1;
    inManager(script, [&](TInvManager *form) {
        const auto edit = [&](TEditInvoice *e) {
            if (++shown == 1) {
                e->INVNOTES->setText(QStringLiteral("Edited"));
                e->IDate->setText(QStringLiteral("03/07/2024"));
                e->setCurrentLine(1, kColQuantity);
                e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("4"));
            }
            engine().unreachable = false; // the server is back by the next OK
            e->OKButtonClick();
            // Another workstation acts while the user reads the answer.
            if (shown == 1 && meanwhile >= 0)
                script.answer(qvn::ui::mrOk, [&] {
                    Database other(&engine());
                    doMeanwhile(Meanwhile(meanwhile), other);
                });
            return DialogScript::FormResult;
        };
        script.onModal<TEditInvoice>(edit);
        if (serverGone)
            script.onModal<TServerWait>([](TServerWait *) { return int(qvn::ui::mrCancel); });
        if (editorShown > 1)
            script.onModal<TEditInvoice>(edit);
        engine().loseCommitReply = LostCommitReply(lose);
        form->table()->first();
        form->EdittnClick();
        status = form->statusPanelText(1);
        QCOMPARE(form->table()->state(), qvn::db::Table::State::Browse);
        QAbstractItemModel *m = form->Grid->model();
        gridRows = m->rowCount();
        for (int row = 0; row < gridRows; ++row)
            if (m->data(m->index(row, 2)).toString().trimmed() == QLatin1String("A5"))
                grid << m->data(m->index(row, 1)).toString() + QLatin1Char(' ') +
                            m->data(m->index(row, 6)).toString().trimmed();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QStringList messages{
        Database::lostCommitText(serverGone ? DbError::Outcome::Unknown : DbError::Outcome::NotStored)};
    if (refused)
        messages << told;
    QCOMPARE(script.messageTexts(), messages);
    QCOMPARE(shown, editorShown);
    QCOMPARE(status == QStringLiteral("Edit invoice A5 complete."), !refused);
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A5",
                          {"IvTran", "IvStmtNote", "IvNotes", "IvTot", "IvPaid", "IvBalDue"}),
             header);
    QTEST(recordFields(db(), "idetail", "dtlline", "Dtllineno", "A501", {"DtlQuan", "DtlDesc"}), "line");
    QTEST(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}).value(0), "onHand");
    // The manager shows the invoice as it is stored.
    QCOMPARE(gridRows, shownRows);
    if (!header.at(0).isEmpty())
        QVERIFY2(grid.contains(header.at(0) + QLatin1Char(' ') + header.at(5)),
                 qPrintable(grid.join(QLatin1Char('|'))));
    else
        QVERIFY(grid.isEmpty());
    // Nothing typed is left for the editor's next use: a new invoice starts blank.
    if (refused) {
        DialogScript next;
        QStringList fresh;
        inManager(next, [&](TInvManager *form) {
            next.onModal<TEditInvoice>([&](TEditInvoice *e) {
                fresh << e->INum->text() << e->ICustNo->text() << e->InvGrid->item(0, kColCode)->text();
                return int(qvn::ui::mrCancel);
            });
            form->Button1Click();
        });
        QCOMPARE(fresh, (QStringList{"*AUTO*", "", ""}));
    }
    QVERIFY(!PostingIsOpen());
}

// The file to print to there already, the user said to replace it; the posting's commit never reached the server.
// Nothing is printed for the invoice not stored: the file holds what it held. The invoice comes back in the editor as
// typed, "Print when complete" still ticked, and its second OK (asked again about the file) stores and prints it.
void TestInvManagerLostLink::notStoredInvoiceIsNotPrinted()
{
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1.00");
    CreateSharedPrinter(nullptr);
    const QString pdf = folder().filePath("printed.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    writeAll(pdf, "old contents");
    DialogScript script;
    script.autoOk();
    QStringList asked;
    const auto replace = [&] {
        script.answer(qvn::ui::mrYes,
                      [&] { asked << (db().inTransaction() ? "inside the transaction" : "before the transaction"); });
    };
    QStringList kept;
    QByteArray heldWhileKept;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            e->ICustNo->setText(QStringLiteral("C100A"));
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
            e->CodeEntered(1);
            e->PrintFlag->setChecked(true);
            replace();
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            kept << e->ICustNo->text() << e->InvGrid->item(0, kColCode)->text()
                 << (e->PrintFlag->isChecked() ? "print when complete" : "not printed");
            heldWhileKept = readAll(pdf);
            replace();
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        engine().loseCommitReply = LostCommitReply::BeforeCommit;
        form->Button1Click();
        // Only the stored invoice's print is named.
        QCOMPARE(form->statusPanelText(1),
                 QStringLiteral("Added invoice A1002 containing 1 line item(s). Document: A1002 was sent to the file "
                                "\"%1\".")
                     .arg(pdf));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(asked, (QStringList{"before the transaction", "before the transaction"}));
    QCOMPARE(script.messages().at(1).text, Database::lostCommitText(DbError::Outcome::NotStored) + QLatin1Char(' ') +
                                               qvn::db::Posting::skippedNumberText(QStringLiteral("A1001")));
    QCOMPARE(heldWhileKept, QByteArray("old contents"));
    QCOMPARE(kept, (QStringList{"C100A", "A", "print when complete"}));
    QCOMPARE(columnOf(db(), "Invs", "IvNum"), QStringList{"A1002"});
    QCOMPARE(QDir(folder().path()).entryList({"*printed*"}, QDir::Files | QDir::Hidden), QStringList{"printed.pdf"});
    const QString printed = toolOutput("pdftotext", {pdf, "-"}).remove(QRegularExpression("\\s"));
    QVERIFY2(printed.contains("A1002") && !printed.contains("A1001"), qPrintable(printed));
}

QTEST_MAIN(TestInvManagerLostLink)
#include "tst_invmanagerlostlink.moc"
