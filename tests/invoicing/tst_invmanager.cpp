// The Invoice Manager and its editor driven as a user does: a new invoice with a picked customer and a typed
// product, posted with its stock and the label queue; the editor refusing a bad paid amount and a rate that is no
// number, which leaves the totals at the last rate that was one; views and search; the customer filter; rights and
// the audit trail; delete with the stock question; the document commands printed to a PDF file, the PDF view, the
// clipboard and the quick view; a new invoice printed when complete, every question of its print asked before its
// transaction, the status naming its file, and its boxes kept when the print fails, the message naming the number
// it left unused; a print whose printer or file choice is cancelled ending quietly; the document commands refusing a
// row of the wrong kind; and a second workstation's edit refused while the first edits, on a real qvnserver.

#include "invoicing/documents/DocumentTest.h"
#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/EditorRate.h"
#include "support/FailedPrintRows.h"
#include "support/ManagerFixture.h"
#include "support/ScriptedLogin.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include "documents/DocumentContext.h"
#include "documents/windows/EditLine.h"
#include "invoicing/documents/InvoicePdf.h"
#include "invoicing/documents/InvoiceText.h"
#include "invoicing/documents/ShowInv.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/QView.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/EditDlg.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"

#include "shell/dialogs/PdfViewer.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/pdfview/PdfView.h"
#include "shell/settings/FormsOptions.h"
#include "support/Tools.h"
#include <QScopeGuard>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

// Qt Test runs init before and cleanup after every private slot, so each test function starts with
// a fresh company, freshly made forms and the globals init sets; a slot ending in _data supplies
// the rows for the slot of the same name.
class TestInvManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newInvoiceThroughTheEditor();
    void editorRefusesAndStaysOpen();
    void taxRateThatIsNoNumberIsRefused_data();
    void taxRateThatIsNoNumberIsRefused();
    void ratesTypedShowWhatOkStores();
    void changedCodeKeepsNothingOfTheEarlierProduct();
    void viewsAndSearch();
    void customerFilter();
    void refusals_data();
    void refusals();
    void deleteAsksAboutStock_data();
    void deleteAsksAboutStock();
    void documentCommands_data();
    void documentCommands();
    void sendToPdfShowsTheFile();
    void printToAFileChosenInThePrintDialog_data();
    void printToAFileChosenInThePrintDialog();
    void copyToClipboard_data();
    void copyToClipboard();
    void viewShowsTheDocument();
    void newInvoicePrintedWhenComplete_data();
    void newInvoicePrintedWhenComplete();
    void replaceQuestionBeforeTheTransaction_data();
    void replaceQuestionBeforeTheTransaction();
    void failedPrintKeepsTheNewInvoiceInTheEditor();
    void failedPrintNamesTheSkippedNumber_data();
    void failedPrintNamesTheSkippedNumber();
    void cancelledPrintChoiceEndsQuietly_data();
    void cancelledPrintChoiceEndsQuietly();
    void documentCommandsRefuseTheWrongKind_data();
    void documentCommandsRefuseTheWrongKind();
    void secondWorkstationsEditIsRefused();
    void gridRowsAreTheirRecordsAfterEditNewAndDelete_data();
    void gridRowsAreTheirRecordsAfterEditNewAndDelete();

private:
    // Every test reaches the manager through this wrapper, which hands InManager the script, the
    // InvManager global that makeForms created and the work to do on that form.
    void inManager(DialogScript &script, const std::function<void(TInvManager *)> &work)
    {
        InManager<TInvManager>(script, InvManager, work);
    }
    // The fixture company's database is only there while m_company is set; the two-workstation
    // tests reset it and use their modules' databases instead.
    qvn::db::Database &db() { return m_company->db(); }
    void makeForms();
    void deleteForms();
    // Forms settings and fonts as a workstation keeps them, and the shared printer writing to a PDF file.
    QString printToFile();
    // A5 of the customer C100A for 36.00, with one line of apples unless told otherwise.
    void addDocumentA5(const QString &tran, bool withLines = true);
    // Types a new invoice of one line of the product coded code for C100A, "Print when complete" ticked.
    static void typeInvoiceToPrint(TEditInvoice *e, const QString &code);

    // Made in init and dropped in cleanup; the tests that need a real server reset it at their
    // start.
    std::unique_ptr<ManagerTestCompany> m_company;
};

// Fills every form global the manager's commands may open, with InvManager made last; deleteForms
// takes the same set down, and the server tests call both again to rebuild what cleanup expects.
void TestInvManager::makeForms()
{
    CustListForm = new TCustListForm;
    EditDlg = new TEditDlg;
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
    EditInvoice = new TEditInvoice;
    QView = new TQView;
    ShowInv = new TShowInv;
    PdfViewer = new TPdfViewer;
    InvManager = new TInvManager;
}

void TestInvManager::deleteForms()
{
    // The manager goes first and the forms it opens after it; delete on a null pointer does
    // nothing, so a global already null here costs nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{InvManager, PdfViewer, ShowInv, QView, EditInvoice, EditLine,
                                                       CalForm, SelTerms, MyMsgBx, ListWindow, FindBox, ShipWin,
                                                       UpdProd, ProdList, EditDlg, CustListForm})
        delete w;
    // The label queue is not a widget, so it is deleted outside the loop.
    delete LabelList;
    // The print tests create the shared printer through CreateSharedPrinter; it goes with the
    // forms so the next test starts without one.
    DestroySharedPrinter();
    // Each global is set to null so that a later makeForms or cleanup never sees a pointer to a
    // deleted form.
    InvManager = nullptr;
    PdfViewer = nullptr;
    ShowInv = nullptr;
    QView = nullptr;
    EditInvoice = nullptr;
    EditLine = nullptr;
    CalForm = nullptr;
    SelTerms = nullptr;
    MyMsgBx = nullptr;
    ListWindow = nullptr;
    FindBox = nullptr;
    ShipWin = nullptr;
    UpdProd = nullptr;
    ProdList = nullptr;
    EditDlg = nullptr;
    CustListForm = nullptr;
    LabelList = nullptr;
}

void TestInvManager::init()
{
    // A fresh company for each test, so invoice numbers start again at A1001 and stock at the
    // amounts given below.
    m_company = std::make_unique<ManagerTestCompany>();
    LoginID = QStringLiteral("ADMIN");
    AuditTrail = QStringLiteral("N");
    TaxRate = QStringLiteral("10");
    DefaultTerms = QStringLiteral("Net 30");
    CurrencySymbol = QStringLiteral("$");
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    // A fixed today keeps the date the new invoice shows, 03/15/2024, the same on every run.
    InvTodayDate = QStringLiteral("03/15/2024");
    // The manager opens on the date view; viewsAndSearch checks that a change of view is written
    // back to this global and kept after closing.
    InvIndexName = QStringLiteral("idate");
    FormSettings.defaultQuantity = QStringLiteral("1.00");
    FormSettings.newInvoiceToLabelQueue = QStringLiteral("Y");
    // Neither list opens in pick mode and no go-to target is left over from an earlier test.
    CustPickMode = ProdPickMode = false;
    CustViewIndex = QStringLiteral("cname");
    CustGotoNo.clear();
    ProdGotoCode.clear();
    makeForms();
    // C100A carries the values the new invoice test reads back after the pick: short name ACME,
    // credit limit 20.00, terms Net 10, untaxed.
    addCustomer(db(), "C100A", "Acme Ltd",
                {{"CShortName", "ACME"}, {"CCreditL", "20.00"}, {"CTaxed", "N"}, {"CPayTerms", "Net 10"}});
    // Ten apples on hand selling at 12.00 and costing 4.00: three sold leave 7, one sold leaves 9,
    // two returned on delete make 12.
    addProduct(db(), "A", "Apple",
               {{"ProdOnHand", "10"}, {"ProdSell", "12.00"}, {"PCost", "4.00"}, {"ProdTaxed", "Y"}});
}

void TestInvManager::cleanup()
{
    // Forms go before the company, the same order the server tests use; the forms settings changed
    // by the print tests are cleared, and any top-level window still open fails the test.
    deleteForms();
    m_company.reset();
    FormSettings = {};
    verifyNoTopLevelWindowsLeft();
}

// Three apples at 12.00 make 36.00 net; the 10 % rate from init gives 3.60 tax and 39.60 total,
// which is over C100A's 20.00 credit limit and so raises the one message; stock falls from 10 to
// 7.
void TestInvManager::newInvoiceThroughTheEditor()
{
    DialogScript script;
    script.autoOk();
    QStringList shown;
    inManager(script, [&](TInvManager *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Invoice Manager"));
        // The fixture holds no invoices, so the count starts at 0.
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 0"));
        // The handler is registered before Button1Click, so it is in place when the editor opens;
        // the values it collects are compared after the manager closes.
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            // Before the pick the editor shows the placeholder number, the fixed today,
            // DefaultTerms and TaxRate from init.
            shown << e->windowTitle() << e->INum->text() << e->IDate->text() << e->ITerms->text() << e->CTaxRate->text()
                  << (e->CheckBox2->isChecked() ? "tax on" : "tax off");
            // The customer from the pick list.
            script.onModal<TCustListForm>([](TCustListForm *list) {
                // C100A is the only customer on file, so the double click on the list picks it.
                list->GridDblClick();
                return DialogScript::FormResult;
            });
            // After the pick the editor's terms change from Net 30 to C100A's own Net 10 and its
            // credit limit of 20.00 shows.
            e->BitBtn3Click();
            shown << e->ICustNo->text() << e->EBSName->text() << e->ITerms->text() << e->ICredLimit->text();
            // A typed product code: Enter looks it up.
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
            e->CodeEntered(1);
            // Enter moved on to line 2; the user comes back to the quantity of line 1.
            e->setCurrentLine(1, kColQuantity);
            // The quantity is typed after the lookup, so the extension becomes 3 × 12.00 = 36.00
            // and the stock balance 10 − 3 = 7.00.
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("3"));
            shown << e->InvGrid->item(0, kColCode)->text() << e->InvGrid->item(0, kColDescription)->text()
                  << e->InvGrid->item(0, kColExtension)->text() << e->StkBal->text() << e->Inet->text()
                  << e->ITax->text() << e->ITotal->text() << e->BalDue->text();
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        // A1001 is the first number drawn for the new company, and the status counts its one line.
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Added invoice A1001 containing 1 line item(s)."));
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 1"));
    });
    QCOMPARE(shown, (QStringList{"New Invoice", "*AUTO*", "03/15/2024", "Net 30", "10", "tax off", "C100A", "ACME",
                                 "Net 10", "20.00", "A", "Apple", "36.00", "7.00", "36.00", "3.60", "39.60", "39.60"}));
    // Over the credit limit of 20.00.
    QCOMPARE(script.messageTexts(), QStringList{"Current Balance: 39.60 This customer is over their credit limit "
                                                "setting as defined in their customer setup."});
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The stored invoice has transaction code I, the 39.60 total and 3.60 tax shown in the editor,
    // and the customer that was picked.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A1001", {"IvTran", "IvTot", "IvTax", "IvSKey", "IvCustNo"}),
             (QStringList{"I", "39.60", "3.60", "*none*", "C100A"}));
    // The detail line takes its cost of 4.00 from the product record, not from the editor's grid.
    QCOMPARE(columnOf(db(), "idetail", "DtlPCost"), QStringList{"4.00"});
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}), QStringList{"7"});
    // FormSettings.newInvoiceToLabelQueue is "Y", so the new invoice puts one label for its
    // customer in the queue.
    QCOMPARE(LabelList->count(), 1);
    QCOMPARE(LabelList->rows().at(0).caption, QStringLiteral("C100A"));
    // The posting that stored the invoice must be closed again once the manager is done.
    QVERIFY(!PostingIsOpen());
}

// The first OK, with no customer, is refused with a "Customer Number" message; then the number
// "12g" is refused with an "Invoice Number" message.
void TestInvManager::editorRefusesAndStaysOpen()
{
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            e->OKButtonClick();
            // No customer: the editor stays open.
            const bool open = e->modalResult() == qvn::ui::mrNone;
            e->ICustNo->setText(QStringLiteral("C100A"));
            e->INum->setText(QStringLiteral("12g"));
            e->OKButtonClick();
            // Cancel only when both OKs left the editor open (mrNone); an OK that closed it would
            // return OK here and show up in the message count or the stored rows.
            return open && e->modalResult() == qvn::ui::mrNone ? int(qvn::ui::mrCancel) : int(qvn::ui::mrOk);
        });
        form->Button1Click();
    });
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Customer Number"));
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Invoice Number"));
    // Neither refused OK stored an invoice.
    QCOMPARE(columnOf(db(), "Invs", "IvNum"), QStringList{});
}

void TestInvManager::taxRateThatIsNoNumberIsRefused_data()
{
    // Both rates hold a letter, "x1" one followed by a digit, so neither reads as a number.
    QTest::addColumn<QString>("rate");
    QTest::newRow("x1") << "x1";
    QTest::newRow("abc") << "abc";
}

// The totals on the screen were worked out with the rate before it was spoilt: OK stores nothing until the rate is a
// number again, and then stores the rate typed.
void TestInvManager::taxRateThatIsNoNumberIsRefused()
{
    QFETCH(QString, rate);
    DialogScript script;
    script.autoOk();
    QStringList seen;
    // Three apples for a taxed customer at the rate typed, then OK.
    const auto typeInvoice = [](TEditInvoice *e, const QString &typedRate) {
        e->ICustNo->setText(QStringLiteral("C100A"));
        e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
        e->CodeEntered(1);
        e->setCurrentLine(1, kColQuantity);
        e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("3"));
        e->CheckBox2->setChecked(true);
        // The rate is spoilt after the line and the tax switch are set, so the totals on screen
        // are still those at 10 %.
        e->CTaxRate->setText(typedRate);
        e->OKButtonClick();
    };
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            // With the bad rate OK keeps the editor open, leaves the text as typed and puts the
            // focus on the rate box.
            typeInvoice(e, rate);
            seen << (e->modalResult() == qvn::ui::mrNone ? "open" : "closed") << e->CTaxRate->text()
                 << (e->focusWidget() == e->CTaxRate ? "focus on the rate" : "focus elsewhere");
            return DialogScript::FormResult;
        });
        form->Button1Click();
        // Nothing is stored after the refused OK.
        QCOMPARE(columnOf(db(), "Invs", "IvNum"), QStringList{});
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            // The same invoice at 7.5 %: 36.00 × 7.5 % = 2.70 tax and 36.00 + 2.70 = 38.70 total,
            // the values checked at the end.
            typeInvoice(e, QStringLiteral("7.5"));
            return DialogScript::FormResult;
        });
        form->Button1Click();
    });
    QCOMPARE(seen, (QStringList{"open", rate, "focus on the rate"}));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Invalid Number"));
    // The message quotes the rate as typed, in double quotes.
    QVERIFY(script.messages().at(0).text.contains(QLatin1Char('"') + rate + QLatin1Char('"')));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A1001", {"IvTaxRt", "IvTax", "IvTot"}),
             (QStringList{"7.5", "2.70", "38.70"}));
}

// Rates typed into the rate box, as into the purchase order editor's (tst_pomanager): "8,5", which OK would refuse,
// leaves the totals as with 8, also when a line changes afterwards; an emptied box shows the totals at 0 %, as OK
// stores them.
void TestInvManager::ratesTypedShowWhatOkStores()
{
    DialogScript script;
    script.autoOk();
    QStringList seen;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            e->ICustNo->setText(QStringLiteral("C100A"));
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
            e->CodeEntered(1);
            e->setCurrentLine(1, kColQuantity);
            e->InvGrid->item(0, kColQuantity)->setText(QStringLiteral("3"));
            e->CheckBox2->setChecked(true);
            // TypeRatesKeyByKey types the rates into the box and returns the totals shown after
            // each one, to be compared with kTotalsAsTyped.
            seen = TypeRatesKeyByKey(*e);
            // Cancel, so only the totals on screen are checked and nothing is stored.
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, kTotalsAsTyped);
}

void TestInvManager::changedCodeKeepsNothingOfTheEarlierProduct()
{
    // Bolt: three on hand, cost 1.25 and PNoStock "y", so each of its values differs from the
    // apple's.
    addProduct(db(), "B", "Bolt", {{"ProdOnHand", "3"}, {"PCost", "1.25"}, {"PNoStock", "y"}});
    DialogScript script;
    QList<LineValues> seen;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("A"));
            e->CodeEntered(1);
            // lines() is indexed by line number, so [1] is the line in grid row 0.
            seen << e->lines()[1].values;
            // A code not on file, kept as typed: no cost, no stock of the apple.
            e->InvGrid->item(0, kColCode)->setText(QStringLiteral("NOPE"));
            // The answer is queued before CodeEntered, so the question the unknown code raises is
            // answered with Cancel.
            script.answer(qvn::ui::mrCancel);
            e->CodeEntered(1);
            seen << e->lines()[1].values;
            // The line editor changing the code to another product: its values, not the earlier ones.
            script.onModal<TEditLine>([](TEditLine *l) {
                l->LinePCode->setText(QStringLiteral("b"));
                return int(qvn::ui::mrOk);
            });
            e->setCurrentLine(1);
            e->EditLineSBClick();
            seen << e->lines()[1].values;
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen.size(), 3);
    // The apple: its cost 4.00, its 10 on hand and the stock flag "S".
    QCOMPARE((QStringList{seen[0].cost, seen[0].onHand, seen[0].stockFlag}), (QStringList{"4.00", "10", "S"}));
    // The unknown code: cost and stock both 0, flag "T".
    QCOMPARE((QStringList{seen[1].cost, seen[1].onHand, seen[1].stockFlag}), (QStringList{"0", "0", "T"}));
    // The bolt set through the line editor: cost 1.25, 3 on hand, flag "Y".
    QCOMPARE((QStringList{seen[2].cost, seen[2].onHand, seen[2].stockFlag}), (QStringList{"1.25", "3", "Y"}));
}

void TestInvManager::viewsAndSearch()
{
    // A200 is the earlier date and A100 the later, so the date view and the number view order the
    // two the opposite way round.
    addRecord(db(), "Invs", {{"IvNum", "A200"}, {"IvSortDt", "2024/01/02"}, {"IvTran", "I"}});
    addRecord(db(), "Invs", {{"IvNum", "A100"}, {"IvSortDt", "2024/02/02"}, {"IvTran", "Q"}});
    DialogScript script;
    inManager(script, [&](TInvManager *form) {
        qvn::db::Table *t = m_company->module->InvTbl;
        // The view opens on its last row.
        QCOMPARE(t->indexName(), QStringLiteral("idate"));
        // A100 has the later date, so it is the last row of the date view.
        QCOMPARE(t->fieldByName("IvNum").asString(), QStringLiteral("A100"));
        // The date view shows no label.
        QVERIFY(form->ViewLBL->text().isEmpty());
        triggerCommand(form, QStringLiteral("ByTransactionCode1"));
        QCOMPARE(form->ViewLBL->text(), QStringLiteral("View: By Transaction Code (Use View Menu to Change)"));
        // The view chosen is written to InvIndexName, which is what the manager opens on the next
        // time.
        QCOMPARE(InvIndexName, QStringLiteral("itran"));
        // Typed a key at a time: the first switches to the number view and stays in the box.
        form->InvSearchEB->setText(QStringLiteral("a"));
        // Two setText calls stand for two keys typed; "a2" finds A200 in the number view.
        form->InvSearchEB->setText(QStringLiteral("a2"));
        QCOMPARE(t->indexName(), QStringLiteral("ino"));
        QCOMPARE(form->ViewLBL->text(), QStringLiteral("View: By Invoice Number (Use View Menu to Change)"));
        QCOMPARE(t->fieldByName("IvNum").asString(), QStringLiteral("A200"));
        // A view change with two characters in the box clears it.
        triggerCommand(form, QStringLiteral("ByDate1"));
        QVERIFY(form->InvSearchEB->text().isEmpty());
        QVERIFY(form->ViewLBL->text().isEmpty());
    });
    // Closed and opened again: the last view stays.
    inManager(script, [&](TInvManager *) { QCOMPARE(InvIndexName, QStringLiteral("idate")); });
}

void TestInvManager::customerFilter()
{
    // O'NEIL has two of the three invoices, and its number holds an apostrophe.
    addRecord(db(), "Invs", {{"IvNum", "A1"}, {"IvCustNo", "O'NEIL"}, {"IvSortDt", "2024/01/01"}});
    addRecord(db(), "Invs", {{"IvNum", "A2"}, {"IvCustNo", "C100A"}, {"IvSortDt", "2024/01/02"}});
    addRecord(db(), "Invs", {{"IvNum", "A3"}, {"IvCustNo", "O'NEIL"}, {"IvSortDt", "2024/01/03"}});
    DialogScript script;
    inManager(script, [&](TInvManager *form) {
        // The first row in the date view is A1, so the filter takes O'NEIL from it.
        m_company->module->InvTbl->first();
        form->SBFilterClick();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Filtering Customer Number: O'NEIL"));
        // Only O'NEIL's two rows remain while the filter is on.
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 2"));
        QCOMPARE(form->SBFilter->toolTip(), QStringLiteral("Filtering: O'NEIL"));
        form->SBFilterClick();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Filter OFF"));
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 3"));
        // A third click turns the filter on again, so the check below shows that closing the
        // manager drops it.
        form->SBFilterClick();
    });
    // Closing drops the filter.
    QVERIFY(!m_company->module->InvTbl->isFiltered());
}

void TestInvManager::refusals_data()
{
    QTest::addColumn<QString>("command");
    // The rights are a string of right codes; each row leaves out the code its command needs or,
    // in the A row, adds the code that limits editing to one's own records.
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Rights without 1: New is refused.
    QTest::newRow("new without right 1") << "New1" << "23456789" << "N" << "You are not authorized to enter data." << "System Security: 1";
    QTest::newRow("edit without right 3") << "Edit1" << "12456789" << "N" << "You are not authorized to edit data." << "System Security: 3";
    // Rights with A: ADMIN may not edit A7, whose iulogin is BOB.
    QTest::newRow("edit of another login") << "Edit1" << "123456789A" << "N" << "You are not authorized to edit data that was not entered by your login ID. See your System Administrator." << "System Security: A";
    // All rights, but with the audit trail on, edit is refused.
    QTest::newRow("edit under the audit trail") << "Edit1" << "123456789" << "Y" << "The Audit Trail feature is turned on. Unable to edit invoices." << "Audit Trail";
    QTest::newRow("delete without right 4") << "Delete1" << "12356789" << "N" << "You are not authorized to delete data." << "System Security: 4";
    QTest::newRow("delete under the audit trail") << "Delete1" << "123456789" << "Y" << "The Audit Trail feature is turned on. Unable to delete invoices." << "Audit Trail";
    // All rights and no audit trail: A7's transaction code X leads to the partial-payment refusal.
    QTest::newRow("edit of a partial payment") << "Edit1" << "123456789" << "N" << "This record is part of a partial-payment record and may not be edited." << "Partial Payments";
}

void TestInvManager::refusals()
{
    QFETCH(QString, command);
    QFETCH(QString, rights);
    QFETCH(QString, audit);
    // The record every refusal row works on, entered by BOB with code X.
    addRecord(db(), "Invs", {{"IvNum", "A7"}, {"IvTran", "X"}, {"iulogin", "BOB"}});
    SecurityLevel = rights;
    AuditTrail = audit;
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) { triggerCommand(form, command); });
    // Each refusal shows exactly one message and opens no editor.
    QVERIFY(script.messages().size() == 1);
    QTEST(script.messages().at(0).text, "text");
    QTEST(script.messages().at(0).caption, "caption");
    // The manager is the only form the script saw, so no editor was shown.
    QVERIFY(script.forms().size() == 1); // the manager only
    // Nothing kept the record locked.
    QCOMPARE(m_company->module->InvTbl->state(), qvn::db::Table::State::Inactive);
}

void TestInvManager::deleteAsksAboutStock_data()
{
    QTest::addColumn<QString>("tran");
    // The answers are given in order: the delete confirmation first, then the stock question.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<int>("rowsLeft");
    // Stock returned: the two apples on A9's line go back, 10 + 2 = 12.
    QTest::newRow("returned") << "I" << QList<int>{qvn::ui::mrOk, qvn::ui::mrYes} << 2 << "12" << 0;
    QTest::newRow("kept") << "I" << QList<int>{qvn::ui::mrOk, qvn::ui::mrNo} << 2 << "10" << 0;
    // Cancel at the stock question keeps the invoice and the stock at 10.
    QTest::newRow("cancelled at the stock question") << "I" << QList<int>{qvn::ui::mrOk, qvn::ui::mrCancel} << 2 << "10" << 1;
    QTest::newRow("not confirmed") << "I" << QList<int>{qvn::ui::mrCancel} << 1 << "10" << 1;
    // A quote is deleted after the one confirmation, with no stock question.
    QTest::newRow("quote: no stock question") << "Q" << QList<int>{qvn::ui::mrOk} << 1 << "10" << 0;
}

void TestInvManager::deleteAsksAboutStock()
{
    QFETCH(QString, tran);
    QFETCH(QList<int>, answers);
    addRecord(db(), "Invs", {{"IvNum", "A9"}, {"IvTran", tran}});
    // A9 has one detail line of two apples, the quantity the stock question is about.
    addRecord(db(), "idetail", {{"DtlInvNum", "A9"}, {"Dtllineno", "A901"}, {"DtlPCode", "A"}, {"DtlQuan", "2"}});
    DialogScript script;
    for (int a : answers)
        script.answer(a);
    inManager(script, [&](TInvManager *form) { form->Button2Click(); });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(int(script.messages().size()), "questions");
    // The first question names the invoice number.
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Confirm - Delete: A9"));
    QTEST(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}).value(0), "stock");
    QTEST(int(columnOf(db(), "Invs", "IvNum").size()), "rowsLeft");
    // A deleted invoice takes its detail lines with it, and a kept one keeps them: the two counts
    // are always equal.
    QCOMPARE(columnOf(db(), "idetail", "DtlInvNum").size(), columnOf(db(), "Invs", "IvNum").size());
}

QString TestInvManager::printToFile()
{
    // The document settings as a workstation keeps them are put in place before the printer is
    // made.
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1.00");
    CreateSharedPrinter(nullptr);
    // The PDF lands in the company folder; callers compare status texts and pdftotext output
    // against this path.
    const QString pdf = m_company->dir->filePath("printed.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    return pdf;
}

void TestInvManager::typeInvoiceToPrint(TEditInvoice *e, const QString &code)
{
    // The customer is typed rather than picked, so no customer list opens.
    e->ICustNo->setText(QStringLiteral("C100A"));
    e->InvGrid->item(0, kColCode)->setText(code);
    e->CodeEntered(1);
    // The caller presses OK; "Print when complete" is already ticked.
    e->PrintFlag->setChecked(true);
}

void TestInvManager::addDocumentA5(const QString &tran, bool withLines)
{
    // The header totals match one line of 3 × 12.00 = 36.00.
    addDocument(db(), "A5", tran, "C100A", {{"IvNet", "36.00"}, {"IvTot", "36.00"}, {"IvBalDue", "36.00"}});
    if (withLines)
        addLines(db(), "A5", {{"A", "3", "Apple", "12.00", "N", "36.00"}});
}

void TestInvManager::documentCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("receiptMode");
    // An invoice with fileCopy set prints a file copy after it, so FILE COPY is its last caption;
    // a quote prints only itself.
    QTest::addColumn<QString>("lastPrinted"); // the caption of the last job's document
    // spooled holds the status of every document command; the pick list has its own wording
    // starting with "Pick List:".
    QTest::addColumn<QString>("status"); // %1: the file printed to
    QTest::addColumn<QString>("printed");
    const QString spooled = QStringLiteral("Document: A5 was sent to the file \"%1\".");
    QTest::newRow("print an invoice, then its file copy") << "Print2" << "I" << "N" << "FILE COPY" << spooled << "Y";
    QTest::newRow("print a quote: the quote only") << "Print2" << "Q" << "N" << "Q U O T E" << spooled << "Y";
    QTest::newRow("print on the receipt printer") << "Print2" << "I" << "Y" << "FILE COPY" << spooled << "Y";
    QTest::newRow("packing slip") << "PrintPackingSlip1" << "I" << "N" << "PACKING SLIP" << spooled << "Y";
    QTest::newRow("file copy") << "PrintFileCopy1" << "I" << "N" << "FILE COPY" << spooled << "Y";
    // The pick list leaves IvPrinted at "N".
    QTest::newRow("pick list marks nothing") << "PrintPickList1" << "I" << "N" << "Pick List" << "Pick List: A5 was sent to the file \"%1\"." << "N";
}

void TestInvManager::documentCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, tran);
    QFETCH(QString, lastPrinted);
    const QString pdf = printToFile();
    QFETCH(QString, receiptMode);
    // The receipt printer mode comes from the row; in both modes the last job is the file copy.
    FormSettings.receiptPrinterMode = receiptMode;
    FormSettings.fileCopy = true;
    // Two invoice copies plus a file copy; copyCount is checked afterwards to show the copies were
    // reset to one.
    FormSettings.invoiceCopies = QStringLiteral("2");
    addDocumentA5(tran);
    DialogScript script;
    inManager(script, [&](TInvManager *form) {
        // The mode is set to packing slip first, so the pick list check can tell it was left
        // alone.
        DocMode = QString::fromLatin1(kModePackingSlip);
        triggerCommand(form, command);
        QFETCH(QString, status);
        QCOMPARE(form->statusPanelText(1), status.arg(pdf));
        // The grid's row shows at once the mark the job wrote.
        QTEST(form->table()->fieldByName(QStringLiteral("IvPrinted")).asString().trimmed(), "printed");
        // The pick list has no mode of its own and leaves the last one as it was.
        if (command == QLatin1String("PrintPickList1"))
            QCOMPARE(DocMode, QString::fromLatin1(kModePackingSlip));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(script.messages().isEmpty());
    // The mark is on file as well as on the grid's row.
    QTEST(recordFields(db(), "Invs", "ino", "IvNum", "A5", {"IvPrinted"}).value(0), "printed");
    // The printer's copies are back to one after the file copies.
    QCOMPARE(SharedPrinter()->copyCount(), 1);
    // Without pdftotext the PDF cannot be read, so the rest is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    // Letter-spaced captions come back from the PDF with or without their blanks.
    const QString text = toolOutput("pdftotext", {pdf, "-"}).remove(QRegularExpression("\\s"));
    // remove(' ') also changes lastPrinted, turning "Q U O T E" into "QUOTE" to match text
    // stripped of every blank.
    QVERIFY2(text.contains(lastPrinted.remove(' ')) && text.contains("Apple"), qPrintable(text));
}

// A machine without a printer: the user picks "Print to File (PDF)" and names a file in the print dialog, once in
// Printer Setup and again when the print command asks.
void TestInvManager::printToAFileChosenInThePrintDialog_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("receiptMode");
    QTest::addColumn<QString>("text");    // what the document says, blanks left out
    QTest::addColumn<bool>("setUpFirst"); // in Printer Setup; else the print asks, having nowhere to print to
    QTest::newRow("invoice") << "Print2" << "I" << "N" << "INVOICE" << true;
    QTest::newRow("quote") << "Print2" << "Q" << "N" << "QUOTE" << true;
    QTest::newRow("packing slip") << "PrintPackingSlip1" << "I" << "N" << "PACKINGSLIP" << true;
    QTest::newRow("file copy") << "PrintFileCopy1" << "I" << "N" << "FILECOPY" << true;
    QTest::newRow("receipt") << "Print2" << "I" << "Y" << "Apple" << true;
    QTest::newRow("pick list") << "PrintPickList1" << "I" << "N" << "PickList" << true;
    QTest::newRow("invoice, no file chosen before") << "Print2" << "I" << "N" << "INVOICE" << false;
}

void TestInvManager::printToAFileChosenInThePrintDialog()
{
    QFETCH(QString, command);
    QFETCH(QString, tran);
    QFETCH(QString, receiptMode);
    QFETCH(QString, text);
    QFETCH(bool, setUpFirst);
    SetDocumentSettings();
    FormSettings.defaultQuantity = QStringLiteral("1.00");
    // With setUpFirst the file is chosen in Printer Setup and the forms settings ask for the
    // printer dialog on each print; otherwise nothing asks beforehand and the print must ask for
    // the file.
    FormSettings.showPrinterDialog = setUpFirst ? QStringLiteral("Y") : QStringLiteral("N");
    FormSettings.receiptPrinterMode = receiptMode;
    CreateSharedPrinter(nullptr);
    // As on a machine without a printer: the pages go to a file once one is chosen.
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    // An empty file name leaves the printer with nowhere to write until the dialog names a file.
    SharedPrinter()->setOutputFileName(QString());
    addDocumentA5(tran);
    const QString pdf = m_company->dir->filePath("chosen.pdf");
    auto chooseFile = [&](QPrintDialog *d) {
        // The print dialog's widgets are looked up by object name; when either is missing the
        // handler cancels, so the status check below fails instead of hanging.
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!printers || !file)
            return int(qvn::ui::mrCancel);
        // findText picks the PDF entry by its caption; the typed file name is the path checked
        // after the print.
        printers->setCurrentIndex(printers->findText(QStringLiteral("Print to File (PDF)")));
        file->setText(pdf);
        d->accept();
        return DialogScript::FormResult;
    };
    DialogScript script;
    script.autoOk();
    if (setUpFirst) {
        script.onModal<QPrintDialog>(chooseFile);
        // Printer Setup runs before the manager opens, so the file is already chosen when the
        // print starts.
        ShowPrinterSetup();
    }
    inManager(script, [&](TInvManager *form) {
        if (!setUpFirst)
            script.onModal<QPrintDialog>(chooseFile);
        else if (command == QLatin1String("Print2") && receiptMode != QLatin1String("Y"))
            // The print command asks again where the forms settings say so.
            script.onModal<QPrintDialog>([](QPrintDialog *d) {
                // Accept as it stands: the file chosen in Printer Setup is kept.
                d->accept();
                return DialogScript::FormResult;
            });
        triggerCommand(form, command);
        // Each command's status ends by naming the file the dialog chose.
        QVERIFY2(form->statusPanelText(1).endsWith(QStringLiteral(" was sent to the file \"%1\".").arg(pdf)),
                 qPrintable(form->statusPanelText(1)));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Only the warning Printer Setup gives in receipt printer mode.
    QCOMPARE(script.messageTexts().size(), receiptMode == QLatin1String("Y") ? 1 : 0);
    QVERIFY(QFileInfo::exists(pdf));
    const QString printed = toolOutput("pdftotext", {pdf, "-"}).remove(QRegularExpression("\\s"));
    // The document text and its number A5 are both in the chosen file.
    QVERIFY2(printed.contains(text) && printed.contains("A5"), qPrintable(printed));
}

void TestInvManager::sendToPdfShowsTheFile()
{
    printToFile();
    addDocumentA5("I");
    DialogScript script;
    QString shown;
    inManager(script, [&](TInvManager *form) {
        // The viewer is opened on the file just made; its title is kept to show it opened.
        script.onModal<TPdfViewer>([&](TPdfViewer *viewer) {
            shown = viewer->windowTitle();
            return int(qvn::ui::mrOk);
        });
        triggerCommand(form, QStringLiteral("SendtoPDF1"));
        // The status names the file MyPdf points to.
        QVERIFY(form->statusPanelText(1).startsWith(QStringLiteral("Send to PDF file ") + MyPdf.FileName));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(!shown.isEmpty());
    // The PDF is named after the document number, in the uls folder of the company.
    QCOMPARE(MyPdf.FileName, m_company->dir->filePath("uls/Invoice-A5.pdf"));
    QVERIFY(QFileInfo::exists(MyPdf.FileName));
    // Nothing printed, nothing marked, and the next print goes to the printer again.
    QVERIFY(!MyPdf.WantShow && !DocPdfMode);
    QVERIFY(!QFileInfo::exists(m_company->dir->filePath("printed.pdf")));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A5", {"IvPrinted"}), QStringList{"N"});
}

void TestInvManager::copyToClipboard_data()
{
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("copied") << true << "Document: A5 was copied to Windows Clipboard." << QStringList{};
    // Without lines a message tells so and the clipboard keeps "before", while the status panel
    // stays empty.
    QTest::newRow("no lines: nothing copied") << false << "" << QStringList{QString::fromLatin1(kNoDetailLinesText)};
}

void TestInvManager::copyToClipboard()
{
    QFETCH(bool, withLines);
    printToFile();
    addDocumentA5("I", withLines);
    // Seeded so that an untouched clipboard can be told from one that was written.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) {
        triggerCommand(form, QStringLiteral("CopyToClipboard1"));
        QTEST(form->statusPanelText(1).trimmed(), "status");
        // The memo holds the document text in both rows, with or without lines.
        QVERIFY(form->TextMemo->toPlainText().contains(QStringLiteral("I N V O I C E A5")));
        // The memo's font is fixed-width Courier New in both rows.
        QCOMPARE(form->TextMemo->font().family(), QStringLiteral("Courier New"));
    });
    QTEST(script.messageTexts(), "messages");
    const QString clip = QGuiApplication::clipboard()->text();
    QCOMPARE(clip.contains(QStringLiteral("Description: Apple")), withLines);
    QCOMPARE(clip == QLatin1String("before"), !withLines);
}

void TestInvManager::viewShowsTheDocument()
{
    printToFile();
    // A quote, so the title names a quote.
    addDocumentA5("Q");
    DialogScript script;
    QStringList seen;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TShowInv>([&](TShowInv *view) {
            seen << view->windowTitle();
            return int(qvn::ui::mrOk);
        });
        triggerCommand(form, QStringLiteral("QuickView1"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The quick view opened once, titled with the kind and the number.
    QCOMPARE(seen, QStringList{"Quick View Quote: A5"});
}

void TestInvManager::newInvoicePrintedWhenComplete_data()
{
    QTest::addColumn<QString>("printerDialog");
    // With fileChosen false the printer has no file, so the print asks for one even when the forms
    // settings do not.
    QTest::addColumn<bool>("fileChosen"); // the printer's file chosen before; else the print asks for one
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("printed");
    QTest::newRow("printed") << "N" << true << int(qvn::ui::mrOk) << "Y";
    QTest::newRow("printer chosen first") << "Y" << true << int(qvn::ui::mrOk) << "Y";
    // A cancelled choice still stores the invoice; IvPrinted stays empty.
    QTest::newRow("printer choice cancelled: stored unprinted") << "Y" << true << int(qvn::ui::mrCancel) << "";
    QTest::newRow("file choice cancelled: stored unprinted") << "N" << false << int(qvn::ui::mrCancel) << "";
}

void TestInvManager::newInvoicePrintedWhenComplete()
{
    const QString pdf = printToFile();
    QFETCH(QString, printerDialog);
    QFETCH(bool, fileChosen);
    QFETCH(int, answer);
    FormSettings.showPrinterDialog = printerDialog;
    // No file name leaves the printer with nowhere to write until the print dialog names one.
    if (!fileChosen)
        SharedPrinter()->setOutputFileName(QString());
    // asked is true when the print dialog must come up: when the settings ask for the printer, or
    // when there is no file yet.
    const bool asked = printerDialog == QLatin1String("Y") || !fileChosen;
    DialogScript script;
    script.autoOk();
    QStringList order;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            typeInvoiceToPrint(e, QStringLiteral("a"));
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        if (asked)
            script.onModal<QPrintDialog>([&](QPrintDialog *) {
                // No transaction holds the products while the user chooses.
                order << (db().inTransaction() ? "inside the transaction" : "before the transaction");
                // The row's answer is the dialog's result: OK prints, Cancel stores unprinted.
                return answer;
            });
        form->Button1Click();
        // Once printed, the file is named after what the stored invoice says.
        const QString added = QStringLiteral("Added invoice A1001 containing 1 line item(s).");
        // The status only names the file when the print went ahead.
        QCOMPARE(form->statusPanelText(1),
                 answer == qvn::ui::mrOk
                     ? added + QStringLiteral(" Document: A1001 was sent to the file \"%1\".").arg(pdf)
                     : added);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList());
    // The dialog came up exactly when asked, and before the transaction began.
    QCOMPARE(order, asked ? QStringList{"before the transaction"} : QStringList{});
    QTEST(recordFields(db(), "Invs", "ino", "IvNum", "A1001", {"IvPrinted"}).value(0), "printed");
    QCOMPARE(QFileInfo::exists(pdf), answer == qvn::ui::mrOk);
    if (answer != qvn::ui::mrOk)
        QCOMPARE(QDir(m_company->dir->path()).entryList({"*.pdf"}, QDir::Files), QStringList());
    // In every row one apple at the default quantity is sold, 10 − 1 = 9, because the invoice is
    // stored whether or not it printed.
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "A", {"ProdOnHand"}), QStringList{"9"});
}

void TestInvManager::cancelledPrintChoiceEndsQuietly_data()
{
    QTest::addColumn<QString>("command");
    // With "N" the printer has no file, so the command asks for one; with "Y" it asks for the
    // printer first.
    QTest::addColumn<QString>("printerDialog"); // "Y": the print command asks for the printer first
    QTest::newRow("print, the file asked") << "Print2" << "N";
    QTest::newRow("print, the printer asked first") << "Print2" << "Y";
    QTest::newRow("packing slip") << "PrintPackingSlip1" << "N";
    QTest::newRow("file copy") << "PrintFileCopy1" << "N";
    QTest::newRow("pick list") << "PrintPickList1" << "N";
}

// A machine without a printer and no file chosen yet: each print asks first, and Cancel there ends it as the user
// chose, with nothing printed, nothing marked and no message.
void TestInvManager::cancelledPrintChoiceEndsQuietly()
{
    QFETCH(QString, command);
    QFETCH(QString, printerDialog);
    printToFile();
    // No file: each command must ask before it can print.
    SharedPrinter()->setOutputFileName(QString());
    FormSettings.showPrinterDialog = printerDialog;
    addDocumentA5("I");
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) {
        // Registered before the command; every row's first question is the print dialog, and
        // Cancel answers it.
        script.onModal<QPrintDialog>([](QPrintDialog *) { return int(qvn::ui::mrCancel); });
        // The status before the command; a quiet end leaves it as it was.
        const QString status = form->statusPanelText(1);
        triggerCommand(form, command);
        QCOMPARE(form->statusPanelText(1), status);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList());
    // A5 is still marked "N", as addDocument stored it.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A5", {"IvPrinted"}), QStringList{"N"});
    QCOMPARE(QDir(m_company->dir->path()).entryList({"*.pdf"}, QDir::Files), QStringList());
}

void TestInvManager::replaceQuestionBeforeTheTransaction_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("printedTo");
    QTest::newRow("replaced") << int(qvn::ui::mrYes) << "printed.pdf";
    // No keeps the old file and the print goes to a free name beside it.
    QTest::newRow("kept: printed beside it") << int(qvn::ui::mrNo) << "printed (2).pdf";
}

// The print file there already: whether it is replaced is asked before the posting's transaction begins, so the user
// may take a minute over it while no table is held; the jobs inside ask nothing.
void TestInvManager::replaceQuestionBeforeTheTransaction()
{
    const QString old = printToFile();
    QFETCH(int, answer);
    QFETCH(QString, printedTo);
    // The print file already exists, so the print asks whether to replace it.
    writeAll(old, "old contents");
    DialogScript script;
    QStringList asked;
    // The answer is given to the replace question, and the callback records whether a transaction
    // was open when it was asked.
    script.answer(answer, [&] { asked << (db().inTransaction() ? "inside the transaction" : "before the transaction"); });
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            typeInvoiceToPrint(e, QStringLiteral("a"));
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        // The file the answer chose, a free name beside the old one among them.
        QCOMPARE(form->statusPanelText(1),
                 QStringLiteral("Added invoice A1001 containing 1 line item(s). Document: A1001 was sent to the file "
                                "\"%1\".")
                     .arg(m_company->dir->filePath(printedTo)));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Only one question was asked, and it came before the transaction.
    QCOMPARE(asked, QStringList{"before the transaction"});
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A1001", {"IvPrinted"}), QStringList{"Y"});
    // The file the answer chose holds the new invoice and its number.
    const QString printed = toolOutput("pdftotext", {m_company->dir->filePath(printedTo), "-"}).remove(QRegularExpression("\\s"));
    QVERIFY2(printed.contains("INVOICE") && printed.contains("A1001"), qPrintable(printed));
    if (answer == qvn::ui::mrNo)
        QCOMPARE(readAll(old), QByteArray("old contents"));
}

void TestInvManager::failedPrintKeepsTheNewInvoiceInTheEditor()
{
    printToFile();
    // A printer that cannot take the job: its file cannot be written.
    SharedPrinter()->setOutputFileName(m_company->dir->filePath("no/such/folder/printed.pdf"));
    // An untaxed product for a taxable customer: no tax reckoned while the tax switch is on.
    addProduct(db(), "B", "Bolt", {{"ProdOnHand", "10"}, {"ProdSell", "2.00"}, {"ProdTaxed", "N"}});
    DialogScript script;
    script.autoOk();
    QStringList secondShow;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            typeInvoiceToPrint(e, QStringLiteral("b"));
            // The tax switch on for the untaxed bolt: the editor shown again should still say 0.00
            // tax.
            e->CheckBox2->setChecked(true);
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        // The second handler is the same editor shown again after the print failed, holding what
        // was typed before.
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            secondShow << e->ICustNo->text() << e->InvGrid->item(0, kColCode)->text() << e->ITax->text()
                       << (e->PrintFlag->isChecked() ? "print when complete" : "not printed")
                       << (e->CheckBox2->isChecked() ? "tax on" : "tax off");
            // Cancel, so the invoice is never stored.
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // One message: the one telling of the failed print.
    QCOMPARE(script.messages().size(), 1);
    // Customer, code, tax, print flag and tax switch all come back as typed.
    QCOMPARE(secondShow, (QStringList{"C100A", "B", "0.00", "print when complete", "tax on"}));
    // The posting went back whole.
    QCOMPARE(columnOf(db(), "Invs", "IvNum"), QStringList{});
    // The bolt's stock went back to 10 with the rest of the posting.
    QCOMPARE(recordFields(db(), "Products", "PCode", "ProdCode", "B", {"ProdOnHand"}), QStringList{"10"});
}

void TestInvManager::failedPrintNamesTheSkippedNumber_data()
{
    // The rows come from the shared helper, given the document's name, the caption of its print
    // check box and the manager's title.
    AddFailedPrintRows(QStringLiteral("invoice"), QStringLiteral("Print when complete"),
                       QStringLiteral("Invoice Manager"));
}

// A print that fails inside the posting stores nothing: the message says what it cost, the number drawn for the
// invoice, and after a paper too small how to go on from the editor; the way it tells stores the invoice unprinted.
void TestInvManager::failedPrintNamesTheSkippedNumber()
{
    // Each case gives the file to print to, whether the paper is too small, an optional typed
    // number and the number the invoice is finally stored under.
    const FailedPrintCase c = FetchFailedPrintCase();
    printToFile();
    SharedPrinter()->setOutputFileName(m_company->dir->filePath(c.file));
    if (c.smallPaper)
        SharedPrinter()->setPageSize(QPageSize(QPageSize::A6));
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            typeInvoiceToPrint(e, QStringLiteral("a"));
            if (!c.typed.isEmpty())
                e->INum->setText(c.typed);
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        // Back in the editor as typed: stored unprinted.
        script.onModal<TEditInvoice>([&](TEditInvoice *e) {
            // Unticked, so the second OK stores without printing.
            e->PrintFlag->setChecked(false);
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->Button1Click();
        // The status names the number from the case, the one the invoice was finally stored under.
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Added invoice %1 containing 1 line item(s).").arg(c.stored));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The shared check compares the messages, the stored rows and the files in the company folder
    // with the case.
    VerifyFailedPrint(script, db(), QStringLiteral("Invs"), m_company->dir->path(), c);
}

void TestInvManager::documentCommandsRefuseTheWrongKind_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("text");
    // An empty caption is not compared.
    QTest::addColumn<QString>("caption");
    QTest::newRow("packing slip of a quote") << "PrintPackingSlip1" << "Q" << "This record must be an invoice (Type I) to print a Packing Slip." << "Not an Invoice";
    QTest::newRow("pick list of a generated invoice") << "PrintPickList1" << "G" << "This record must be an invoice (Type I) to print a Pick List." << "Not an Invoice";
    // A deposit is refused with a message of its own.
    QTest::newRow("view of a deposit") << "QuickView1" << "D" << "This record is a Deposit on Account. Use the Customer Statement to view deposits." << "";
}

void TestInvManager::documentCommandsRefuseTheWrongKind()
{
    QFETCH(QString, command);
    QFETCH(QString, tran);
    // A bare record of the kind in the row, without lines.
    addRecord(db(), "Invs", {{"IvNum", "A5"}, {"IvTran", tran}});
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) { triggerCommand(form, command); });
    QCOMPARE(script.messages().size(), 1);
    QTEST(script.messages().at(0).text, "text");
    QFETCH(QString, caption);
    if (!caption.isEmpty())
        QCOMPARE(script.messages().at(0).caption, caption);
}

void TestInvManager::secondWorkstationsEditIsRefused()
{
    // The fixture company is dropped; both workstations work on the data folder through the
    // server.
    m_company.reset();
    DataFolder data;
    TwoWorkstations workstations(data.path());
    // Stops here, giving the reason, when the server cannot be started.
    QVERIFY2(workstations.start(), qPrintable(workstations.why()));
    std::unique_ptr<TDataModule1> &first = workstations.first;
    std::unique_ptr<TDataModule1> &second = workstations.second;
    // Full rights and no audit trail, so the only thing that can refuse the edit is the lock.
    SecurityLevel = QStringLiteral("123456789");
    AuditTrail = QStringLiteral("N");
    addCustomer(*first->ThisDB, "C100A", "Acme Ltd");
    // A1 is the only invoice, so every table open on Invs sits on it.
    addRecord(*first->ThisDB, "Invs", {{"IvNum", "A1"}, {"IvTran", "I"}, {"IvCustNo", "C100A"}});

    // The first workstation edits A1.
    qvn::db::Table held(first->ThisDB, QStringLiteral("Invs"));
    // The first workstation's own table, opened and put into edit on A1, holds that record.
    held.open();
    held.edit();

    // The manager works through the second workstation's module.
    DataModule1 = second.get();
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) { form->EdittnClick(); });
    // The lock held by the first workstation refuses the edit with this one message.
    QCOMPARE(script.messageTexts(), QStringList{"Unable to edit. This record is currently locked by another user."});
    // The refused edit left the second's table in no edit state.
    QCOMPARE(second->InvTbl->state(), qvn::db::Table::State::Inactive);

    // Once the first lets go, the second edits; cancelling the editor lets go again.
    held.cancel();
    // The recorded messages of the first part are cleared, so the next check sees only the second.
    script.clearRecorded();
    inManager(script, [&](TInvManager *form) {
        script.onModal<TEditInvoice>([](TEditInvoice *e) {
            // Cancel when the editor shows A1, the locked record; any other number would mean the
            // wrong record was opened.
            return e->INum->text() == QLatin1String("A1") ? int(qvn::ui::mrCancel) : int(qvn::ui::mrOk);
        });
        form->EdittnClick();
    });
    QVERIFY(script.messages().isEmpty());
    // The first workstation can edit A1 again, so the second let go when its editor was cancelled.
    held.edit();
    held.cancel();
    // Cleared before the modules go, so no form is left pointing at a module that is gone.
    DataModule1 = nullptr;
    // The tables of the remote modules close before their modules go.
    deleteForms();
    // The second module goes before the first.
    second.reset();
    first.reset();
    // Forms are made again, so cleanup has a set to delete.
    makeForms();
}

// Every row of the grid drawn from its own record, in the order of the view, the current row on the table's record
// and the count of records matching the rows.
static QString gridMismatch(TInvManager *form, qvn::db::Database &db)
{
    qvn::db::Table *t = form->table();
    // A separate table on the same file in the same view gives the rows as they are on file, for
    // comparison with the grid.
    qvn::db::Table truth(&db, QStringLiteral("Invs"));
    truth.setIndexName(t->indexName());
    truth.open();
    QStringList expected;
    // Each expected row is "sort date, space, number", matching how the grid rows are read below.
    for (truth.first(); !truth.eof(); truth.next())
        expected << truth.fieldByName(QStringLiteral("IvSortDt")).asString() + QLatin1Char(' ') +
                        truth.fieldByName(QStringLiteral("IvNum")).asString().trimmed();
    QAbstractItemModel *model = form->Grid->model();
    // The grid is painted off screen before its rows are read, so what is compared is what a paint
    // produced.
    form->Grid->grab();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString() + QLatin1Char(' ') +
                     model->index(row, 2).data().toString().trimmed();
    // The first mismatch found is returned; an empty string means that all three checks held.
    if (shown != expected)
        return QStringLiteral("shown %1, on file %2")
            .arg(shown.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    const QModelIndex current = form->Grid->currentIndex();
    const QString currentNo = t->fieldByName(QStringLiteral("IvNum")).asString().trimmed();
    // The current grid row must show the number of the table's current record.
    if (!current.isValid() || model->index(current.row(), 2).data().toString().trimmed() != currentNo)
        return QStringLiteral("current row %1 is not %2").arg(current.row()).arg(currentNo);
    // The count in the status panel must equal the rows shown.
    if (form->statusPanelText(0) != QStringLiteral("Records: %1").arg(shown.size()))
        return form->statusPanelText(0) + QStringLiteral(" for %1 rows").arg(shown.size());
    return QString();
}

void TestInvManager::gridRowsAreTheirRecordsAfterEditNewAndDelete_data()
{
    // false uses the tables in the program; true runs both workstations against a real server and
    // works through the first.
    QTest::addColumn<bool>("server"); // the tables served by a real qvnserver, as a workstation has them
    QTest::newRow("tables in the program") << false;
    QTest::newRow("tables on the server") << true;
}

void TestInvManager::gridRowsAreTheirRecordsAfterEditNewAndDelete()
{
    QFETCH(bool, server);
    std::unique_ptr<DataFolder> data;
    std::unique_ptr<TwoWorkstations> workstations;
    if (server) {
        m_company.reset();
        data = std::make_unique<DataFolder>();
        workstations = std::make_unique<TwoWorkstations>(data->path());
        // Stops here with the reason when the server cannot be started.
        QVERIFY2(workstations->start(), qPrintable(workstations->why()));
        DataModule1 = workstations->first.get();
        SecurityLevel = QStringLiteral("123456789");
        // The server's data is fresh, so the customer and product the invoices need are added to
        // it.
        addCustomer(*DataModule1->ThisDB, "C100A", "Acme Ltd", {{"CShortName", "ACME"}, {"CTaxed", "N"}});
        addProduct(*DataModule1->ThisDB, "A", "Apple", {{"ProdOnHand", "10"}, {"ProdSell", "12.00"}});
    }
    qvn::db::Database &database = *DataModule1->ThisDB;
    // QVERIFY and QCOMPARE return early on failure; the guard still takes the server down in the
    // order the forms need and makes the forms again for cleanup.
    const auto serverEnds = qScopeGuard([&] {
        if (!server)
            return;
        DataModule1 = nullptr;
        deleteForms();
        workstations.reset();
        makeForms();
    });
    for (int i = 1; i <= 3; ++i) {
        const QString number = QStringLiteral("A%1").arg(i);
        // i = 1 gives "2024/03/07", i = 3 gives "2024/03/09", so A1, A2 and A3 fall in date order.
        addDocument(database, number, "I", "C100A",
                    {{"IvSortDt", QStringLiteral("2024/03/0%1").arg(i + 6)},
                     {"IvDate", QStringLiteral("03/0%1/2024").arg(i + 6)},
                     {"IvNet", "12.00"},
                     {"IvTot", "12.00"},
                     {"IvBalDue", "12.00"}});
        // Each invoice has one line of one apple at 12.00, matching its totals.
        addLines(database, number, {{"A", "1", "Apple", "12.00", "N", "12.00"}});
    }
    DialogScript script;
    script.autoOk();
    QStringList faults;
    inManager(script, [&](TInvManager *form) {
        // Mismatches are collected rather than failing at once, so one run reports every step
        // whose grid went wrong.
        auto check = [&](const char *step) {
            const QString fault = gridMismatch(form, database);
            if (!fault.isEmpty())
                faults << QLatin1String(step) + QStringLiteral(": ") + fault;
        };
        check("opened");
        // Edit the middle invoice.
        form->table()->first();
        // first then next puts the table on A2, the middle invoice.
        form->table()->next();
        script.onModal<TEditInvoice>([](TEditInvoice *e) {
            e->INVNOTES->setText(QStringLiteral("Edited"));
            // The date stays 03/08, so the edited row must keep its place between A1 and A3.
            e->IDate->setText(QStringLiteral("03/08/2024"));
            e->OKButtonClick();
            return DialogScript::FormResult;
        });
        form->EdittnClick();
        check("edited");
        // A new invoice dated before the others, then one between them and one after.
        for (const char *date : {"01/05/2024", "03/08/2024", "12/31/2024"}) {
            script.onModal<TEditInvoice>([&](TEditInvoice *e) {
                e->IDate->setText(QString::fromLatin1(date));
                e->ICustNo->setText(QStringLiteral("C100A"));
                e->InvGrid->item(0, kColCode)->setText(QStringLiteral("a"));
                e->CodeEntered(1);
                e->OKButtonClick();
                return DialogScript::FormResult;
            });
            form->Button1Click();
            check(date);
        }
        for (const bool first : {true, false}) {
            // The first and then the last row of the view are deleted.
            first ? form->table()->first() : form->table()->last();
            // The delete is confirmed and the stock left as it is; both answers are queued before
            // the button that asks.
            script.answer(qvn::ui::mrOk); // delete it
            script.answer(qvn::ui::mrNo); // keep the stock as it is
            form->Button2Click();
            check(first ? "deleted the first" : "deleted the last");
        }
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Three added, three new, two deleted: 3 + 3 − 2 = 4 invoices on file.
    QCOMPARE(columnOf(database, "Invs", "IvNum").size(), 4);
}

QTEST_MAIN(TestInvManager)
#include "tst_invmanager.moc"
