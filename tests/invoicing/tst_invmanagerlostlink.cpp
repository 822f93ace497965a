// The Invoice Manager when the link to the server breaks while an invoice is stored, with an engine that loses the
// answer: a new invoice's commit (stored: the manager goes on; not stored: the draft comes back in the editor; in
// doubt: not offered again), a new invoice's number drawn in a commit of its own (the draft comes back, the number
// may be used up), and an edited invoice's commit (not stored: the edits come back in the editor, the invoice
// locked again). Whatever the user was told, the invoice and its stock move are there once. A new invoice printed
// when complete whose commit never reached the server left its print file as it was.

#include "invoicing/documents/DocumentTest.h"
#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/TestFiles.h"

#include "documents/windows/EditLine.h"
#include "invoicing/Numbering.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InvManager.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/EditDlg.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "platform/db/Database.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ServerWait.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/common/SharedPrinter.h"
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
    void notStoredInvoiceIsNotPrinted();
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
    addDocument(db(), "A5", "I", "C100A", {{"IvNet", "36.00"}, {"IvTot", "36.00"}, {"IvBalDue", "36.00"}});
    addLines(db(), "A5", {{"A", "3", "Apple", "12.00", "N", "36.00"}});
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
