// The find dialog: the search text, the match rule, the five tables with their search fields, rows and
// columns (searched in a fresh company database), and the window driven through its named widgets: results
// sorted and the first focused, nothing found, a database error, the list's double-click and heading click.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/FrameShape.h"
#include "shell/dialogs/FindBox.h"
#include "shell/session/DataModule.h"
#include "support/DataFolder.h"
#include "support/WindowChecks.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qvn;
using namespace qvn::ui;
using qvn::db::Table;

namespace {

// Appends one record, sets each listed field from its string, and posts it. Any field not in the
// list keeps the table's default for a new record. The fields must be set between append and post,
// or the values are not stored.
void add(Table &t, const QList<QPair<QString, QString>> &fields)
{
    t.append();
    for (const auto &f : fields)
        t.fieldByName(f.first).setAsString(f.second);
    t.post();
}

} // namespace

// The test cases share one database and five open tables. initTestCase builds and seeds them once,
// and cleanup runs after each case. The dialog cases pick the table through the global FindTable
// before showing the dialog, and drive it from a DialogScript handler while it is modal.
class TestFindBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void searchText_data();
    void searchText();
    void matchRule();
    void columnsPerTable_data();
    void columnsPerTable();
    void searchEachTable_data();
    void searchEachTable();
    void progressAndErrorKeepRowsFound();

    void dialogFindsSortsAndFocuses();
    void dialogNothingFound();
    void dialogDatabaseError();
    void dialogListClicks();
    void dialogDoubleClickAnywhereInTheList();
    void dialogUsesTheDataModuleByDefault();

private:
    // Returns null for a name that was never inserted, because QHash::value gives a
    // default-constructed pointer.
    Table *table(const QString &name) { return m_tables.value(name); }

    // Supplies the storage engine. Both the test database and the data module in the last case are
    // built on it, so they see the same seeded rows.
    test::DataFolder m_company;
    std::unique_ptr<db::Database> m_db;
    // Keyed by the real table name, such as "Customer", not by the dialog's short name, such as
    // "Cust". Each table is parented to the fixture and is also freed in cleanupTestCase.
    QHash<QString, Table *> m_tables;
};

// Opens the five tables and seeds rows chosen so that each search case hits a single field. C300
// and the second vendor match few searches, which checks that non-matching rows are skipped.
void TestFindBox::initTestCase()
{
    m_db = std::make_unique<db::Database>(m_company.engine());
    for (const char *name : {"Invs", "PORec", "Customer", "Vendors", "Products"}) {
        auto *t = new Table(m_db.get(), QString::fromLatin1(name), this);
        t->open();
        m_tables.insert(QString::fromLatin1(name), t);
    }

    // This customer contains "smith" in both its name and its e-mail address, so it must still
    // appear once, not twice.
    add(*table("Customer"), {{"CustNo", "C100"},
                             {"CustName", "Smith Hardware"},
                             {"CustPh1", "555-0100"},
                             {"CEmailAdd", "orders@smith.example"},
                             {"CustAdd1", "1 Main St"}});
    // This customer matches "smith" only through CustAdd4 and "widgets" only through the e-mail
    // address. The e-mail field is searched, but the expected rows show that it is not a displayed
    // column.
    add(*table("Customer"), {{"CustNo", "C200"},
                             {"CustName", "Acme Ltd"},
                             {"CustPh1", "555-0200"},
                             {"CEmailAdd", "bob@widgets.example"},
                             {"CustAdd4", "Smithville"}});
    add(*table("Customer"), {{"CustNo", "C300"}, {"CustName", "Baker & Co"}, {"CustPh1", "555-0300"}});

    // Vendors use the same CustNo/CustName field names as customers. Only the e-mail address holds
    // "partsco".
    add(*table("Vendors"), {{"CustNo", "V1"}, {"CustName", "Parts Direct"}, {"VEmailAdd", "sales@partsco.example"}});
    add(*table("Vendors"), {{"CustNo", "V2"}, {"CustName", "Zeta Supply"}, {"CustAdd2", "Harbour Rd"}});

    // This invoice is entered first but has the later sort date. The sort-date cases depend on
    // that order to tell insertion order from sorted order.
    add(*table("Invs"), {{"IvNum", "A1001"},
                         {"IvSortDt", "2024/03/07"},
                         {"IvCustNo", "C100"},
                         {"IvSKey", "SMI"},
                         {"IvSName", "Smith"},
                         {"IvStmtNote", "paid by cheque"},
                         {"IvNotes", "rush order"}});
    // "Cheque" is capitalised here but lower case in A1001, so the "cheque" search proves that
    // matching ignores case.
    add(*table("Invs"), {{"IvNum", "A1002"},
                         {"IvSortDt", "2024/01/15"},
                         {"IvCustNo", "C200"},
                         {"IvSKey", "ACM"},
                         {"IvSName", "Acme"},
                         {"IvStmtNote", "Cheque returned"}});

    // PORec uses the invoice field names. "backorder" is only in IvStmtNote, which the PO columns
    // do not show.
    add(*table("PORec"), {{"IvNum", "P500"},
                          {"IvSortDt", "2024/02/01"},
                          {"IvCustNo", "V1"},
                          {"IvSKey", "PAR"},
                          {"IvSName", "Parts"},
                          {"IvStmtNote", "backorder"},
                          {"IvNotes", "bolts"}});

    add(*table("Products"),
        {{"ProdCode", "BOLT-10"}, {"ProdDesc", "Hex bolt 10mm"}, {"PPrefVend", "V1"}, {"ProdSell", "12.50"}});
    // "12.50" is a substring of "1,012.50", so a price search for "12.50" hits both products.
    add(*table("Products"),
        {{"ProdCode", "NUT-10"}, {"ProdDesc", "Hex nut"}, {"PPrefVend", "V2"}, {"ProdSell", "1,012.50"}});

    // Points the dialog's table lookup at these fixture tables instead of the data module.
    // dialogUsesTheDataModuleByDefault clears it for one case and then restores it.
    FindTableLookup = [this](const QString &name) { return table(name); };
}

void TestFindBox::cleanupTestCase()
{
    // Cleared before the tables are deleted, so the lambda, which captures this, cannot hand out
    // freed tables. The tables are deleted before the database they were opened on.
    FindTableLookup = nullptr;
    qDeleteAll(m_tables);
    m_tables.clear();
    m_db.reset();
}

// dialogDatabaseError closes Products on purpose. Reopening every closed table here keeps later
// cases independent of the order they run in. The window check catches any dialog the previous
// case left open.
void TestFindBox::cleanup()
{
    for (Table *t : m_tables) {
        if (!t->isOpen())
            t->open();
    }
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestFindBox::searchText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("search");
    // The rows show that trimming happens before the 15-character cut. For example, "
    // abcdefghijklmnopq" has 20 characters, trims to 17, and is cut to the 15 letters A to O.
    QTest::newRow("trimmed and upper") << "  smith co " << "SMITH CO";
    QTest::newRow("cut to 15") << "abcdefghijklmnopq" << "ABCDEFGHIJKLMNO";
    QTest::newRow("cut after trimming") << "   abcdefghijklmnopq" << "ABCDEFGHIJKLMNO";
    // Upper-casing is Unicode-aware: é becomes É.
    QTest::newRow("non-ASCII") << "caf\u00e9" << "CAF\u00c9";
}

void TestFindBox::searchText()
{
    QFETCH(QString, typed);
    QFETCH(QString, search);
    QCOMPARE(FindSearchText(typed), search);
}

// The needle is passed already upper-cased. A field matches when it contains the needle as a plain
// substring after upper-casing. For example, "SMITH HARDWARE" contains "ITH HARD".
void TestFindBox::matchRule()
{
    QVERIFY(FindTextMatches({"", "Smith Hardware"}, "ITH HARD"));
    // Only the second field matches, which shows that any one field is enough.
    QVERIFY(FindTextMatches({"abc", "x"}, "X"));
    QVERIFY(!FindTextMatches({"Smith", "Hardware"}, "SMITH HARD")); // one field at a time
    QVERIFY(!FindTextMatches({"a*c"}, "A?C"));                      // no wildcards
    QVERIFY(FindTextMatches({"a*c"}, "A*C"));
    // With no fields there is nothing to contain the needle, so even a one-letter search fails.
    QVERIFY(!FindTextMatches({}, "A"));
}

// Every table gets seven columns. A width of 0 stands for a hidden column with an empty caption,
// so Prod shows four columns and PO shows six.
void TestFindBox::columnsPerTable_data()
{
    QTest::addColumn<QString>("findTable");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("Inv") << "Inv" << "Invs"
                         << QStringList{"Year/Mo/Dy", "Invoice#", "Customer#", "Key Code", "Short Name",
                                        "Statement Note", "Reference/Notes/Comments"}
                         << QList<int>{80, 60, 75, 75, 80, 130, 400};
    QTest::newRow("PO") << "PO" << "PORec"
                        << QStringList{"Year/Mo/Dy", "PO#", "Vendor#", "Key Code", "Short Name",
                                       "Reference/Notes/Comments", ""}
                        << QList<int>{80, 60, 75, 75, 80, 400, 0};
    QTest::newRow("Cust") << "Cust" << "Customer"
                          << QStringList{"Customer Name", "Number", "Phone Number", "Address Line 1",
                                         "Address Line 2", "Address Line 3", "Address Line 4"}
                          << QList<int>{200, 90, 150, 150, 150, 150, 150};
    QTest::newRow("Vend") << "Vend" << "Vendors"
                          << QStringList{"Vendor Name", "Number", "Phone Number", "Address Line 1",
                                         "Address Line 2", "Address Line 3", "Address Line 4"}
                          << QList<int>{200, 90, 150, 150, 150, 150, 150};
    QTest::newRow("Prod") << "Prod" << "Products"
                          << QStringList{"Product#", "Description", "Preferred Vendor", "Price", "", "", ""}
                          << QList<int>{150, 300, 150, 85, 0, 0, 0};
}

void TestFindBox::columnsPerTable()
{
    QFETCH(QString, findTable);
    QFETCH(QString, tableName);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, widths);
    // Maps the dialog's short name to its definition, including the real table name checked next.
    const FindTableDef *def = FindTableDefFor(findTable);
    QVERIFY(def);
    QCOMPARE(def->tableName, tableName);
    QTreeWidget list;
    SetFindColumns(&list, def);
    // The column count is fixed at seven even when fewer are shown.
    QCOMPARE(list.columnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(list.headerItem()->text(i), captions.at(i));
        // A column is hidden exactly when its expected width is 0. Widths are compared only for
        // shown columns.
        QCOMPARE(list.isColumnHidden(i), widths.at(i) == 0);
        if (widths.at(i) > 0)
            QCOMPARE(list.columnWidth(i), widths.at(i));
    }
    // The short names are case-sensitive, so "inv" has no definition.
    QVERIFY(!FindTableDefFor(QStringLiteral("inv")));
}

// Each expected row holds one value per shown column, in column order: seven for Inv and Cust, six
// for PO, four for Prod. A row can match through a searched field that is not shown, such as an
// e-mail address or PO statement note.
void TestFindBox::searchEachTable_data()
{
    QTest::addColumn<QString>("findTable");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("Cust by e-mail only") << "Cust" << "widgets"
                                        << QList<QStringList>{{"Acme Ltd", "C200", "555-0200", "", "", "", "Smithville"}};
    QTest::newRow("Cust any field, any case") << "Cust" << "smith"
                                              << QList<QStringList>{
                                                     {"Smith Hardware", "C100", "555-0100", "1 Main St", "", "", ""},
                                                     {"Acme Ltd", "C200", "555-0200", "", "", "", "Smithville"}};
    QTest::newRow("Vend by e-mail") << "Vend" << "PARTSCO"
                                    << QList<QStringList>{{"Parts Direct", "V1", "", "", "", "", ""}};
    QTest::newRow("Vend address") << "Vend" << "harbour"
                                  << QList<QStringList>{{"Zeta Supply", "V2", "", "", "Harbour Rd", "", ""}};
    QTest::newRow("Inv statement note") << "Inv" << "cheque"
                                        << QList<QStringList>{
                                               {"2024/03/07", "A1001", "C100", "SMI", "Smith", "paid by cheque",
                                                "rush order"},
                                               {"2024/01/15", "A1002", "C200", "ACM", "Acme", "Cheque returned", ""}};
    // "2024/01" appears only in A1002's sort date, so A1001 (2024/03/07) is left out.
    QTest::newRow("Inv sort date") << "Inv" << "2024/01"
                                   << QList<QStringList>{
                                          {"2024/01/15", "A1002", "C200", "ACM", "Acme", "Cheque returned", ""}};
    QTest::newRow("PO statement note") << "PO" << "BACKORDER"
                                       << QList<QStringList>{{"2024/02/01", "P500", "V1", "PAR", "Parts", "bolts"}};
    QTest::newRow("Prod price") << "Prod" << "12.50"
                                << QList<QStringList>{{"BOLT-10", "Hex bolt 10mm", "V1", "12.50"},
                                                      {"NUT-10", "Hex nut", "V2", "1,012.50"}};
    // A search with no hits calls the row callback zero times and returns 0.
    QTest::newRow("Prod nothing") << "Prod" << "washer" << QList<QStringList>{};
}

void TestFindBox::searchEachTable()
{
    QFETCH(QString, findTable);
    QFETCH(QString, typed);
    QFETCH(QList<QStringList>, rows);
    const FindTableDef *def = FindTableDefFor(findTable);
    QVERIFY(def);
    Table *t = table(def->tableName);
    t->setIndexNumber(0); // insertion order, so the expected rows come in a known order
    QList<QStringList> got;
    // The typed text goes through FindSearchText first, as the dialog does. FindRecords returns
    // the match count, which must equal the number of rows passed to the callback.
    const int n = FindRecords(*t, *def, FindSearchText(typed), [&](const QStringList &r) { got << r; });
    QCOMPARE(n, int(rows.size()));
    QCOMPARE(got, rows);
}

// An empty search text is a substring of every field, so all three customers match. This includes
// C300, which has no address fields. The progress callback gets the running count 1, 2, 3, one
// call per record of this table.
void TestFindBox::progressAndErrorKeepRowsFound()
{
    Table *t = table("Customer");
    QList<qint64> progress;
    QStringList names;
    FindRecords(
        *t, *FindTableDefFor("Cust"), "", [&](const QStringList &r) { names << r.at(0); },
        [&](qint64 n) { progress << n; });
    QCOMPARE(progress, (QList<qint64>{1, 2, 3}));
    QCOMPARE(names.size(), 3);

    // A field the table lacks is an error before anything is read.
    FindTableDef bad = *FindTableDefFor("Cust");
    bad.searchFields << QStringLiteral("NoSuchField");
    QVERIFY_THROWS_EXCEPTION(db::DbError, FindRecords(*t, bad, "A", [](const QStringList &) {}));
}

// ---------------------------------------------------------------------------------------------------------------

void TestFindBox::dialogFindsSortsAndFocuses()
{
    // The dialog reads the global FindTable when it is shown. Index 0 keeps insertion order, Smith
    // then Acme, so the sorted result below must differ from it.
    TFindBox box;
    box.setWindowTitle(QStringLiteral("Find Customer"));
    FindTable = QStringLiteral("Cust");
    table("Customer")->setIndexNumber(0);
    DialogScript script;
    script.onModal<TFindBox>([](TFindBox *d) {
        // What the showing sets up.
        if (!d->FindText->text().isEmpty() || d->statusText() != QLatin1String(kFindStartStatus) ||
            d->FindBtn->isEnabled() || d->ListView1->headerItem()->text(0) != QStringLiteral("Customer Name") ||
            d->PBar->value() != 0 || d->FindShape1->geometry() != d->Panel1->rect())
            return int(mrAbort);
        // Spaces alone trim to nothing, so Find stays disabled.
        QTest::keyClicks(d->FindText, QStringLiteral("   "));
        if (d->FindBtn->isEnabled())
            return int(mrAbort);
        d->FindText->clear();
        QTest::keyClicks(d->FindText, QStringLiteral("smith and a long tail"));
        // Typed keystrokes stop at 15 characters: "smith and a long tail" becomes "smith and a
        // lon".
        if (d->FindText->text() != QStringLiteral("smith and a lon") || !d->FindBtn->isEnabled())
            return int(mrAbort);
        d->FindText->setText(QStringLiteral("smith"));
        // The search finishes inside the click, so the results can be checked after the dialog
        // closes.
        d->FindBtn->click();
        d->ExitBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);

    QCOMPARE(box.ListView1->topLevelItemCount(), 2);
    // Ascending by the caption: Acme before Smith although Smith was entered first.
    QCOMPARE(box.ListView1->topLevelItem(0)->text(0), QStringLiteral("Acme Ltd"));
    QCOMPARE(box.ListView1->topLevelItem(1)->text(0), QStringLiteral("Smith Hardware"));
    // After a search, the first sorted row (C200) becomes the focused item and is selected.
    QVERIFY(box.focusedItem());
    QCOMPARE(box.focusedItem()->text(1), QStringLiteral("C200"));
    QVERIFY(box.focusedItem()->isSelected());
    QCOMPARE(box.statusText(), QStringLiteral("Found 2 items.  Double-click on item to go to record. Click column "
                                              "headings to sort list..."));
    // Find stays disabled after a search until the text is edited, as dialogNothingFound shows.
    QVERIFY(!box.FindBtn->isEnabled());
    QVERIFY(box.ExitBtn->isEnabled());
    QVERIFY(box.HelpBtn->isEnabled());
    // The progress bar's maximum is the table's record count (3), and the bar ends full.
    QCOMPARE(box.PBar->value(), box.PBar->maximum());
    QCOMPARE(box.PBar->maximum(), 3);
}

void TestFindBox::dialogNothingFound()
{
    TFindBox box;
    FindTable = QStringLiteral("Vend");
    DialogScript script;
    // Queues the answer for the single message box that an empty result raises.
    script.answer(mrOk);
    script.onModal<TFindBox>([](TFindBox *d) {
        d->FindText->setText(QStringLiteral("nobody"));
        d->FindBtn->click();
        const bool disabled = !d->FindBtn->isEnabled();
        // Any edit to the text re-enables Find after a search has disabled it.
        QTest::keyClicks(d->FindText, QStringLiteral("x"));
        const bool enabledAgain = d->FindBtn->isEnabled();
        d->ExitBtn->click();
        return disabled && enabledAgain ? DialogScript::FormResult : int(mrAbort);
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).text, QStringLiteral("No matching items were found."));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Text to Find"));
    QCOMPARE(script.messages().at(0).type, MsgType::Information);
    QCOMPARE(box.statusText(), QStringLiteral("No items were found."));
    // With no rows there is nothing to focus. The headings still switch to the Vend captions.
    QVERIFY(!box.focusedItem());
    QCOMPARE(box.ListView1->headerItem()->text(0), QStringLiteral("Vendor Name"));
}

// Searching a closed table fails. The dialog must report the failure as one Error message and keep
// Exit and Help usable. It must also leave no override cursor and an empty list.
void TestFindBox::dialogDatabaseError()
{
    TFindBox box;
    FindTable = QStringLiteral("Prod");
    table("Products")->close(); // the caller forgot to open it
    DialogScript script;
    script.answer(mrOk);
    script.onModal<TFindBox>([](TFindBox *d) {
        d->FindText->setText(QStringLiteral("bolt"));
        d->FindBtn->click();
        d->ExitBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).type, MsgType::Error);
    QVERIFY(!script.messages().at(0).text.isEmpty());
    QVERIFY(box.ExitBtn->isEnabled());
    QVERIFY(box.HelpBtn->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(box.ListView1->topLevelItemCount(), 0);
}

void TestFindBox::dialogListClicks()
{
    TFindBox box;
    FindTable = QStringLiteral("Prod");
    table("Products")->setIndexNumber(0);
    DialogScript script;
    script.onModal<TFindBox>([](TFindBox *d) {
        d->FindText->setText(QStringLiteral("hex"));
        d->FindBtn->click();
        // Sorted by the price column (text order: "1,012.50" before "12.50").
        d->ListView1->header()->sectionClicked(3);
        // "1,012.50" sorts before "12.50" because the second characters compare ',' before '2'. So
        // NUT-10 moves to the top.
        if (d->ListView1->topLevelItem(0)->text(0) != QStringLiteral("NUT-10"))
            return int(mrAbort);
        // Nothing selected: a double-click only beeps.
        d->ListView1->clearSelection();
        // The handler is called directly. With nothing selected, the dialog must stay visible with
        // result mrNone.
        d->ListView1DblClick();
        if (!d->isVisible() || d->result() != mrNone)
            return int(mrAbort);
        // After the price sort, row 1 is BOLT-10. Return on the selected current item closes the
        // dialog with mrOk and leaves BOLT-10 as the focused item.
        d->ListView1->topLevelItem(1)->setSelected(true);
        d->ListView1->setCurrentItem(d->ListView1->topLevelItem(1));
        QTest::keyClick(d->ListView1, Qt::Key_Return);
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(box.focusedItem()->text(0), QStringLiteral("BOLT-10"));

    // The next showing starts afresh.
    script.onModal<TFindBox>([](TFindBox *d) {
        const bool fresh = d->ListView1->topLevelItemCount() == 0 && d->FindText->text().isEmpty();
        d->ExitBtn->click();
        return fresh ? DialogScript::FormResult : int(mrAbort);
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(!box.focusedItem());
}

void TestFindBox::dialogDoubleClickAnywhereInTheList()
{
    TFindBox box;
    FindTable = QStringLiteral("Cust");
    table("Customer")->setIndexNumber(0);
    DialogScript script;
    bool stayedOpen = false;
    // The handler returns an int, so QVERIFY cannot be used inside it. The blank-area result is
    // recorded in stayedOpen and checked after ShowModal.
    script.onModal<TFindBox>([&](TFindBox *d) {
        d->FindText->setText(QStringLiteral("smith"));
        d->FindBtn->click();
        QWidget *area = d->ListView1->viewport();
        // Row 1 is Smith Hardware after the caption sort, so "below" lies 20 pixels under the last
        // row.
        const QRect last = d->ListView1->visualItemRect(d->ListView1->topLevelItem(1));
        const QPoint below(last.center().x(), last.bottom() + 20);
        if (d->ListView1->itemAt(below) || below.y() >= area->height())
            return int(mrAbort); // the point must be blank list area
        // Below the rows (the first click there leaves nothing selected): a beep, the window stays.
        QTest::mouseClick(area, Qt::LeftButton, {}, last.center());
        QTest::mouseClick(area, Qt::LeftButton, {}, below);
        QTest::mouseDClick(area, Qt::LeftButton, {}, below);
        stayedOpen = d->isVisible() && d->result() == mrNone && d->ListView1->selectedItems().isEmpty();
        // On a row (its first click selects it): the window closes with that row focused.
        QTest::mouseClick(area, Qt::LeftButton, {}, last.center());
        QTest::mouseDClick(area, Qt::LeftButton, {}, last.center());
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(stayedOpen);
    QCOMPARE(box.focusedItem()->text(0), QStringLiteral("Smith Hardware"));
}

// Saves the fixture lookup and clears it, so the dialog must fall back to the data module. The
// module maps the five real table names to its tables, and any other name maps to null.
void TestFindBox::dialogUsesTheDataModuleByDefault()
{
    // The module is built on the same engine as the fixture, so its invoice table holds the seeded
    // invoices.
    TDataModule1 module(m_company.engine());
    DataModule1 = &module;
    const auto lookup = FindTableLookup;
    FindTableLookup = nullptr;
    QCOMPARE(FindDataModuleTable(QStringLiteral("Invs")), module.InvTbl);
    QCOMPARE(FindDataModuleTable(QStringLiteral("PORec")), module.POTbl);
    QCOMPARE(FindDataModuleTable(QStringLiteral("Customer")), module.CustTbl);
    QCOMPARE(FindDataModuleTable(QStringLiteral("Vendors")), module.VendTbl);
    QCOMPARE(FindDataModuleTable(QStringLiteral("Products")), module.ProdTbl);
    QCOMPARE(FindDataModuleTable(QStringLiteral("idetail")), nullptr);

    module.InvTbl->open();
    TFindBox box;
    FindTable = QStringLiteral("Inv");
    DialogScript script;
    script.onModal<TFindBox>([](TFindBox *d) {
        // "a100" upper-cases to "A100", which is a prefix of both A1001 and A1002, so both rows
        // match.
        d->FindText->setText(QStringLiteral("a100"));
        d->FindBtn->click();
        d->ExitBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&box), int(mrOk));
    // The lookup and DataModule1, which points at a local module, are restored before the
    // verifications. That way an early return on a failed check leaves no stale global behind.
    FindTableLookup = lookup;
    DataModule1 = nullptr;
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(box.ListView1->topLevelItemCount(), 2);
    // Ascending by the sort date: the January invoice first.
    QCOMPARE(box.focusedItem()->text(1), QStringLiteral("A1002"));
}

// QTEST_MAIN supplies main and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFindBox)
#include "tst_findbox.moc"
