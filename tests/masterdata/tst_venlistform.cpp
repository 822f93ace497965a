// The Vendor Manager and its editor driven as a user does: new with a number from `VenCount`, the editor's
// vendor words and refusals, edit, delete refused while a purchase order names the vendor, the pick list with its
// globals (Enter in the search box only moves to the grid), the double click outside pick mode, Find, the vendor
// list, and the commands whose windows come later.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/WindowChecks.h"

#include "masterdata/windows/VenEditDlg.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;
using qvn::ui::MsgType;

// Drives the Vendor Manager window through its fixture. Each test fills the Vendors table, opens
// the manager via inManager or ShowModal, and answers its modal dialogs through a DialogScript.
class TestVenListForm : public QObject, public ManagerFixture<TVenListForm> {
    Q_OBJECT

public:
    TestVenListForm() : ManagerFixture(VenListForm) {}

private slots:
    void init();
    void cleanup();

    void newWithADrawnNumber();
    void newRefusedByTheEditorStaysOpen();
    void editChangesTheRecord();
    void deleteRefusedWhileAPurchaseOrderNamesTheVendor_data();
    void deleteRefusedWhileAPurchaseOrderNamesTheVendor();
    void pickHandsBackTheVendor_data();
    void pickHandsBackTheVendor();
    void doubleClickOutsidePickModeStaysOpen();
    void findLeavesTheGotoNumber();
    void vendorListInTheTextViewer();
    void laterWindowsSayNotAvailable_data();
    void laterWindowsSayNotAvailable();

private:
    // Number of the row VendTbl currently stands on, read from the module's shared vendor table.
    QString currentNumber() const { return module().VendTbl->fieldByName("CustNo").asString(); }
};

// Resets the globals the manager reads (default terms, address copying, pick state, view index)
// and creates every window it can open. VendGotoNo is cleared so no test starts positioned on a
// vendor.
void TestVenListForm::init()
{
    start();
    DefaultTerms = QStringLiteral("Net 30");
    CopyVendAddr = QStringLiteral("Y");
    VendPicked = false;
    VendViewIndex = QStringLiteral("vname");
    windows.make(VenListForm);
    windows.make(VenEditDlg);
    windows.make(FindBox);
    windows.make(ListWindow);
    windows.make(MyMsgBx);
    windows.make(SelTerms);
    windows.make(LabelList);
    VendGotoNo.clear();
}

void TestVenListForm::cleanup()
{
    finish();
}

// With 77A on file, New draws 1001 from VenCount and stores the vendor as 1001A. The editor opens
// with title "Add Vendor", CTE "N", terms from DefaultTerms, and VendEditNo "0". It has vendor
// wording and no customer-only boxes.
void TestVenListForm::newWithADrawnNumber()
{
    addVendor(db(), "77A", "Acme");
    DialogScript script;
    QStringList seen;
    inManager(script, [&](TVenListForm *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Vendor Manager"));
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Right-click mouse on vendor list or select from menu bar."));
        script.onModal<TVenEditDlg>([&](TVenEditDlg *d) {
            seen << d->windowTitle() << d->CTE->text() << d->CTerms->text() << VendEditNo << d->GroupBox1->title()
                 << d->NotesOnInv->text();
            // CLimit and NotesOnStmnt must be null for a vendor editor. The auto-copy box is
            // ticked because CopyVendAddr is "Y".
            seen << (d->CLimit || d->NotesOnStmnt ? "customer boxes" : "vendor boxes")
                 << (d->CheckBox1->isChecked() ? "auto-copy" : "no auto-copy"); // the company copies them
            d->CName->setText("Parts Supply");
            d->CAddEdit[0]->setText("9 Mill Rd");
            d->EMadd->setText("p@parts.com");
            d->NotesOnInv->setChecked(true);
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        // After OK, the count shows the new record and the table stands on it, still in the name
        // index. On return, VendGotoNo holds the new number, the short name "PSupply" and the zero
        // credit fields are written, and VendTbl is closed.
        form->NewBtn->click();
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 2"));
        QCOMPARE(currentNumber(), QStringLiteral("1001A"));
        QCOMPARE(module().VendTbl->indexName(), QStringLiteral("vname"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"Add Vendor", "N", "Net 30", "0", " Replaces PO Message. (see online help)  ",
                                "Print notes / comments on PO's", "vendor boxes", "auto-copy"}));
    QCOMPARE(VendGotoNo, QStringLiteral("1001A"));
    QCOMPARE(vendorFields(db(), "1001A",
                          {"CustName", "CShortName", "CustShp1", "VEmailAdd", "CCreditL", "CE1", "CE2", "CAgeCur"}),
             (QStringList{"Parts Supply", "PSupply", "9 Mill Rd", "p@parts.com", "0.00", "Y", "N", "0.00"}));
    QCOMPARE(columnOf(db(), "VenCount", "nvnum").constLast(), QStringLiteral("1001"));
    QVERIFY(!module().VendTbl->isOpen());
}

// Typing 77 becomes 77A, which already exists, so OK shows a refusal and the editor stays visible.
// If the editor closed instead, returning cancel leaves 78A unsaved and the final check fails. The
// second attempt with 78 is stored as 78A.
void TestVenListForm::newRefusedByTheEditorStaysOpen()
{
    addVendor(db(), "77A", "Acme");
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TVenListForm *form) {
        script.onModal<TVenEditDlg>([&](TVenEditDlg *d) {
            d->CNo->setText("77");
            d->CName->setText("Baker");
            d->OKBtn->click();
            if (!d->isVisible())
                return int(qvn::ui::mrCancel);
            d->CNo->setText("78");
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        // Button1Click is called directly to start the same add as the New button.
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(),
             QStringList{"That vendor number already exists. You will need to use a different number."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Vendor Number"));
    QCOMPARE(vendorFields(db(), "78A", {"CustName"}), QStringList{"Baker"});
}

// Editing a vendor stored as "1001a" shows "1001A" in VendEditNo and keeps the number field
// disabled. The record and VendGotoNo keep the lower-case key. The empty credit limit is saved as
// 0.00, and the CE1 "Y" flag shows as the notes box ticked.
void TestVenListForm::editChangesTheRecord()
{
    addVendor(db(), "1001a", "Lower Case Parts", {{"CCreditL", ""}, {"CE1", "Y"}});
    addVendor(db(), "1002A", "Baker");
    DialogScript script;
    QStringList shown;
    inManager(script, [&](TVenListForm *form) {
        // Switching to the number index before editing checks that the index survives the edit and
        // is kept in VendViewIndex.
        form->ByNumber1Click();
        script.onModal<TVenEditDlg>([&](TVenEditDlg *d) {
            shown << d->windowTitle() << (d->CNo->isEnabled() ? "number enabled" : "number disabled") << VendEditNo
                  << (d->NotesOnInv->isChecked() ? "notes on POs" : "no notes");
            // A vendor stored by a user with a lower-case letter keeps its own name.
            d->CustType->setText("Metal");
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        form->EditBtnClick();
        QCOMPARE(module().VendTbl->indexName(), QStringLiteral("vnum"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, (QStringList{"Edit Vendor", "number disabled", "1001A", "notes on POs"}));
    QCOMPARE(vendorFields(db(), "1001a", {"CType", "CCreditL", "CE1"}), (QStringList{"Metal", "0.00", "Y"}));
    QCOMPARE(VendGotoNo, QStringLiteral("1001a"));
    QCOMPARE(VendViewIndex, QStringLiteral("vnum"));
}

void TestVenListForm::deleteRefusedWhileAPurchaseOrderNamesTheVendor_data()
{
    QTest::addColumn<bool>("order");
    QTest::addColumn<int>("answer"); // to the question; 0: not asked
    QTest::addColumn<bool>("deleted");
    // With a purchase order naming 501A, no question is asked and only the PO Found notice
    // appears.
    QTest::newRow("purchase order on file") << true << 0 << false;
    QTest::newRow("confirmed") << false << int(qvn::ui::mrOk) << true;
    QTest::newRow("cancelled") << false << int(qvn::ui::mrCancel) << false;
}

void TestVenListForm::deleteRefusedWhileAPurchaseOrderNamesTheVendor()
{
    QFETCH(bool, order);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    addVendor(db(), "501A", "Acme");
    addVendor(db(), "502A", "Baker");
    // The order points at the vendor only through IvCustNo.
    if (order)
        addRecord(db(), "PORec", {{"IvNum", "A7"}, {"IvCustNo", "501A"}, {"PORecDt", "2024/03/07"}});
    // Positions the manager on 501A so Delete acts on it rather than on the first row.
    VendGotoNo = "501A";
    DialogScript script;
    script.autoOk();
    if (answer)
        script.answer(answer);
    inManager(script, [&](TVenListForm *form) {
        form->SearchText->setFocus();
        // Delete pressed in the search box deletes the current vendor.
        QTest::keyClick(form->SearchText, Qt::Key_Delete);
        QCOMPARE(form->statusPanelText(0), deleted ? QStringLiteral("Records: 1") : QStringLiteral("Records: 2"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    if (answer) {
        QCOMPARE(script.messageTexts(), QStringList{"Are you sure you want to delete this Vendor?"});
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("Delete Vendor#: 501A"));
    } else {
        QCOMPARE(script.messageTexts(), QStringList{"This vendor has a PO on file. Unable to delete this vendor. See "
                                                    "the FAQ for more on this."});
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("PO Found"));
        QCOMPARE(script.messages().at(0).type, MsgType::Information);
    }
    QCOMPARE(columnOf(db(), "Vendors", "CustNo").contains("501A"), !deleted);
    // VendGotoNo is cleared only when the vendor is actually deleted.
    QCOMPARE(VendGotoNo.isEmpty(), deleted);
}

void TestVenListForm::pickHandsBackTheVendor_data()
{
    QTest::addColumn<bool>("enterInSearch"); // else a double-click
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter in the search box, then in the grid") << true;
}

// The manager runs as a modal picker. Either a double click or Enter in the grid closes it with
// mrOk, sets VendPicked, turns VendPickMode off, and fills VendPick from the 502A row. The
// 38-character name arrives cut to 35.
void TestVenListForm::pickHandsBackTheVendor()
{
    QFETCH(bool, enterInSearch);
    addVendor(db(), "501A", "Acme");
    addVendor(db(), "502A", QString(38, 'B'),
              {{"CShortName", "Bee"}, {"CCredHold", "Y"}, {"CTaxed", "Y"}, {"CPayTerms", "Net 10"}});
    VendPickMode = true;
    VendPicked = false;
    VendGotoNo = "502A";
    DialogScript script;
    bool openAfterSearchEnter = false;
    bool closed = false;
    script.onModal<TVenListForm>([&](TVenListForm *form) {
        if (enterInSearch) {
            form->SearchText->setFocus();
            // Enter in the search box must only move focus to the grid, leaving the form open and
            // nothing picked.
            QTest::keyClick(form->SearchText, Qt::Key_Return);
            openAfterSearchEnter = form->isVisible() && !VendPicked && form->focusWidget() == form->Grid;
            QTest::keyClick(form->Grid, Qt::Key_Return);
        } else {
            form->GridDblClick();
        }
        closed = !form->isVisible();
        return DialogScript::FormResult;
    });
    const int result = qvn::ui::ShowModal(VenListForm);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(openAfterSearchEnter, enterInSearch);
    QVERIFY(closed);
    QCOMPARE(result, int(qvn::ui::mrOk));
    QVERIFY(VendPicked);
    QVERIFY(!VendPickMode);
    QCOMPARE((QStringList{VendPick.CustNo, VendPick.CShortName, VendPick.CustName, VendPick.CPayTerms,
                          VendPick.CreditHold, VendPick.Taxable}),
             (QStringList{"502A", "Bee", QString(35, 'B'), "Net 10", "Y", "N"}));
}

// Outside pick mode, Enter in the grid still fills VendPick and sets VendPicked, but the manager
// stays open, shows no message and leaves VendGotoNo alone.
void TestVenListForm::doubleClickOutsidePickModeStaysOpen()
{
    addVendor(db(), "501A", "Acme");
    VendPickMode = false;
    DialogScript script;
    inManager(script, [&](TVenListForm *form) {
        QTest::keyClick(form->Grid, Qt::Key_Return);
        QVERIFY(form->isVisible());
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(VendPicked);
    QCOMPARE(VendPick.CustName, QStringLiteral("Acme"));
    QVERIFY(script.messages().isEmpty());
    QVERIFY(VendGotoNo.isEmpty()); // a pick does not move the goto number
}

// Starting on the last row, a search for "0199" must move to 502A through its phone number. The
// name index is kept, FindTable is set to "Vend", and VendGotoNo stays empty.
void TestVenListForm::findLeavesTheGotoNumber()
{
    addVendor(db(), "501A", "Zenith");
    addVendor(db(), "502A", "Acme", {{"CustPh1", "555-0199"}});
    DialogScript script;
    QString caption;
    inManager(script, [&](TVenListForm *form) {
        module().VendTbl->last();
        caption = findInManager(script, form, QStringLiteral("0199"));
        QCOMPARE(currentNumber(), QStringLiteral("502A"));
        QCOMPARE(module().VendTbl->indexName(), QStringLiteral("vname"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(caption, QStringLiteral("Find Vendor"));
    QCOMPARE(FindTable, QStringLiteral("Vend"));
    QVERIFY(VendGotoNo.isEmpty());
}

// Answering Yes includes addresses and No keeps the name sort. So Acme, added second, is listed
// first at line index 3, after the three heading lines. Each of the two vendors takes eleven
// lines.
void TestVenListForm::vendorListInTheTextViewer()
{
    addVendor(db(), "502A", "Zenith");
    addVendor(db(), "501A", "Acme");
    DialogScript script;
    QString title;
    QString text;
    script.answer(qvn::ui::mrYes).answer(qvn::ui::mrNo);
    inManager(script, [&](TVenListForm *form) {
        script.onModal<TListWindow>([&](TListWindow *w) {
            title = w->windowTitle();
            text = w->LView->toPlainText();
            return int(qvn::ui::mrCancel);
        });
        QCOMPARE(form->CustListBtn->toolTip(), QStringLiteral("Customer List"));
        // The vendor list is reached through the action still named CustomerList1, whose button
        // tip still reads "Customer List".
        form->findChild<QAction *>("CustomerList1")->trigger();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messages().at(0).text, QStringLiteral("Do you want to include the vendor addresses on this list?"));
    QCOMPARE(script.messages().at(1).text,
             QStringLiteral("Vendors will be sorted by name. Would you rather sort by vendor number?"));
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Vendor Sort"));
    QCOMPARE(title, QStringLiteral("Vendor List by Name"));
    QCOMPARE(ListFileName, QStringLiteral("Vendor"));
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("Vendor List for Test Co"));
    QVERIFY(lines.at(3).startsWith("Acme "));
    QCOMPARE(lines.size(), 3 + 2 * 11);
}

void TestVenListForm::laterWindowsSayNotAvailable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    // Import also checks exclusive use first, so its row expects two messages.
    QTest::addColumn<QString>("exclusive"); // the exclusive-use caption tested first; empty: none
    QTest::newRow("import") << "ImportCustomers1" << "Import Vendors" << "Import Vendors";
    QTest::newRow("export") << "ExportToTextFile1" << "Export Vendors" << "";
    QTest::newRow("DYMO") << "SendToDymo1" << "Dymo Label Printer" << "";
}

// Each menu item must end in the not-available message with its own caption.
void TestVenListForm::laterWindowsSayNotAvailable()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, exclusive);
    addVendor(db(), "501A", "Acme");
    DialogScript script;
    script.autoOk();
    QString menuText;
    inManager(script, [&](TVenListForm *form) {
        menuText = form->findChild<QAction *>(item)->text();
        if (!exclusive.isEmpty()) {
            // Two clients make the import refuse for exclusive use. The count is set back to one
            // before the second trigger, which reaches the not-available message.
            engine().clients = 2;
            form->findChild<QAction *>(item)->trigger();
            engine().clients = 1;
        }
        form->findChild<QAction *>(item)->trigger();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QStringList expected;
    if (!exclusive.isEmpty())
        expected << QString::fromLatin1(kExclusiveUseText);
    expected << QString::fromLatin1(kNotAvailableText);
    QCOMPARE(script.messageTexts(), expected);
    QCOMPARE(script.messages().constLast().caption, caption);
    // Only the Dymo row also checks the menu wording, including its accelerator and ellipsis.
    if (item == QLatin1String("SendToDymo1"))
        QCOMPARE(menuText, QStringLiteral("&Send to Dymo Label Printer..."));
}

QTEST_MAIN(TestVenListForm)
#include "tst_venlistform.moc"
