// The import and export dialogs and the price change wizard, driven as a user would.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"

#include "transfer/windows/ExportForm.h"
#include "transfer/windows/PartyImport.h"
#include "transfer/windows/ImportReportForm.h"
#include "transfer/windows/PriceChg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

// Each slot runs against a fresh company, a fresh global ImpShow and a fresh customer import
// window, built by init and torn down by cleanup, so no records or loaded file carry over between
// tests.
class TestTransferWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importWithMovedColumn();
    void confirmationNoChangesNothing();
    void cancelKeepsWhatWasStored();
    void unreadableFileLeavesImportOff();
    void strayQuoteAndClosingLineReported();
    void changesShownAndSaved();
    void balancesNeedTheStatementRight();
    void changedChoiceNeedsANewSearch();

private:
    QString writeFile(const QByteArray &bytes);
    std::unique_ptr<ManagerTestCompany> m_company;
    std::unique_ptr<TPartyImport> m_import;
};

// The company comes first so its database and folder exist before the import window is built, and
// ImpShow is created before the window that raises it as its confirmation dialog.
void TestTransferWindows::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    ImpShow = new TImpShow;
    m_import = std::make_unique<TPartyImport>(CustomerTransfer());
}

// Tears down in the reverse order of init. ImpShow is nulled after deletion so no stale pointer
// outlives the test.
void TestTransferWindows::cleanup()
{
    m_import.reset();
    delete ImpShow;
    ImpShow = nullptr;
    m_company.reset();
}

// Every call writes to the same in.csv in the company folder, so each call replaces the previous
// file. A failed open is ignored and the path is still returned.
QString TestTransferWindows::writeFile(const QByteArray &bytes)
{
    const QString path = m_company->dir->path() + QStringLiteral("/in.csv");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// The first line has eleven fields with the phone last, at index 10. Moving section 10 to the
// front shows it under the first title, so the phones become names and Acme shifts to the customer
// number.
void TestTransferWindows::importWithMovedColumn()
{
    DialogScript script;
    script.autoOk();
    m_import->FormShow();
    m_import->loadFile(writeFile("Acme,,Main,,,,,,,,555-1\r\n\"Bolt Co\",77,,,,,,,,,555-2\r\n"));
    QCOMPARE(m_import->Label1->text().right(13), QStringLiteral(" - 2 records."));
    QVERIFY(m_import->Button2->isEnabled());
    // The phone column dragged under the first title: the titles stay, the phones become the names and the
    // columns after it move one title on.
    QHeaderView *header = m_import->StringGrid1->horizontalHeader();
    header->moveSection(10, 0);
    // The title shown first is read through the logical index now at visual position 0, which is
    // the moved phone column.
    QCOMPARE(m_import->StringGrid1->horizontalHeaderItem(header->logicalIndex(0))->text(), "Customer Name");
    // The confirmation shows the first record as it will be stored. Cancelling on a wrong mapping
    // leaves the database empty and makes the later checks fail.
    script.onModal<TImpShow>([](TImpShow *d) {
        if (d->label(2)->text() != "555-1" || d->label(5)->text() != "Acme")
            return int(qvn::ui::mrCancel);
        return int(qvn::ui::mrOk);
    });
    m_import->Button2Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"Import Complete. 2 records added."});
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustName"), (QStringList{"555-1", "555-2"}));
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustNo"), (QStringList{"Acme", "Bolt Co"}));
    // The file is forgotten: a second Import needs a new Open File.
    m_import->Button2Click();
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustNo").size(), 2);
}

// Cancelling the confirmation stores nothing, but the loaded lines stay, so Import can be pressed
// again without reopening the file.
void TestTransferWindows::confirmationNoChangesNothing()
{
    DialogScript script;
    m_import->FormShow();
    m_import->loadFile(writeFile("Acme\n"));
    script.onModal<TImpShow>([](TImpShow *) { return int(qvn::ui::mrCancel); });
    m_import->Button2Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(columnOf(m_company->db(), "Customer", "CustNo").isEmpty());
    QVERIFY(m_import->hasLoadedLines());
}

// Cancel while the progress bar runs: the records stored so far stay, and the message says how far it got.
void TestTransferWindows::cancelKeepsWhatWasStored()
{
    DialogScript script;
    script.autoOk();
    m_import->show(); // the bar and the button show only in a window on the screen
    QByteArray lines;
    // Twenty thousand records keep the import running long enough for the bar to pass row 700 well
    // before the end.
    for (int i = 1; i <= 20000; ++i)
        lines += "Name-" + QByteArray::number(i) + ",\r\n";
    m_import->loadFile(writeFile(lines));
    script.onModal<TImpShow>([](TImpShow *) { return int(qvn::ui::mrOk); });
    bool shown = false;
    int cancelledAt = 0;
    // Records whether the bar and Cancel were both visible during the run. cancelledAt turns
    // nonzero on the first value of at least 700, so Cancel is clicked only once.
    connect(m_import->ProgressBar1, &QProgressBar::valueChanged, this, [&](int row) {
        shown = shown || (m_import->ProgressBar1->isVisible() && m_import->CancelBtn->isVisible());
        if (row >= 700 && !cancelledAt) {
            cancelledAt = row;
            m_import->CancelBtn->click();
        }
    });
    m_import->Button2Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(shown);
    QVERIFY(cancelledAt >= 700 && cancelledAt < 20000);
    // The same number fills both places, because every record read before the cancel was stored.
    QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("Import cancelled after record %1 of 20000. %1 records "
                                                               "added.")
                                                    .arg(cancelledAt)});
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustNo").size(), cancelledAt);
    // Both controls are hidden again once the cancelled import returns.
    QVERIFY(!m_import->ProgressBar1->isVisible());
    QVERIFY(!m_import->CancelBtn->isVisible());
    m_import->hide();
}

void TestTransferWindows::unreadableFileLeavesImportOff()
{
    DialogScript script;
    script.autoOk();
    m_import->FormShow();
    // A folder path cannot be read as a file, which gives the format message and keeps Import
    // disabled.
    m_import->loadFile(m_company->dir->path());
    QCOMPARE(script.messageTexts(),
             QStringList{"Selected file is not in the correct format. See the online help for details."});
    QVERIFY(!m_import->Button2->isEnabled());
    script.clearRecorded();
    // An empty file reads as zero records rather than as a wrong format.
    m_import->loadFile(writeFile(""));
    QCOMPARE(script.messageTexts(), QStringList{"No records to import"});
    QVERIFY(!m_import->Button2->isEnabled());
    QVERIFY(m_import->Label1->text().endsWith(" - 0 records."));
    // A file that is no text is refused by name, and nothing of it is shown or imported.
    script.clearRecorded();
    // Two valid records with a zero byte between them. The whole file is refused, not just the
    // part after the byte.
    const QString nul = writeFile(QByteArray("\"NUL One\",\"N1\"\r\n") + '\0' + QByteArray("\"NUL Two\",\"N2\"\r\n"));
    m_import->loadFile(nul);
    QCOMPARE(script.messageTexts(),
             QStringList{"\"" + QDir::toNativeSeparators(nul) +
                         "\" is not a text file (it holds a byte of value 0, which text never has), so nothing can be "
                         "imported from it. Save the list as a CSV or text file and open that."});
    QVERIFY(!m_import->Button2->isEnabled());
    QVERIFY(!m_import->hasLoadedLines());
    QVERIFY(m_import->Label1->text().endsWith(" - 0 records."));
    // The grid keeps no trace of the refused file, not even its first cell.
    QVERIFY(m_import->StringGrid1->item(0, 0)->text().isEmpty());
}

// A stray quote keeps the records after it apart, and an export's closing line read back is no customer: the
// report says so for both, numbering the records as the file does.
void TestTransferWindows::strayQuoteAndClosingLineReported()
{
    DialogScript script;
    m_import->FormShow();
    // Four lines, but the window counts 3 records because the closing line of an export is not
    // counted. The report still numbers that line as record 4.
    m_import->loadFile(writeFile("\"UQ One\",\"UQ1\"\r\n\"UQ Two never closed,UQ2,2 Main St\r\n"
                                 "\"UQ Three\",\"UQ3\",\"3 Main St\"\r\n*** 3 customer records exported.\r\n"));
    QVERIFY(m_import->Label1->text().endsWith(" - 3 records."));
    script.onModal<TImpShow>([](TImpShow *) { return int(qvn::ui::mrOk); });
    QString shown;
    script.onModal<TImportReport>([&](TImportReport *d) {
        shown = d->Label1->text() + "\n" + d->Memo1->toPlainText();
        return int(qvn::ui::mrOk);
    });
    m_import->Button2Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown,
             "Import Complete. 3 records added.\nThese records were stored otherwise than the file had them:\n"
             "Record 2, UQ Two never closed,UQ2,2 Main St: its quote is not closed: it was read to the end of its "
             "line\n"
             "Record 4, *** 3 customer records exported.: a closing line of an export, not a record: left out");
    // The unclosed quote makes the whole second line one name, so that record gets no separate
    // number or address. Only records 1 and 3 are checked for their numbers.
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustName"),
             (QStringList{"UQ One", "UQ Two never closed,UQ2,2 Main St", "UQ Three"}));
    const QStringList numbers = columnOf(m_company->db(), "Customer", "CustNo");
    QCOMPARE(numbers.at(0), "UQ1");
    QCOMPARE(numbers.at(2), "UQ3");
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustAdd1").at(2), "3 Main St");
}

void TestTransferWindows::changesShownAndSaved()
{
    // An existing customer with number 100 and name Acme makes the first file record clash on
    // both.
    addCustomer(m_company->db(), "100", "Acme");
    DialogScript script;
    m_import->FormShow();
    // The second record's note spans two lines of the file and stays one record.
    m_import->loadFile(writeFile("Acme,100\r\n\"\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x82\xac\",,,,,,,,,,,,,,,,,\"one\r\ntwo\"\r\n"));
    QCOMPARE(m_import->Label1->text().right(13), QStringLiteral(" - 2 records."));
    script.onModal<TImpShow>([](TImpShow *) { return int(qvn::ui::mrOk); });
    const QString saved = m_company->dir->path() + QStringLiteral("/changes.txt");
    QString shown;
    script.onModal<TImportReport>([&](TImportReport *d) {
        shown = d->Label1->text() + "\n" + d->Memo1->toPlainText();
        d->saveTo(saved);
        return int(qvn::ui::mrOk);
    });
    m_import->Button2Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Both changes belong to record 1. The number clash gives 100B, and the name clash appends
    // that same number to the name.
    QCOMPARE(shown, "Import Complete. 2 records added.\nThese records were stored otherwise than the file had them:\n"
                    "Record 1, Acme 100B (100B): the number 100 is on file: stored as 100B\n"
                    "Record 1, Acme 100B (100B): the name is on file: stored as \"Acme 100B\"");
    // Names come back with the existing customer first, then the two imported ones.
    QCOMPARE(columnOf(m_company->db(), "Customer", "CustName"),
             (QStringList{"Acme", "Acme 100B", QStringLiteral("Łódź €")}));
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The saved report ends its last line with CR LF.
    QVERIFY(f.readAll().endsWith("stored as \"Acme 100B\"\r\n"));
}

void TestTransferWindows::balancesNeedTheStatementRight()
{
    // The export form is built from the customer transfer definition, and only the balance box is
    // ticked, so the statements right decides whether the export goes ahead.
    TExportForm exp(PartyExportFormDef(CustomerTransfer()));
    exp.FormShow();
    for (QCheckBox *box : exp.FieldBoxes)
        if (box->objectName() == "CBCustBal")
            box->setChecked(true);
    // With level 1234, Button1Click stops at the refusal, and only that one message is recorded.
    SecurityLevel = "1234";
    DialogScript script;
    script.autoOk();
    exp.Button1Click();
    QCOMPARE(script.messageTexts(), QStringList{"You are not authorized to access the Customer Statements."});
    // With the right the question comes first, then the count of clients.
    SecurityLevel = "12345";
    // Setting two clients is what makes the second message, captioned Export Customers, appear.
    m_company->engine->clients = 2;
    script.clearRecorded();
    // OK answers the balances question, so the export continues to the clients message.
    script.answer(qvn::ui::mrOk);
    exp.Button1Click();
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().at(0).caption, "Customer Balances");
    QCOMPARE(script.messages().at(1).caption, "Export Customers");
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestTransferWindows::changedChoiceNeedsANewSearch()
{
    // A single product costing 10, so the search has exactly one row to price.
    addProduct(m_company->db(), "M1", "x", {{"PBatchNo", "1"}, {"PUMethod", "M"}, {"PCost", "10"}});
    TPriceChg wizard;
    wizard.FormShow();
    DialogScript script;
    wizard.PSPct->setText("10");
    // A 10 percent raise on a cost of 10 gives 11.00 in column 4.
    wizard.SearchButClick();
    QCOMPARE(wizard.ListView1->topLevelItemCount(), 1);
    QCOMPARE(wizard.ListView1->topLevelItem(0)->text(4), "11.00");
    QVERIFY(wizard.ChgPrices->isEnabled());
    // Choosing another kind of change makes the listed prices stale, so Change Prices is switched
    // off until a new search.
    wizard.DiscountRB->setChecked(true);
    QVERIFY(!wizard.ChgPrices->isEnabled());
    // A margin of 100 percent is refused when searching, and Change Prices stays off.
    wizard.MarginRB->setChecked(true);
    wizard.PSPct->setText("100");
    script.answer(qvn::ui::mrOk);
    wizard.SearchButClick();
    QCOMPARE(script.messageTexts(), QStringList{"A margin must be less than 100 percent."});
    QVERIFY(!wizard.ChgPrices->isEnabled());
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

// Creates the application and runs every private slot, each wrapped in init and cleanup.
QTEST_MAIN(TestTransferWindows)
#include "tst_transferwindows.moc"
