// The customer, vendor and product editors when the link to the server breaks while a new or edited record is
// stored: "not stored" brings the editor back with what was typed, and the second OK stores it; "in doubt" brings it
// back as well (here cancelled, the record being there); "stored" closes the editor as after any posting. A new customer's or vendor's number drawn in a commit of its own
// whose answer is lost keeps what was typed too. Whatever the user was told, the record is there once, as typed.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/WindowChecks.h"

#include "invoicing/Numbering.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/EditDlg.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "masterdata/windows/VenEditDlg.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ServerWait.h"
#include "shell/dialogs/ShipWin.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::DbError;
using qvn::ui::DialogScript;

namespace {

void pressOk(QWidget *editor)
{
    if (auto *party = qobject_cast<TPartyEditDlg *>(editor))
        party->OKBtn->click();
    else if (auto *product = qobject_cast<TUpdProd *>(editor))
        product->OkBtn->click();
}

// What the test types into an editor, and reads back from it when it comes again.
void typeInto(QWidget *editor, const QString &number, const QString &text)
{
    if (auto *party = qobject_cast<TPartyEditDlg *>(editor)) {
        if (party->CNo->isEnabled())
            party->CNo->setText(number);
        party->CName->setText(text);
    } else if (auto *product = qobject_cast<TUpdProd *>(editor)) {
        if (product->PNum->isEnabled())
            product->PNum->setText(number);
        product->PDesc->setPlainText(text);
    }
    pressOk(editor);
}

QString shownIn(QWidget *editor)
{
    if (auto *party = qobject_cast<TPartyEditDlg *>(editor))
        return party->CNo->text() + QLatin1Char('|') + party->CName->text();
    auto *product = qobject_cast<TUpdProd *>(editor);
    return product->PNum->text() + QLatin1Char('|') + product->PDesc->toPlainText();
}

} // namespace

class TestEditorsNotStored : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkLostWhileStoring_data();
    void linkLostWhileStoring();

private:
    std::unique_ptr<ManagerTestCompany> m_company;
    SharedWindows m_windows;
};

void TestEditorsNotStored::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    DefaultTerms = QStringLiteral("Net 30");
    CopyCustAddr = CopyVendAddr = QStringLiteral("N");
    CustPickMode = ProdPickMode = false;
    CustPicked = VendPicked = ProdPicked = false;
    CustViewIndex = QStringLiteral("cname");
    VendViewIndex = QStringLiteral("vname");
    AuditTrail = QStringLiteral("N");
    BarCodeType = QStringLiteral("C");
    m_windows.make(CustListForm);
    m_windows.make(EditDlg);
    m_windows.make(VenListForm);
    m_windows.make(VenEditDlg);
    m_windows.make(ProdList);
    m_windows.make(UpdProd);
    m_windows.make(ShipWin);
    m_windows.make(FindBox);
    m_windows.make(ListWindow);
    m_windows.make(MyMsgBx);
    m_windows.make(SelTerms);
    m_windows.make(LabelList);
}

void TestEditorsNotStored::cleanup()
{
    DestroySharedPrinter();
    m_windows.clear();
    m_company.reset();
    verifyNoTopLevelWindowsLeft();
}

void TestEditorsNotStored::linkLostWhileStoring_data()
{
    QTest::addColumn<QString>("editor"); // customer, vendor, product
    QTest::addColumn<QString>("number"); // typed in a new record's number box; empty: drawn
    QTest::addColumn<bool>("edit");      // the record on file edited, rather than a new one
    QTest::addColumn<bool>("draw");      // the number draw loses its answer, rather than the commit
    QTest::addColumn<int>("lose");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("stored"); // the record's number or code once stored
    const QString notStored = Database::lostCommitText(DbError::Outcome::NotStored);
    const QString inDoubt = Database::lostCommitText(DbError::Outcome::Unknown);
    const QString stored = Database::lostCommitStoredText();
    const QString drawLost = QString::fromLatin1(kLostNumberDrawText);
    const int before = int(LostCommitReply::BeforeCommit), after = int(LostCommitReply::AfterCommit),
              gone = int(LostCommitReply::ServerGone);
    for (const char *editor : {"customer", "vendor", "product"}) {
        const QString e = QString::fromLatin1(editor);
        const QString typed = e == QLatin1String("product") ? QStringLiteral("NUT") : QStringLiteral("55");
        const QString typedStored = e == QLatin1String("product") ? QStringLiteral("NUT") : QStringLiteral("55A");
        const QString onFile = e == QLatin1String("product") ? QStringLiteral("BOLT") : QStringLiteral("1001A");
        QTest::addRow("%s new, not stored", editor) << e << typed << false << false << before << notStored << typedStored;
        QTest::addRow("%s new, stored", editor) << e << typed << false << false << after << stored << typedStored;
        QTest::addRow("%s new, in doubt", editor) << e << typed << false << false << gone << inDoubt << typedStored;
        QTest::addRow("%s edit, not stored", editor) << e << QString() << true << false << before << notStored << onFile;
        QTest::addRow("%s edit, stored", editor) << e << QString() << true << false << after << stored << onFile;
        QTest::addRow("%s edit, in doubt", editor) << e << QString() << true << false << gone << inDoubt << onFile;
    }
    // The counter starts at 1000; a number drawn before the answer was lost is used up.
    QTest::newRow("customer drawn, draw not sent") << "customer" << "" << false << true << before << drawLost << "1001A";
    QTest::newRow("customer drawn, draw answer lost") << "customer" << "" << false << true << after << drawLost << "1002A";
    QTest::newRow("vendor drawn, draw answer lost") << "vendor" << "" << false << true << after << drawLost << "1002A";
}

void TestEditorsNotStored::linkLostWhileStoring()
{
    QFETCH(QString, editor);
    QFETCH(QString, number);
    QFETCH(bool, edit);
    QFETCH(bool, draw);
    QFETCH(int, lose);
    QFETCH(QString, told);
    QFETCH(QString, stored);
    Database &db = m_company->db();
    const bool product = editor == QLatin1String("product");
    const QString table = product                               ? QStringLiteral("Products")
                          : editor == QLatin1String("customer") ? QStringLiteral("Customer")
                                                                : QStringLiteral("Vendors");
    const QString keyField = product ? QStringLiteral("ProdCode") : QStringLiteral("CustNo");
    const QString textField = product ? QStringLiteral("ProdDesc") : QStringLiteral("CustName");
    if (edit) {
        if (product)
            addProduct(db, QStringLiteral("BOLT"), QStringLiteral("Bolt"),
                       {{"PPriceTyp", "G"},
                        {"PUMethod", "M"},
                        {"ProdSell", "12.00"},
                        {"PCost", "10"},
                        {"PListPr", "15"},
                        {"PrPct", "20"},
                        {"ProdOnHand", "10"}});
        else
            addRecord(db, table, {{keyField, QStringLiteral("1001A")}, {textField, QStringLiteral("Acme")}});
    }
    TManagerForm *manager = product                               ? static_cast<TManagerForm *>(ProdList)
                            : editor == QLatin1String("customer") ? static_cast<TManagerForm *>(CustListForm)
                                                                  : static_cast<TManagerForm *>(VenListForm);
    const bool inDoubt = told == Database::lostCommitText(DbError::Outcome::Unknown);
    const bool comesBack = inDoubt || told == Database::lostCommitText(DbError::Outcome::NotStored) ||
                           told == QString::fromLatin1(kLostNumberDrawText);

    DialogScript script;
    script.autoOk();
    int shown = 0;
    QString shownAgain;
    const auto first = [&](QWidget *d) {
        ++shown;
        typeInto(d, number, QStringLiteral("Typed"));
        return DialogScript::FormResult;
    };
    const auto again = [&](QWidget *d) {
        ++shown;
        shownAgain = shownIn(d);
        if (inDoubt)
            return int(qvn::ui::mrCancel);
        pressOk(d);
        return DialogScript::FormResult;
    };
    InManager<TManagerForm>(script, manager, [&](TManagerForm *form) {
        script.onModal(first);
        // The server gone, the program asks again while it might come back: cancelled here.
        if (inDoubt)
            script.onModal<TServerWait>([](TServerWait *) { return int(qvn::ui::mrCancel); });
        if (comesBack)
            script.onModal(again);
        (draw ? m_company->engine->loseDrawReply : m_company->engine->loseCommitReply) = LostCommitReply(lose);
        form->findChild<QToolButton *>(edit ? QStringLiteral("EditBtn") : QStringLiteral("Button1"))->click();
    });
    m_company->engine->unreachable = false;
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{told});
    QCOMPARE(shown, comesBack ? 2 : 1);
    if (comesBack)
        QCOMPARE(shownAgain, (edit ? stored : number) + QStringLiteral("|Typed"));
    QCOMPARE(columnOf(db, table, keyField), QStringList{stored});
    QCOMPARE(columnOf(db, table, textField), QStringList{QStringLiteral("Typed")});
    QVERIFY(!db.inTransaction());
}

QTEST_MAIN(TestEditorsNotStored)
#include "tst_editorsnotstored.moc"
