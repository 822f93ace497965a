// The Purchase Order Manager and its editor driven as a user does: a new order with a picked vendor and a typed
// product, marked received; the editor's refusals and a code typed twice; a rate that is no number leaving the
// totals at the last rate that was one; views, goto and type-ahead; the vendor filter with a quote in the number and
// off after reopening; the refusals of Edit and Delete; Delete of a received order with its receivers message; an
// edit of a stored order, and one whose lock went with the link stored only where another workstation changed
// nothing of the order meanwhile; the Grand Total drawn on its point; Print and a new order printed when stored, ending
// quietly where the choice of the file to print to is cancelled, asking whether a file there is replaced before the
// order's transaction and naming the file in the status, and coming back as typed when its print fails, the message
// naming the number it left unused.

#include "invoicing/documents/DocumentTest.h"
#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/EditorRate.h"
#include "support/FailedPrintRows.h"
#include "support/Relay.h"
#include "support/ManagerFixture.h"
#include "support/ScriptedLogin.h"
#include "support/TestFiles.h"
#include "support/Tools.h"
#include "support/WindowChecks.h"

#include "documents/windows/EditLine.h"
#include "masterdata/windows/EditDlg.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "masterdata/windows/VenEditDlg.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "purchasing/POViews.h"
#include "purchasing/Receiving.h"
#include "purchasing/windows/EditPO.h"
#include "purchasing/windows/POManager.h"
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

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

class TestPOManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newOrderThroughTheEditor();
    void editorRefusesAndStaysOpen();
    void codeTypedTwiceIsRefused();
    void ratesTypedShowWhatOkStores();
    void taxExemptAndCreditHoldVendor();
    void viewsGotoAndTypeAhead();
    void vendorFilter();
    void refusals_data();
    void refusals();
    void deleteOfAReceivedOrder();
    void editOfAStoredOrder();
    void editedOrderChangedMeanwhile_data();
    void editedOrderChangedMeanwhile();
    void orderMadeHereEditedAgainAfterALostLink();
    void twoWorkstations();
    void newOrderComesBackWhenNotStored_data();
    void newOrderComesBackWhenNotStored();
    void cancelledFileChoiceEndsQuietly_data();
    void cancelledFileChoiceEndsQuietly();
    void replaceQuestionBeforeTheTransaction_data();
    void replaceQuestionBeforeTheTransaction();
    void failedPrintKeepsTheNewOrderInTheEditor();
    void failedPrintNamesTheSkippedNumber_data();
    void failedPrintNamesTheSkippedNumber();

private:
    void inManager(DialogScript &script, const std::function<void(TPOManager *)> &work)
    {
        InManager<TPOManager>(script, POManager, work);
    }
    qvn::db::Database &db() { return m_company->db(); }
    // Picks the first vendor of the list in the editor.
    void pickVendor(DialogScript &script, TEditPO *e)
    {
        script.onModal<TVenListForm>([](TVenListForm *list) {
            list->GridDblClick();
            return DialogScript::FormResult;
        });
        e->BitBtn3Click();
    }

    // The vendor picked from the list and the product of code typed on the first line.
    void startOrder(DialogScript &script, TEditPO *e, const QString &code)
    {
        pickVendor(script, e);
        e->InvGrid->item(0, kColCode)->setText(code);
        e->CodeEntered(1);
    }

    // Edit of the order the manager shows first, the editor driven at each of its showings by drive (given the
    // showing's number, from 1); check looks at the manager afterwards. Returns the manager's status text.
    QString editFirstOrder(DialogScript &script, int showings, const std::function<void(TEditPO *, int)> &drive,
                           const std::function<void(TPOManager *)> &check = {})
    {
        QString status;
        int shown = 0;
        inManager(script, [&](TPOManager *form) {
            for (int i = 0; i < showings; ++i)
                script.onModal<TEditPO>([&](TEditPO *e) {
                    drive(e, ++shown);
                    return DialogScript::FormResult;
                });
            form->table()->first();
            form->EdittnClick();
            status = form->statusPanelText(1);
            if (check)
                check(form);
        });
        return status;
    }

    // Order AU1 of vendor V10A, signed "S1": one apple at 4.00, nothing received.
    void addStoredOrder()
    {
        addRecord(db(), "PORec",
                  {{"IvNum", "AU1"}, {"IvTran", "O"}, {"IvSortDt", "2024/03/15"}, {"PODateReq", "2024/03/20"},
                   {"PORecDt", " "}, {"IvCustNo", "V10A"}, {"IvTot", "4.00"}, {"iulogin", "ADMIN"}, {"POSig1", "S1"}});
        addRecord(db(), "PODetRec", {{"DtlPONum", "AU1"}, {"DtlType", "P"}, {"DtlIndexLine", "AU101"}, {"DtlPCode", "A"}, {"DtlQuan", "1"}, {"DtlUnitPr", "4.00"}, {"DtlDesc2", "Apples"}, {"DtlExtend", "4.00"}, {"DtlRecQuan", "0"}});
    }

    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestPOManager::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    LoginID = QStringLiteral("ADMIN");
    AuditTrail = QStringLiteral("N");
    TaxRate = QStringLiteral("10");
    DefaultTerms = QStringLiteral("Net 30");
    POTodayDate = QStringLiteral("03/15/2024");
    POViewIndex = QStringLiteral("podate");
    FormSettings.defaultQuantity = QStringLiteral("1");
    POFormSettings = {};
    POFormSettings.newPOToLabelQueue = true;
    POFormSettings.signatureLine1 = QStringLiteral("Signed");
    VendPickMode = ProdPickMode = false;
    VendGotoNo.clear();
    ProdGotoCode.clear();
    VenListForm = new TVenListForm;
    VenEditDlg = new TVenEditDlg;
    ProdList = new TProdList;
    UpdProd = new TUpdProd;
    ShipWin = new TShipWin;
    FindBox = new TFindBox;
    ListWindow = new TListWindow;
    MyMsgBx = new TMyMsgBx;
    SelTerms = new TSelTerms;
    CalForm = new TCalForm;
    LabelList = new TLabelQueue;
    EditLine = new TEditLine;
    EditPO = new TEditPO;
    POManager = new TPOManager;
    addVendor(db(), "V10A", "Supply Co", {{"CShortName", "SUPPLY"}, {"CTaxed", "N"}, {"CPayTerms", "Net 10"}});
    addProduct(db(), "A", "Apple",
               {{"ProdOnHand", "10"}, {"PPODesc", "Apples by the crate"}, {"PCost", "4.00"}, {"ProdTaxed", "Y"}});
    addProduct(db(), "B", "Bolt", {{"ProdOnHand", "2"}, {"PPODesc", "Bolts"}, {"PCost", "0.10"}, {"ProdTaxed", "N"}});
}

void TestPOManager::cleanup()
{
    for (QWidget *w : std::initializer_list<QWidget *>{POManager, EditPO, EditLine, CalForm, SelTerms, MyMsgBx,
                                                       ListWindow, FindBox, ShipWin, UpdProd, ProdList, VenEditDlg,
                                                       VenListForm})
        delete w;
    delete LabelList;
    POManager = nullptr;
    EditPO = nullptr;
    EditLine = nullptr;
    CalForm = nullptr;
    SelTerms = nullptr;
    MyMsgBx = nullptr;
    ListWindow = nullptr;
    FindBox = nullptr;
    ShipWin = nullptr;
    UpdProd = nullptr;
    ProdList = nullptr;
    VenEditDlg = nullptr;
    VenListForm = nullptr;
    LabelList = nullptr;
    DestroySharedPrinter();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
    verifyNoTopLevelWindowsLeft();
}

void TestPOManager::newOrderThroughTheEditor()
{
    DialogScript script;
    script.autoOk();
    QStringList shown;
    inManager(script, [&](TPOManager *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Purchase Order Manager"));
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 0"));
        script.onModal<TEditPO>([&](TEditPO *e) {
            shown << e->windowTitle() << e->INum->text() << e->IDate->text() << e->ITerms->text()
                  << e->CTaxRate->text() << (e->CheckBox2->isChecked() ? "tax on" : "tax off") << e->Sig1->text();
            pickVendor(script, e);
            shown << e->ICustNo->text() << e->EBSName->text() << e->ITerms->text();
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
            e->CodeEntered(1);
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("3"));
            shown << e->InvGrid->item(0, kColCode)->text() << e->InvGrid->item(0, kColDescription)->text()
                  << e->InvGrid->item(0, kColExtension)->text() << e->Inet->text() << e->ITax->text()
                  << e->ITotal->text();
            e->MarkRecd->setChecked(true);
            e->MarkRecdClick();
            e->ARecDate->setText(QStringLiteral("03/16/2024"));
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Added PO A1001 containing 1 line item(s)."));
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 1"));
    });
    QCOMPARE(shown, (QStringList{"New Purchase Order", "*AUTO*", "03/15/2024", "Net 30", "10", "tax off", "Signed",
                                 "V10A", "SUPPLY", "Net 10", "A", "Apples by the crate", "12.00", "12.00", "1.20",
                                 "13.20"}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(recordFields(db(), "PORec", "ponum", "IvNum", "A1001",
                          {"IvTran", "IvTot", "IvTax", "IvSKey", "IvCustNo", "PORecDt", "POAutoRec"}),
             (QStringList{"O", "13.20", "1.20", "*none*", "V10A", "2024/03/16", "Y"}));
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}), QStringList{"13"});
    QCOMPARE(LabelList->count(), 1);
    QCOMPARE(LabelList->rows().at(0).caption, QStringLiteral("V10A"));
    QVERIFY(!PostingIsOpen());
}

void TestPOManager::editorRefusesAndStaysOpen()
{
    DialogScript script;
    script.autoOk();
    QList<int> results;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            e->OKButtonClick();
            results << e->modalResult();
            e->ICustNo->setText(QStringLiteral("V10A"));
            e->InvGrid->item(0, kColDescription)->setText(QStringLiteral("Text"));
            e->MEDateReq->setText(QStringLiteral("  /  /    "));
            e->OKButtonClick();
            results << e->modalResult();
            // Dated after the default date: the received date the manager put in the box is now before it, ticked
            // or not.
            e->MEDateReq->setText(QStringLiteral("12/31/2099"));
            e->IDate->setText(QStringLiteral("03/20/2024"));
            script.answer(qvn::ui::mrYes);
            e->OKButtonClick();
            results << e->modalResult();
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(results, (QList<int>{qvn::ui::mrNone, qvn::ui::mrNone, qvn::ui::mrNone}));
    QStringList captions;
    for (const auto &m : script.messages())
        captions << m.caption;
    QCOMPARE(captions, (QStringList{"Vendor Number", "Required Date", "Please Confirm", "Received Date"}));
    QVERIFY(columnOf(db(), "PORec", "IvNum").isEmpty());
}

void TestPOManager::codeTypedTwiceIsRefused()
{
    DialogScript script;
    script.autoOk();
    QString second;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("A"));
            e->CodeEntered(1);
            e->InvGrid->item(1, kColCode)->setText(QStringLiteral("a"));
            e->CodeEntered(2);
            second = e->InvGrid->item(1, kColCode)->text();
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QCOMPARE(second, QString());
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Code: A  [Line: 1]"));
}

// Rates typed into the rate box, as into the invoice editor's (tst_invmanager): "8,5", which OK would refuse, leaves
// the totals as with 8, also when a line changes afterwards; an emptied box shows the totals at 0 %, as OK stores them.
void TestPOManager::ratesTypedShowWhatOkStores()
{
    DialogScript script;
    script.autoOk();
    QStringList seen;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            startOrder(script, e, QStringLiteral("a"));
            e->InvGrid->item(0, kColPrice)->setText(QStringLiteral("12.00"));
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("3"));
            seen = TypeRatesKeyByKey(*e);
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, kTotalsAsTyped);
}

void TestPOManager::taxExemptAndCreditHoldVendor()
{
    addVendor(db(), "V0", "Exempt Hold", {{"CTaxed", "Y"}, {"CCredHold", "Y"}});
    VendGotoNo = QStringLiteral("V0");
    DialogScript script;
    script.autoOk();
    QStringList shown;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            script.onModal<TVenListForm>([](TVenListForm *list) {
                list->table()->first();
                list->GridDblClick();
                return DialogScript::FormResult;
            });
            e->BitBtn3Click();
            shown << e->ICustNo->text() << e->Label12->text() << e->CheckBox2->text()
                  << (e->CheckBox2->isEnabled() ? "enabled" : "disabled");
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QCOMPARE(shown, (QStringList{"V0", "(Tax Exempt)", "Tax Exempt", "disabled"}));
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Credit Hold/Inactive Status"));
}

void TestPOManager::viewsGotoAndTypeAhead()
{
    addRecord(db(), "PORec", {{"IvNum", "A200"}, {"IvSortDt", "2024/01/02"}, {"IvTran", "O"}});
    addRecord(db(), "PORec", {{"IvNum", "A100"}, {"IvSortDt", "2024/02/02"}, {"IvTran", "O"}});
    DialogScript script;
    inManager(script, [&](TPOManager *form) {
        qvn::db::Table *t = m_company->module->POTbl;
        QCOMPARE(t->indexName(), QStringLiteral("podate"));
        QCOMPARE(t->fieldByName("IvNum").asString(), QStringLiteral("A100"));
        QVERIFY(form->POViewLBL->text().isEmpty());
        triggerCommand(form, QStringLiteral("byName1"));
        QCOMPARE(t->indexName(), QStringLiteral("vennum"));
        QCOMPARE(form->POViewLBL->text(), QStringLiteral("View: By Vendor Number (Use View Menu to Change)"));
        triggerCommand(form, QStringLiteral("ByKeyCode1"));
        QCOMPARE(form->POViewLBL->text(), QStringLiteral("View: By PO Key Code (Use View Menu to Change)"));
        // A key typed in the grid: the search box takes it and the view turns to number order.
        form->Grid->setFocus();
        QTest::keyClick(form->Grid, Qt::Key_A);
        QCOMPARE(form->POSearchEB->text(), QStringLiteral("a"));
        QCOMPARE(t->indexName(), QStringLiteral("ponum"));
        QCOMPARE(form->POViewLBL->text(), QStringLiteral("View: By PO Number (Use View Menu to Change)"));
        // Goto: the nearest number at or after the text.
        form->POSearchEB->setText(QStringLiteral("A15"));
        QCOMPARE(t->fieldByName("IvNum").asString(), QStringLiteral("A200"));
        triggerCommand(form, QStringLiteral("ByDate1"));
        QVERIFY(form->POSearchEB->text().isEmpty());
        QCOMPARE(POViewIndex, QStringLiteral("podate"));
        triggerCommand(form, QStringLiteral("ByNumber1"));
    });
    // Closed and opened again: the last view stays.
    inManager(script, [&](TPOManager *) { QCOMPARE(m_company->module->POTbl->indexName(), QStringLiteral("ponum")); });
}

void TestPOManager::vendorFilter()
{
    addRecord(db(), "PORec", {{"IvNum", "A1"}, {"IvCustNo", "O'NEIL"}, {"IvSortDt", "2024/01/01"}});
    addRecord(db(), "PORec", {{"IvNum", "A2"}, {"IvCustNo", "V10A"}, {"IvSortDt", "2024/01/02"}});
    addRecord(db(), "PORec", {{"IvNum", "A3"}, {"IvCustNo", "O'NEIL"}, {"IvSortDt", "2024/01/03"}});
    DialogScript script;
    inManager(script, [&](TPOManager *form) {
        m_company->module->POTbl->first();
        form->SBVFilterClick();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Filtering Vendor Number: O'NEIL"));
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 2"));
        QCOMPARE(form->SBVFilter->toolTip(), QStringLiteral("Filtering: O'NEIL"));
    });
    // Closed with the filter on, opened again: the filter is off.
    inManager(script, [&](TPOManager *form) {
        QVERIFY(!m_company->module->POTbl->isFiltered());
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 3"));
        QCOMPARE(form->SBVFilter->toolTip(), QStringLiteral("Filter OFF"));
    });
}

void TestPOManager::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("new without right 1") << "New1" << "23456789" << "N" << " " << "You are not authorized to enter data." << "System Security: 1";
    QTest::newRow("edit without right 3") << "Edit1" << "12456789" << "N" << " " << "You are not authorized to edit data." << "System Security: 3";
    QTest::newRow("edit of another login") << "Edit1" << "123456789A" << "N" << " " << "You are not authorized to edit data that was not entered by your login ID. See your System Administrator." << "System Security: A";
    QTest::newRow("edit under the audit trail") << "Edit1" << "123456789" << "Y" << " " << "The Audit Trail feature is turned on. Unable to edit PO." << "Audit Trail";
    QTest::newRow("edit of a closed order") << "Edit1" << "123456789" << "N" << "2024/03/01" << "This PO has been fully received (Closed). Unable to edit. Another PO is needed to make any adjustments to stock that has been received. Use the VIEW option to review the PO or the Receiving Report (or Receiving Wizard) to see the items received." << "PO Received (Closed)";
    QTest::newRow("delete without right 4") << "Delete1" << "12356789" << "N" << " " << "You are not authorized to delete data." << "System Security: 4";
    QTest::newRow("delete under the audit trail") << "Delete1" << "123456789" << "Y" << " " << "The Audit Trail feature is turned on. Unable to delete PO." << "Audit Trail";
}

void TestPOManager::refusals()
{
    QFETCH(QString, command);
    QFETCH(QString, rights);
    QFETCH(QString, audit);
    QFETCH(QString, received);
    addRecord(db(), "PORec", {{"IvNum", "A7"}, {"IvTran", "O"}, {"iulogin", "BOB"}, {"PORecDt", received}});
    SecurityLevel = rights;
    AuditTrail = audit;
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TPOManager *form) { triggerCommand(form, command); });
    QCOMPARE(script.messages().size(), 1);
    QTEST(script.messages().at(0).text, "text");
    QTEST(script.messages().at(0).caption, "caption");
    QCOMPARE(script.forms().size(), 1); // the manager only
    QCOMPARE(m_company->module->POTbl->state(), qvn::db::Table::State::Inactive);
    QCOMPARE(columnOf(db(), "PORec", "IvNum"), QStringList{"A7"});
}

void TestPOManager::deleteOfAReceivedOrder()
{
    // A number of ten characters: the messages name its first nine.
    addRecord(db(), "PORec", {{"IvNum", "A123456789"}, {"IvTran", "O"}, {"PORecDt", "2024/03/01"}});
    addRecord(db(), "PODetRec", {{"DtlPONum", "A123456789"}, {"DtlType", "P"}, {"DtlIndexLine", "A12345678901"}, {"DtlPCode", "A"}, {"DtlQuan", "4"}, {"DtlRecQuan", "4"}});
    DialogScript script;
    script.autoOk();
    // A queued answer goes to the next box of any kind: the warning, then the question.
    script.answer(qvn::ui::mrOk).answer(qvn::ui::mrOk);
    inManager(script, [&](TPOManager *form) {
        form->Button2Click();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Deleted PO A12345678"));
    });
    QStringList captions;
    for (const auto &m : script.messages())
        captions << m.caption;
    QCOMPARE(captions, (QStringList{"Warning: PO Received", "Delete PO: A12345678", "Receivers Present"}));
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}), QStringList{"6"});
    QVERIFY(columnOf(db(), "PODetRec", "DtlPONum").isEmpty());
}

void TestPOManager::editOfAStoredOrder()
{
    addStoredOrder();
    addRecord(db(), "PODetRec", {{"DtlPONum", "AU101"}, {"DtlType", "P"}, {"DtlIndexLine", "AU10101"}, {"DtlPCode", "B"}, {"DtlDesc2", "Not mine"}});
    DialogScript script;
    script.autoOk();
    QStringList shown;
    inManager(script, [&](TPOManager *form) {
        m_company->module->POTbl->first();
        script.onModal<TEditPO>([&](TEditPO *e) {
            shown << e->windowTitle() << e->INum->text() << (e->INum->isEnabled() ? "number open" : "number locked")
                  << e->IDate->text() << e->MEDateReq->text() << e->InvGrid->item(0, kColCode)->text()
                  << e->InvGrid->item(1, kColCode)->text() << e->Label4->text();
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("2"));
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->EdittnClick();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Edit PO AU1 complete."));
    });
    QCOMPARE(shown, (QStringList{"Edit PO", "AU1", "number locked", "03/15/2024", "03/20/2024", "A", "",
                                 "Login ID: ADMIN     Entered By: ADMIN"}));
    QCOMPARE(recordFields(db(), "PORec", "ponum", "IvNum", "AU1", {"IvTot"}), QStringList{"8.00"});
    QCOMPARE(columnOf(db(), "PODetRec", "DtlQuan"), (QStringList{"2", ""}));
    QCOMPARE(columnOf(db(), "PODetRec", "DtlCoNum"), (QStringList{"02E", ""}));
    QCOMPARE(m_company->module->POTbl->state(), qvn::db::Table::State::Inactive);
}

void TestPOManager::editedOrderChangedMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("told");       // after the "not stored" message
    QTest::addColumn<QStringList>("header"); // POSig1, PORecDt, IvTot afterwards
    QTest::addColumn<QStringList>("line");   // DtlQuan, DtlDesc2, DtlRecQuan of the "P" line
    QTest::addColumn<QString>("onHand");
    const QString changed = QStringLiteral("PO AU1 was changed at another workstation while the connection was lost: "
                                           "your changes were not saved. Edit it again to change it.");
    QTest::newRow("edited") << "edited" << changed << QStringList{"B signs", " ", "4.00"}
                            << QStringList{"1", "Apples B-changed", "0"} << "10";
    QTest::newRow("received") << "received" << changed << QStringList{"S1", "2024/03/25", "4.00"}
                              << QStringList{"1", "Apples", "1"} << "11";
    QTest::newRow("unchanged") << "nothing" << QString() << QStringList{"S1", " ", "8.00"}
                               << QStringList{"2", "Apples", "0"} << "10";
}

// The edit's commit never reached the server, and its lock went with the link; another workstation edits or
// receives the order before the lock is taken again. The draft is stored only where nothing it was made from
// changed: else what the other workstation stored stands, its stock too, and the user is told.
void TestPOManager::editedOrderChangedMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, told);
    QFETCH(QStringList, header);
    addStoredOrder();
    const auto actMeanwhile = [&] {
        qvn::db::Database other(m_company->engine.get());
        if (meanwhile == QLatin1String("edited")) {
            // The first (and only) record of the table given one field anew.
            const auto changeFirst = [&other](const char *table, const char *field, const char *value) {
                qvn::db::Table t(&other, QString::fromLatin1(table));
                t.open();
                t.first();
                t.edit();
                t.fieldByName(QString::fromLatin1(field)).setAsString(QString::fromLatin1(value));
                t.post();
            };
            changeFirst("PORec", "POSig1", "B signs");
            changeFirst("PODetRec", "DtlDesc2", "Apples B-changed");
        } else if (meanwhile == QLatin1String("received")) {
            qvn::db::Table orders(&other, QStringLiteral("PORec"));
            qvn::db::Table lines(&other, QStringLiteral("PODetRec"));
            qvn::db::Table products(&other, QStringLiteral("Products"));
            lines.open();
            ReceivingList list = LoadReceiving(lines, QStringLiteral("AU1"), false);
            list.rows.at(0).inToday = QStringLiteral("1");
            PostReceipt({&orders, &lines, &products, nullptr},
                        {list.poKey, QStringLiteral("R7"), QStringLiteral("B"), QStringLiteral("03/25/2024"),
                         QStringLiteral("M"), list.rows, list.open().toShortest()});
        }
    };
    DialogScript script;
    script.autoOk();
    // Another workstation acts while the user reads that nothing was stored.
    script.answer(qvn::ui::mrOk, actMeanwhile);
    m_company->engine->loseCommitReply = LostCommitReply::BeforeCommit;
    const QString status = editFirstOrder(
        script, told.isEmpty() ? 2 : 1,
        [](TEditPO *e, int shown) {
            if (shown == 1)
                e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("2"));
            e->OKButtonClick();
        },
        [&](TPOManager *form) {
            QCOMPARE(form->table()->state(), qvn::db::Table::State::Browse);
            // The manager shows the order as it is stored.
            QCOMPARE(form->table()->fieldByName(QStringLiteral("POSig1")).asString(), header.at(0));
        });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QStringList messages{qvn::db::Database::lostCommitText(qvn::db::DbError::Outcome::NotStored)};
    if (!told.isEmpty())
        messages << told;
    QCOMPARE(script.messageTexts(), messages);
    QCOMPARE(status == QStringLiteral("Edit PO AU1 complete."), told.isEmpty());
    QCOMPARE(recordFields(db(), "PORec", "ponum", "IvNum", "AU1", {"POSig1", "PORecDt", "IvTot"}), header);
    QTEST(recordFields(db(), "PODetRec", "dtlidx", "DtlIndexLine", "AU101", {"DtlQuan", "DtlDesc2", "DtlRecQuan"}),
          "line");
    QTEST(productFields(db(), "A", {"ProdOnHand"}).value(0), "onHand");
}

// An order this workstation made is known to its session by provisional ids, which the session taking its place
// after a lost link does not share. Its edit, cut off before it was stored, finds the order again in that session,
// finds it as it began, and is stored.
void TestPOManager::orderMadeHereEditedAgainAfterALostLink()
{
    m_company.reset();
    DataFolder data;
    ServerProcess server(data.path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    Relay relay(server.port());
    CompanyFolder start(CompanyFolder::Uls);
    LoginAnswer throughRelay;
    throughRelay.address = relay.address();
    std::unique_ptr<TDataModule1> module = loginRemoteDataModule(server, start.path(), throughRelay);
    QVERIFY(module);
    DataModule1 = module.get();
    SecurityLevel = QStringLiteral("123456789");
    addVendor(*module->ThisDB, "V10A", "Supply Co");
    PODraft d;
    d.number = QStringLiteral("T5");
    d.date = d.dateRequired = d.receivedDate = QStringLiteral("03/15/2024");
    d.vendNo = QStringLiteral("V10A");
    d.lines[1].cell(kColDescription) = QStringLiteral("Text");
    module->POTbl->open();
    module->PODtlTbl->open();
    PostNewPO({module->POTbl, module->PODtlTbl, module->NxtPONumbTbl, module->ProdTbl}, d,
              {QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 15)});
    QVERIFY(module->POTbl->bookmark().id >= qvn::db::ProvisionalRecordIds);
    module->POTbl->close();
    module->PODtlTbl->close();

    DialogScript script;
    script.autoOk();
    const QString status = editFirstOrder(script, 2, [&](TEditPO *e, int shown) {
        if (shown == 1)
            e->Sig1->setText(QStringLiteral("Signed here"));
        script.answer(qvn::ui::mrYes); // a no-charge order
        e->OKButtonClick();
        // The link breaks as the order leaves the editor.
        if (shown == 1)
            relay.cutNow();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QString noCharge = QStringLiteral("Is this a no-charge PO?");
    QCOMPARE(script.messageTexts(), (QStringList{noCharge, qvn::db::Database::lostBeforeCommitText(), noCharge}));
    QCOMPARE(status, QStringLiteral("Edit PO AT5 complete."));
    QCOMPARE(recordFields(*module->ThisDB, "PORec", "ponum", "IvNum", "AT5", {"POSig1"}),
             QStringList{"Signed here"});
    DataModule1 = nullptr;
    // The windows bound to the module go before it.
    delete POManager;
    POManager = new TPOManager;
    module.reset();
}

void TestPOManager::twoWorkstations()
{
    m_company.reset();
    DataFolder data;
    TwoWorkstations workstations(data.path());
    QVERIFY2(workstations.start(), qPrintable(workstations.why()));
    std::unique_ptr<TDataModule1> &first = workstations.first;
    std::unique_ptr<TDataModule1> &second = workstations.second;
    SecurityLevel = QStringLiteral("123456789");
    addVendor(*first->ThisDB, "V10A", "Supply Co");

    // Draws from both workstations, one after the other: every number once.
    QSet<QString> drawn;
    for (int i = 0; i < 4; ++i)
        drawn << DrawCounterNumber(*first->NxtPONumbTbl) << DrawCounterNumber(*second->NxtPONumbTbl);
    QCOMPARE(drawn.size(), 8);

    // The same typed number from both: stored once.
    PODraft d;
    d.number = QStringLiteral("T5");
    d.date = d.dateRequired = d.receivedDate = QStringLiteral("03/15/2024");
    d.vendNo = QStringLiteral("V10A");
    d.lines[1].cell(kColDescription) = QStringLiteral("Text");
    const PostingContext context{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 15)};
    auto tablesOf = [](TDataModule1 &m) {
        m.POTbl->open();
        m.PODtlTbl->open();
        return POTables{m.POTbl, m.PODtlTbl, m.NxtPONumbTbl, m.ProdTbl};
    };
    PostNewPO(tablesOf(*first), d, context);
    QVERIFY_THROWS_EXCEPTION(NumberInUseError, PostNewPO(tablesOf(*second), d, context));
    QCOMPARE(columnOf(*first->ThisDB, "PORec", "IvNum"), QStringList{"AT5"});
    for (TDataModule1 *m : {first.get(), second.get()}) {
        m->POTbl->close();
        m->PODtlTbl->close();
        m->NxtPONumbTbl->close();
    }

    // The first workstation edits AT5: the second is refused until it lets go.
    qvn::db::Table held(first->ThisDB, QStringLiteral("PORec"));
    held.open();
    held.edit();
    DataModule1 = second.get();
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TPOManager *form) { form->EdittnClick(); });
    QCOMPARE(script.messageTexts(), QStringList{"Unable to edit. This record is currently locked by another user."});
    held.cancel();
    script.clearRecorded();
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([](TEditPO *e) {
            return e->INum->text() == QLatin1String("AT5") ? int(qvn::ui::mrCancel) : int(qvn::ui::mrOk);
        });
        form->EdittnClick();
    });
    QVERIFY(script.messages().isEmpty());
    // Cancelled: the lock is free again.
    held.edit();
    held.cancel();
    DataModule1 = nullptr;
    // The windows bound to the second module go before it.
    delete POManager;
    POManager = new TPOManager;
    second.reset();
    first.reset();
}

void TestPOManager::newOrderComesBackWhenNotStored_data()
{
    QTest::addColumn<int>("lose");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("numbers"); // of the orders on file afterwards
    const QString skipped = QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(QStringLiteral("A1001"));
    // The order comes back in the editor as typed and is stored with the second OK (its first number skipped).
    QTest::newRow("not stored") << int(LostCommitReply::BeforeCommit)
                                << qvn::db::Database::lostCommitText(qvn::db::DbError::Outcome::NotStored) + skipped
                                << "A1002";
    // Stored, but nobody can tell: it comes back all the same (here closed, the server being gone).
    QTest::newRow("in doubt") << int(LostCommitReply::ServerGone)
                              << qvn::db::Database::lostCommitText(qvn::db::DbError::Outcome::Unknown) << "A1001";
}

void TestPOManager::newOrderComesBackWhenNotStored()
{
    QFETCH(int, lose);
    QFETCH(QString, told);
    const bool inDoubt = LostCommitReply(lose) == LostCommitReply::ServerGone;
    DialogScript script;
    script.autoOk();
    QStringList kept;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            startOrder(script, e, QStringLiteral("a"));
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("3"));
            if (inDoubt)
                script.onModal<TServerWait>([](TServerWait *) { return int(qvn::ui::mrCancel); });
            script.onModal<TEditPO>([&](TEditPO *again) {
                kept << again->INum->text() << again->ICustNo->text() << again->InvGrid->item(0, kColCode)->text()
                     << again->InvGrid->item(0, kColQuantity)->text();
                if (inDoubt)
                    return int(qvn::ui::mrCancel);
                again->OKButtonClick();
                return DialogScript::FormResult;
            });
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        m_company->engine->loseCommitReply = LostCommitReply(lose);
        form->Button1Click();
    });
    m_company->engine->unreachable = false;
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{told});
    QCOMPARE(kept, (QStringList{"*AUTO*", "V10A", "A", "3"}));
    QTEST(columnOf(db(), "PORec", "IvNum").join(QLatin1Char(',')), "numbers");
    QVERIFY(!PostingIsOpen());
}

void TestPOManager::cancelledFileChoiceEndsQuietly_data()
{
    QTest::addColumn<bool>("newOrder"); // a new order printed when stored; else Print of the stored order
    QTest::newRow("print") << false;
    QTest::newRow("new order: stored unprinted") << true;
}

// A machine without a printer and no file chosen yet: the print asks for one (a new order's before its transaction),
// and Cancel there ends it as the user chose, with nothing printed, nothing marked and no message.
void TestPOManager::cancelledFileChoiceEndsQuietly()
{
    QFETCH(bool, newOrder);
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1");
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(QString());
    DialogScript script;
    script.autoOk();
    QStringList asked;
    const auto cancelTheFile = [&] {
        script.onModal<QPrintDialog>([&](QPrintDialog *) {
            asked << (db().inTransaction() ? "inside the transaction" : "before the transaction");
            return int(qvn::ui::mrCancel);
        });
    };
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            startOrder(script, e, QStringLiteral("a"));
            e->PrintFlag->setChecked(newOrder);
            if (newOrder)
                cancelTheFile();
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Added PO A1001 containing 1 line item(s)."));
        if (!newOrder) {
            cancelTheFile();
            triggerCommand(form, QStringLiteral("Print2"));
            QCOMPARE(form->statusPanelText(1), QStringLiteral("Added PO A1001 containing 1 line item(s)."));
        }
    });
    QVERIFY2(script.messageTexts().isEmpty(), qPrintable(script.messageTexts().join(QLatin1Char('\n'))));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(asked, QStringList{"before the transaction"});
    QCOMPARE(columnOf(db(), "PORec", "IvNum"), QStringList{"A1001"});
    QVERIFY(!columnOf(db(), "PORec", "IvPrinted").contains(QStringLiteral("Y")));
    QCOMPARE(QDir(m_company->dir->path()).entryList({"*.pdf"}, QDir::Files), QStringList());
}

void TestPOManager::replaceQuestionBeforeTheTransaction_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("printedTo");
    QTest::newRow("replaced") << int(qvn::ui::mrYes) << "printed.pdf";
    QTest::newRow("kept: printed beside it") << int(qvn::ui::mrNo) << "printed (2).pdf";
}

// The print file there already: the question comes before the order's transaction, and the order is printed where
// the answer said.
void TestPOManager::replaceQuestionBeforeTheTransaction()
{
    QFETCH(int, answer);
    QFETCH(QString, printedTo);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1");
    CreateSharedPrinter(nullptr);
    const QString old = m_company->dir->filePath("printed.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(old);
    writeAll(old, "old contents");
    DialogScript script;
    script.autoOk();
    QStringList asked;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            startOrder(script, e, QStringLiteral("a"));
            e->PrintFlag->setChecked(true);
            script.answer(answer,
                          [&] { asked << (db().inTransaction() ? "inside the transaction" : "before the transaction"); });
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        // The file the answer chose, a free name beside the old one among them.
        QCOMPARE(form->statusPanelText(1),
                 QStringLiteral("Added PO A1001 containing 1 line item(s). Document: A1001 was sent to the file "
                                "\"%1\".")
                     .arg(m_company->dir->filePath(printedTo)));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(asked, QStringList{"before the transaction"});
    QCOMPARE(columnOf(db(), "PORec", "IvPrinted"), QStringList{"Y"});
    const QString printed = toolOutput(QStringLiteral("pdftotext"), {m_company->dir->filePath(printedTo), "-"});
    QVERIFY2(printed.contains(QStringLiteral("A1001")), qPrintable(printed));
    if (answer == qvn::ui::mrNo)
        QCOMPARE(readAll(old), QByteArray("old contents"));
}

// A print that fails takes the order's posting back with it; the order comes back in the editor as typed, its
// switches among it (a tax switch left on while no tax is reckoned, "Print PO when complete").
void TestPOManager::failedPrintKeepsTheNewOrderInTheEditor()
{
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1");
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(m_company->dir->filePath("no/such/folder/printed.pdf"));
    DialogScript script;
    script.autoOk();
    QStringList secondShow;
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            startOrder(script, e, QStringLiteral("b"));
            e->PrintFlag->setChecked(true);
            script.onModal<TEditPO>([&](TEditPO *again) {
                secondShow << again->ICustNo->text() << again->InvGrid->item(0, kColCode)->text()
                           << again->ITax->text()
                           << (again->PrintFlag->isChecked() ? "print when complete" : "not printed")
                           << (again->CheckBox2->isChecked() ? "tax on" : "tax off");
                return int(qvn::ui::mrCancel);
            });
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(secondShow, (QStringList{"V10A", "B", "0.00", "print when complete", "tax on"}));
    QCOMPARE(columnOf(db(), "PORec", "IvNum"), QStringList{});
}

void TestPOManager::failedPrintNamesTheSkippedNumber_data()
{
    AddFailedPrintRows(QStringLiteral("PO"), QStringLiteral("Print PO when complete"),
                       QStringLiteral("Purchase Order Manager"));
}

// A print that fails inside the posting stores nothing: the message says what it cost, the number drawn for the
// order, and after a paper too small how to go on from the editor; the way it tells stores the order unprinted.
void TestPOManager::failedPrintNamesTheSkippedNumber()
{
    const FailedPrintCase c = FetchFailedPrintCase();
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1");
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(m_company->dir->filePath(c.file));
    if (c.smallPaper)
        SharedPrinter()->setPageSize(QPageSize(QPageSize::A6));
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TPOManager *form) {
        script.onModal<TEditPO>([&](TEditPO *e) {
            startOrder(script, e, QStringLiteral("a"));
            e->PrintFlag->setChecked(true);
            if (!c.typed.isEmpty())
                e->INum->setText(c.typed);
            // Back in the editor as typed: stored unprinted.
            script.onModal<TEditPO>([&](TEditPO *again) {
                again->PrintFlag->setChecked(false);
                again->OKButtonClick();
                return DialogScript::FormResult;
            });
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Added PO %1 containing 1 line item(s).").arg(c.stored));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    VerifyFailedPrint(script, db(), QStringLiteral("PORec"), m_company->dir->path(), c);
}

QTEST_MAIN(TestPOManager)
#include "tst_pomanager.moc"
