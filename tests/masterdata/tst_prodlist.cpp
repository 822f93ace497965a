// The Product Manager and its editor driven as a user does: new with a calculated price, the editor's refusals,
// a code on file, edit with the stored price type, clone, delete, the rights and the empty row, the pick list
// with its globals and the hold-sale notice, Goto Code, Find, the bar-code check, the product list and the
// printed record, the commands whose windows come later, and the editor's live price while typing.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/Tools.h"
#include "support/WindowChecks.h"

#include "masterdata/ProductEntry.h"
#include "masterdata/ProductPostings.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;
using qvn::ui::MsgType;

namespace {

// The editor marks a field by painting its WindowText role pure red, so any other colour counts as
// not marked.
bool isRed(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

} // namespace

class TestProdList : public QObject, public ManagerFixture<TProdList> {
    Q_OBJECT

public:
    TestProdList() : ManagerFixture(ProdList) {}

private slots:
    void init();
    void cleanup();

    void newWithACalculatedPrice();
    void editorRefusalKeepsItOpen();
    void codeOnFileIsRefused();
    void editShowsTheStoredPriceType();
    void cloneStartsFixedWithoutStock();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void rightsAndEmptyRow_data();
    void rightsAndEmptyRow();
    void pickHandsBackTheProduct_data();
    void pickHandsBackTheProduct();
    void doubleClickOutsidePickModeEdits();
    void gotoCodeWhileTyping();
    void findGoesToTheFoundProduct();
    void validateBarCode_data();
    void validateBarCode();
    void productListInTheTextViewer();
    void printRecord();
    void importAndExportComeLater();
    void editorWhileTyping();

private:
    // Reads the code of the row the manager's product table is on, which is what the grid shows as
    // current.
    QString currentCode() const { return module().ProdTbl->fieldByName("ProdCode").asString(); }
};

void TestProdList::init()
{
    // These globals outlive a single test. Resetting them here makes each test start with no audit
    // trail, Code 39 bar codes and pick mode off.
    start();
    AuditTrail = QStringLiteral("N");
    BarCodeType = QStringLiteral("C");
    ProdPickMode = false;
    ProdPicked = false;
    // Creates the forms that the manager's commands show, so each test can script them as modal
    // dialogs.
    windows.make(ProdList);
    windows.make(UpdProd);
    windows.make(FindBox);
    windows.make(ListWindow);
    windows.make(MyMsgBx);
}

void TestProdList::cleanup()
{
    finish();
}

void TestProdList::newWithACalculatedPrice()
{
    // One product on file, so the manager opens showing "Records: 1".
    addProduct(db(), "AXLE", "Axle");
    DialogScript script;
    QStringList offered;
    QStringList shown;
    inManager(script, [&](TProdList *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Product Manager"));
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 1"));
        // Runs when the editor opens modally. It records what a new product offers before anything
        // is typed.
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            offered << d->windowTitle() << (d->PNum->isEnabled() ? "code enabled" : "code disabled")
                    << (d->focusWidget() == d->PNum ? "focus on the code" : "focus elsewhere") << d->PSell->text()
                    << d->BalOnHand->text() << d->CBManNum->currentText()
                    << (d->CBFixed->isChecked() && d->RBAutoPrice->isChecked() ? "fixed, automatic" : "other")
                    << (d->CheckBox1->isChecked() && d->POTaxed->isChecked() ? "taxed" : "untaxed")
                    << d->statusPanelText(0) << d->statusPanelText(1);
            // The code is typed in lower case. The goto code below keeps it exactly as typed.
            d->PNum->setText("bolt-10");
            d->PDesc->setPlainText("Hex bolt");
            // With markup on a cost of 10 at 25%, the price works out to 10 × 1.25 = 12.50, a
            // profit of 2.50.
            d->RBMarkUp->click();
            d->EBPCost->setText("10");
            d->PCTMarkup->setText("25");
            // The inputs the markup calculation needs, cost and percentage, turn red. Label9 stays
            // black.
            shown << d->Label10->text() << d->SalesLBL->text() << d->ProfLBL->text()
                  << (isRed(d->Label14) && isRed(d->Label8) && !isRed(d->Label9) ? "cost and percentage red"
                                                                                 : "other colours");
            d->OkBtn->click();
            // Hands back the result the editor's own OK produced, so the manager goes on to store
            // the product.
            return DialogScript::FormResult;
        });
        form->NewBtn->click();
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 2"));
        QCOMPARE(currentCode(), QStringLiteral("bolt-10"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QString today = QDate::currentDate().toString("MM/dd/yyyy");
    // A new product starts at price 0.00 and stock 0. It is fixed, automatic and taxed, with
    // today's setup date and an empty last-changed date.
    QCOMPARE(offered, (QStringList{"Add Product", "code enabled", "focus on the code", "0.00", "0", "1",
                                   "fixed, automatic", "taxed", "Setup Date: " + today, "Last Changed:"}));
    QCOMPARE(shown, (QStringList{"Calculated Sales Price:", "12.50", "2.50", "cost and percentage red"}));
    // The stored price type for markup is "M", and PKeyCd gets "*NONE*".
    QCOMPARE(
        productFields(db(), "BOLT-10", {"ProdSell", "PPriceTyp", "PrPct", "PCost", "PPODesc", "PKeyCd", "ProdAdded"}),
        (QStringList{"12.50", "M", "25", "10", "Hex bolt", "*NONE*", today}));
    QCOMPARE(ProdGotoCode, QStringLiteral("bolt-10"));
    // "0" is the edit mode the new command leaves behind.
    QCOMPARE(ProdEditMode, QStringLiteral("0"));
}

void TestProdList::editorRefusalKeepsItOpen()
{
    DialogScript script;
    // Answers each message box with OK, so the refusal warning does not block the script.
    script.autoOk();
    bool focusOnCode = false;
    inManager(script, [&](TProdList *form) {
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            // OK with no code is refused. The editor has to stay open with focus back on the code.
            d->OkBtn->click();
            focusOnCode = d->isVisible() && d->focusWidget() == d->PNum;
            d->PNum->setText("NUT");
            d->PDesc->setPlainText("Nut");
            d->OkBtn->click();
            return DialogScript::FormResult;
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"You must enter a product code."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Product Code"));
    QCOMPARE(script.messages().at(0).type, MsgType::Warning);
    QVERIFY(focusOnCode);
    // The second, complete OK is stored normally.
    QCOMPARE(productFields(db(), "NUT", {"ProdDesc"}), QStringList{"Nut"});
}

void TestProdList::codeOnFileIsRefused()
{
    addProduct(db(), "WIDGET", "Widget");
    DialogScript script;
    script.autoOk();
    QString shownAgain;
    inManager(script, [&](TProdList *form) {
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            // Blanks and case differ from the stored "WIDGET", yet the code is refused as a
            // duplicate.
            d->PNum->setText(" widget ");
            d->PDesc->setPlainText("Second widget");
            d->OkBtn->click();
            // Another workstation stores the second code while the editor is open.
            d->PNum->setText("GADGET");
            d->OkBtn->click();
            // This row is added only after the editor's OK, so the clash is found when the manager
            // goes to store "GADGET". The lower-case code still counts as the same, and the editor
            // opens again.
            addProduct(*module().ThisDB, "gadget", "Stored elsewhere");
            return DialogScript::FormResult;
        });
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            shownAgain = d->PNum->text() + "|" + d->PDesc->toPlainText();
            // Cancels the reopened editor so nothing further is stored.
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shownAgain, QStringLiteral("GADGET|Second widget")); // with what was typed
    // Both refusals show the same duplicate text: one from the editor and one from the manager's
    // second check.
    QCOMPARE(script.messageTexts(), QStringList(2, QString::fromLatin1(kDuplicateProductCodeText)));
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Duplicate Product Code"));
    QCOMPARE(columnOf(db(), "Products", "ProdDesc"), (QStringList{"Widget", "Stored elsewhere"}));
}

void TestProdList::editShowsTheStoredPriceType()
{
    // Price type "G" should select the margin button, and PUMethod "M" the manual one.
    addProduct(db(), "BOLT", "Bolt",
               {{"PPriceTyp", "G"},
                {"PUMethod", "M"},
                {"ProdSell", "1,250.00"},
                {"PCost", "1000"},
                {"PListPr", "1500"},
                {"PrPct", "20"},
                {"ProdOnHand", "10"},
                {"ProdAdded", "01/02/2024"},
                {"ProdModi", "02/03/2024"}});
    DialogScript script;
    QStringList shown;
    inManager(script, [&](TProdList *form) {
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            shown << d->windowTitle() << (d->PNum->isEnabled() ? "code enabled" : "code disabled")
                  << (d->RBMargin->isChecked() ? "margin" : "other type")
                  << (d->RBManualPr->isChecked() ? "manual" : "automatic") << d->PSell->text() << d->SalesLBL->text()
                  << d->statusPanelText(0) << d->statusPanelText(1)
                  << (d->focusWidget() == d->OkBtn ? "focus on OK" : "focus elsewhere");
            d->PDesc->setPlainText("Bolt, zinc");
            d->OkBtn->click();
            return DialogScript::FormResult;
        });
        form->EditBtnClick();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // In edit mode the code is locked and focus starts on OK. The price box shows "1250.00" while
    // the label shows "1,250.00".
    QCOMPARE(shown, (QStringList{"Edit Product", "code disabled", "margin", "manual", "1250.00", "1,250.00",
                                 "Setup Date: 01/02/2024", "Last Changed: 02/03/2024", "focus on OK"}));
    // Stock stays at 10, the price is stored without a separator, and the change date becomes
    // today.
    QCOMPARE(productFields(db(), "BOLT", {"ProdDesc", "ProdSell", "ProdOnHand", "ProdModi"}),
             (QStringList{"Bolt, zinc", "1250.00", "10", QDate::currentDate().toString("MM/dd/yyyy")}));
    // "1" marks edit mode. The original and goto codes both hold the edited product's code.
    QCOMPARE(ProdEditMode, QStringLiteral("1"));
    QCOMPARE(ProdOrigCode, QStringLiteral("BOLT"));
    QCOMPARE(ProdGotoCode, QStringLiteral("BOLT"));
}

void TestProdList::cloneStartsFixedWithoutStock()
{
    // PUMethod "A" is automatic. The clone comes out fixed anyway, as the checks show.
    addProduct(db(), "BOLT", "Bolt",
               {{"PPriceTyp", "M"},
                {"PUMethod", "A"},
                {"ProdSell", "1250.00"},
                {"ProdOnHand", "40"},
                {"PCost", "1000"},
                {"PrPct", "25"}});
    DialogScript script;
    QStringList shown;
    inManager(script, [&](TProdList *form) {
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            // A clone starts with an empty, enabled code and the source price. Its stock and both
            // dates are cleared.
            shown << d->windowTitle() << d->PNum->text() << (d->PNum->isEnabled() ? "code enabled" : "disabled")
                  << (d->CBFixed->isChecked() ? "fixed" : "other") << d->PSell->text() << d->BalOnHand->text()
                  << d->statusPanelText(0) << d->statusPanelText(1);
            d->PNum->setText("BOLT-2");
            d->OkBtn->click();
            return DialogScript::FormResult;
        });
        // The clone command is reached through its menu action.
        form->findChild<QAction *>("PMCloneProd1")->trigger();
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 2"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, (QStringList{"Clone Product (New Product From Cloned Product)", "", "code enabled", "fixed",
                                 "1250.00", "0", "Setup Date: ", "Last Changed: "}));
    // Unlike a new product, the clone stores no setup date. It does store today's change date and
    // price type "F".
    QCOMPARE(
        productFields(db(), "BOLT-2", {"ProdDesc", "ProdSell", "PPriceTyp", "ProdOnHand", "ProdAdded", "ProdModi"}),
        (QStringList{"Bolt", "1250.00", "F", "0", "", QDate::currentDate().toString("MM/dd/yyyy")}));
    QCOMPARE(ProdGotoCode, QStringLiteral("BOLT-2"));
}

void TestProdList::deleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed") << int(qvn::ui::mrOk) << true;
    QTest::newRow("cancelled") << int(qvn::ui::mrCancel) << false;
}

void TestProdList::deleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    addProduct(db(), "BOLT", "Bolt");
    addProduct(db(), "NUT", "Nut");
    // Makes the manager open on NUT, so NUT is the product the delete asks about.
    ProdGotoCode = "NUT";
    DialogScript script;
    script.answer(answer);
    inManager(script, [&](TProdList *form) {
        // The Delete key pressed while typing a code to go to runs the command.
        form->EBTxtSearch->setFocus();
        QTest::keyClick(form->EBTxtSearch, Qt::Key_Delete);
        // The count changes only when the confirmation is answered with OK.
        QCOMPARE(form->statusPanelText(0), deleted ? QStringLiteral("Records: 1") : QStringLiteral("Records: 2"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"Are you sure you want to delete this product?"});
    // The caption names the code being deleted, and the box offers OK and Cancel.
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Delete Product#: NUT"));
    QCOMPARE(script.messages().at(0).buttons, qvn::ui::MsgButtons::OkCancel);
    QCOMPARE(columnOf(db(), "Products", "ProdCode").contains("NUT"), !deleted);
    // A deletion clears the goto code, and a cancelled one leaves it as it was.
    QCOMPARE(ProdGotoCode.isEmpty(), deleted);
}

void TestProdList::rightsAndEmptyRow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("rowTest"); // the empty-row test comes first
    QTest::addColumn<QString>("refusal");
    // New is refused for lacking its right even when no product exists. The other commands first
    // report that there is no record.
    QTest::newRow("new") << "Button1" << "1" << false << "You are not authorized to enter data.";
    QTest::newRow("edit") << "EditBtn" << "3" << true << "You are not authorized to edit data.";
    QTest::newRow("clone") << "CloneBtn" << "3" << true << "You are not authorized to edit data.";
    QTest::newRow("delete") << "Button2" << "4" << true << "You are not authorized to delete data.";
}

void TestProdList::rightsAndEmptyRow()
{
    QFETCH(QString, command);
    QFETCH(QString, right);
    QFETCH(bool, rowTest);
    QFETCH(QString, refusal);
    // Drops the tested digit from the full set, so "3" leaves "12456789".
    SecurityLevel = QStringLiteral("123456789").remove(right);
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TProdList *form) {
        form->findChild<QToolButton *>(command)->click(); // no product at all
        addProduct(db(), "BOLT", "Bolt");
        // Reloads the grid so the product added behind the manager's back is counted.
        form->RefreshDataBtnClick();
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 1"));
        form->findChild<QToolButton *>(command)->click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QStringList expected = rowTest ? QStringList{QString::fromLatin1(kNoRecordText), refusal}
                                         : QStringList{refusal, refusal};
    QCOMPARE(script.messageTexts(), expected);
    QCOMPARE(script.messages().constLast().caption, "System Security: " + right);
    // No command opened its editor, because every click ended in a message.
    QCOMPARE(script.forms().size(), 1); // the manager alone
}

void TestProdList::pickHandsBackTheProduct_data()
{
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QString>("noStock");
    QTest::addColumn<QString>("noDeplete");
    QTest::addColumn<QString>("flag");
    // The expected StockFlag for each combination of hold-sale, non-stock and non-depleting flags.
    QTest::newRow("stocked") << "N" << "N" << "N" << "S";
    QTest::newRow("hold sale, non-stock") << "Y" << "Y" << "N" << "Y";
    QTest::newRow("non-stock and non-depleting") << "N" << "Y" << "Y" << "Z";
}

void TestProdList::pickHandsBackTheProduct()
{
    QFETCH(QString, hold);
    QFETCH(QString, noStock);
    QFETCH(QString, noDeplete);
    QFETCH(QString, flag);
    addProduct(db(), "AXLE", "Axle");
    addProduct(db(), "BOLT", "Bolt",
               {{"ProdSell", "2.50"}, {"PHoldSale", hold}, {"PNoStock", noStock}, {"PNoDeplet", noDeplete}});
    ProdPickMode = true;
    ProdPicked = false;
    // A partial code: the manager opens on the nearest code at or after it.
    ProdGotoCode = "B";
    DialogScript script;
    script.autoOk();
    QString shownOn;
    script.onModal<TProdList>([&](TProdList *form) {
        shownOn = currentCode();
        // Return on the grid picks the current product and closes the manager with OK.
        QTest::keyClick(form->Grid, Qt::Key_Return);
        return DialogScript::FormResult;
    });
    // Shown directly rather than through inManager, because a pick returns a result to its caller.
    const int result = qvn::ui::ShowModal(ProdList);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shownOn, QStringLiteral("BOLT")); // the nearest code at or after "B"
    QCOMPARE(result, int(qvn::ui::mrOk));
    QVERIFY(ProdPicked);
    // Picking turns pick mode off and copies the code and price into ProdPick.
    QVERIFY(!ProdPickMode);
    QCOMPARE(ProdPick.ProdCode, QStringLiteral("BOLT"));
    QCOMPARE(ProdPick.ProdSell, QStringLiteral("2.50"));
    QCOMPARE(StockFlag, flag);
    // The hold-sale notice appears only for a product marked "Y".
    QCOMPARE(script.messageTexts(), hold == "Y" ? QStringList{QString::fromLatin1(kHoldSaleNotice)} : QStringList{});
}

void TestProdList::doubleClickOutsidePickModeEdits()
{
    addProduct(db(), "BOLT", "Bolt", {{"PHoldSale", "Y"}});
    DialogScript script;
    script.autoOk();
    QString editor;
    inManager(script, [&](TProdList *form) {
        script.onModal<TUpdProd>([&](TUpdProd *d) {
            editor = d->windowTitle();
            return int(qvn::ui::mrCancel);
        });
        // Outside pick mode a double click opens the editor instead of closing the manager. It
        // still shows the hold-sale notice and sets ProdPicked.
        form->DBGrid1DblClick();
        QVERIFY(form->isVisible());
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kHoldSaleNotice)});
    QCOMPARE(editor, QStringLiteral("Edit Product"));
    QVERIFY(ProdPicked);
}

void TestProdList::gotoCodeWhileTyping()
{
    for (const char *code : {"AXLE", "BOLT-10", "BOLT-2", "NUT", "WASHER"})
        addProduct(db(), code, "x");
    DialogScript script;
    inManager(script, [&](TProdList *form) {
        QCOMPARE(currentCode(), QStringLiteral("AXLE"));
        form->Grid->setFocus();
        // A letter typed on the grid goes into the search box, which takes focus and moves to the
        // first code at or after "b".
        QTest::keyClick(form->Grid, Qt::Key_B, Qt::NoModifier);
        QCOMPARE(form->EBTxtSearch->text(), QStringLiteral("b"));
        QCOMPARE(form->focusWidget(), form->EBTxtSearch);
        QCOMPARE(currentCode(), QStringLiteral("BOLT-10"));
        // More typing narrows the search: "bolt-2" moves past BOLT-10 to BOLT-2.
        QTest::keyClicks(form->EBTxtSearch, "olt-2");
        QCOMPARE(currentCode(), QStringLiteral("BOLT-2"));
        form->EBTxtSearch->setText("P"); // nothing there: the next code after it
        // No code starts with "P", so the search lands on the next code after it in order.
        QCOMPARE(currentCode(), QStringLiteral("WASHER"));
        form->EBTxtSearch->clear();
        // An empty search goes back to the first code.
        QCOMPARE(currentCode(), QStringLiteral("AXLE"));
        QCOMPARE(form->EBTxtSearch->maxLength(), 10);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestProdList::findGoesToTheFoundProduct()
{
    addProduct(db(), "AXLE", "Axle");
    addProduct(db(), "BOLT", "Bolt", {{"PPrefVend", "Acme Fasteners"}});
    addProduct(db(), "NUT", "Nut");
    DialogScript script;
    QString caption;
    inManager(script, [&](TProdList *form) {
        // Starts from the last product, so arriving on BOLT proves the find moved the table.
        module().ProdTbl->last();
        // "fasteners" matches the preferred vendor "Acme Fasteners" despite the different case.
        caption = findInManager(script, form, QStringLiteral("fasteners"));
        QCOMPARE(currentCode(), QStringLiteral("BOLT"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(caption, QStringLiteral("Find Product"));
    QCOMPARE(FindTable, QStringLiteral("Prod"));
}

void TestProdList::validateBarCode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Code 39, upper-cased first") << "C" << "bolt-10" << true;
    // An empty bar-code type is checked as Code 39 too, and the underscore is not in its set.
    QTest::newRow("Code 39, a character it lacks") << "" << "BOLT_10" << false;
    QTest::newRow("UPC-A") << "U" << "03600029145" << true;
    // Twelve digits are checked against the last one as the check digit.
    QTest::newRow("UPC-A, wrong check digit") << "U" << "036000291453" << false;
    QTest::newRow("EAN-13") << "E" << "400638133393" << true;
    QTest::newRow("EAN-13, too short") << "E" << "1234567" << false;
}

void TestProdList::validateBarCode()
{
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(bool, valid);
    BarCodeType = type;
    // The code is stored as given. Any refusal message shows it upper-cased.
    addProduct(db(), code, "x");
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TProdList *form) { form->findChild<QAction *>("ValidateBarCode1")->trigger(); });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(),
             QStringList{valid ? QStringLiteral("This is a valid Product Code for the bar code type you have defined.")
                               : code.toUpper() + " - This is not a valid Product Code for the bar code type you "
                                                  "have defined. See the online help for Bar Codes."});
}

void TestProdList::productListInTheTextViewer()
{
    addProduct(db(), "NUT", "Nut", {{"ProdSell", "1.5"}});
    addProduct(db(), "AXLE", "Axle");
    // A product whose description is only a blank is left out of the list.
    addProduct(db(), "BLANK", " ");
    DialogScript script;
    QString title;
    QString text;
    inManager(script, [&](TProdList *form) {
        script.onModal<TListWindow>([&](TListWindow *w) {
            title = w->windowTitle();
            text = w->LView->toPlainText();
            return int(qvn::ui::mrCancel);
        });
        form->ProdListBtn->click();
        // Focus returns to the grid after the list window closes.
        QCOMPARE(form->focusWidget(), form->Grid);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(title, QStringLiteral("Product List by Product Code"));
    QCOMPARE(ListFileName, QStringLiteral("Product"));
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("Product List for Test Co"));
    // The first product line follows the three title lines and is in code order, so AXLE comes
    // before NUT.
    QVERIFY(lines.at(3).startsWith("Product Code: AXLE "));
    QCOMPARE(lines.filter("Product Code: ").size(), 2); // the product without a description is left out
    // A stored "1.5" is listed with two decimals.
    QVERIFY(text.contains("Price: 1.50"));
    QVERIFY(!MyMsgBx->isVisible());
}

void TestProdList::printRecord()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    FormSettings.leftMargin = "50";
    FormSettings.topMargin = "30";
    addProduct(db(), "BOLT", "Hex bolt", {{"ProdSell", "2.50"}, {"ProdNotes", "Keep dry"}});
    CreateSharedPrinter(nullptr);
    const QString pdf = folder().filePath("record.pdf");
    // Sends the shared printer's output to a PDF file in the test folder instead of a device.
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    DialogScript script;
    inManager(script, [&](TProdList *form) {
        form->findChild<QAction *>("PrintRecord1")->trigger();
        // The status bar names the product and the file it was sent to.
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Product: BOLT sent to the file \"%1\".").arg(pdf));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
    // Waits up to 30 seconds for the text extraction.
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *part : {"Product Code: BOLT", "Product Description: Hex bolt", "Sales Price: 2.50", "Keep dry",
                             "from company: Test Co"})
        QVERIFY2(text.contains(QString::fromLatin1(part)), qPrintable(text));
}

void TestProdList::importAndExportComeLater()
{
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TProdList *form) {
        // Import is refused while no product is on file.
        form->findChild<QAction *>("ImportfromTextFile1")->trigger(); // no product yet
        addProduct(db(), "BOLT", "Bolt");
        form->RefreshDataBtnClick();
        // With a second client attached, import asks for exclusive use. With one client it reports
        // that it is not available yet.
        engine().clients = 2;
        form->ImportfromTextFile1Click();
        engine().clients = 1;
        form->ImportfromTextFile1Click();
        // Export reports the same not-available text, under its own caption.
        form->findChild<QAction *>("ExportToTextFile1")->trigger();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(),
             (QStringList{"You need to have at least one product on file to import new products.",
                          QString::fromLatin1(kExclusiveUseText), QString::fromLatin1(kNotAvailableText),
                          QString::fromLatin1(kNotAvailableText)}));
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Product Import"));
    QCOMPARE(script.messages().at(3).caption, QStringLiteral("Product Export"));
}

void TestProdList::editorWhileTyping()
{
    AuditTrail = QStringLiteral("Y");
    DialogScript script;
    script.autoOk();
    QStringList seen;
    script.onModal<TUpdProd>([&](TUpdProd *d) {
        // The audit-trail caption appears when AuditTrail is "Y". Stock on hand cannot be typed
        // for a new product.
        seen << d->AuditCap->text() << (d->BalOnHand->isEnabled() ? "stock enabled" : "stock disabled");
        // A number that does not parse brings up a message and puts focus back in the cost field.
        d->EBPCost->setText("1O"); // a letter O for a zero
        seen << (d->focusWidget() == d->EBPCost ? "back in the cost" : "elsewhere");
        d->EBPCost->setText("10");
        // With cost 10 and a typed price of 12.5, the label echoes "12.5" and the profit is 2.50.
        d->PSell->setText("12.5");
        seen << d->SalesLBL->text() << d->ProfLBL->text();
        // Discount from list: 20 less 10% gives 18.00, a profit of 18.00 - 10 = 8.00. The list
        // price label turns red.
        d->RBDiscCost->click();
        d->ListPR->setText("20");
        d->PCTMarkup->setText("10");
        seen << d->SalesLBL->text() << d->ProfLBL->text() << (isRed(d->Label15) ? "list red" : "list black");
        // Switching to a fixed price relabels the sales line and shows the typed price, 12.50. The
        // list label goes back to black.
        d->CBFixed->click();
        seen << d->Label10->text() << d->SalesLBL->text() << (isRed(d->Label15) ? "list red" : "list black");
        d->BalOnHand->setEnabled(true);
        // The stock box is enabled by hand to show that a negative quantity turns red.
        d->BalOnHand->setText("-3");
        seen << (isRed(d->BalOnHand) ? "stock red" : "stock black");
        return int(qvn::ui::mrCancel);
    });
    // Prepares the editor as new, with a fresh record, before showing it on its own without the
    // manager.
    ProdEditMode = "0";
    ProdOrigCode = "/";
    UpdProd->setFields(NewProductFields());
    qvn::ui::ShowModal(UpdProd);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"[ Audit Trail ON ]", "stock disabled", "back in the cost", "12.5", "2.50", "18.00",
                                "8.00", "list red", "Fixed Sales Price:", "12.50", "list black", "stock red"}));
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kRequiresANumberText)});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Cost Amount"));
    QCOMPARE(script.messages().at(0).type, MsgType::Information);
}

QTEST_MAIN(TestProdList)
#include "tst_prodlist.moc"
