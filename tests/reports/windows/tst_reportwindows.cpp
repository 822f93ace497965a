// The report windows driven through their named controls: the wizard opening on "Accounts Receivable", View handing
// the wizard's choice to the report's generator (a test generator here) and showing its viewer or its empty-report
// message, the refused dates, the date format after closing; the viewer's pass commands, its text file, PDF, font
// and printing (portrait again after a landscape report and after a failing one); the chart of the viewer's groups;
// the grid's rows counted as the grid shows them, its columns as wide as their widest texts; the report let go when
// the viewer closes, and its memory given back to the system.

#include "reports/ReportFixtures.h"
#include "support/CompanyTables.h"
#include "support/ManagerFixture.h"
#include "support/ProcessState.h"
#include "support/TestFiles.h"

#include "platform/core/DateFormat.h"
#include "platform/sys/Memory.h"
#include "reports/ReportFont.h"
#include "reports/TopTen.h"
#include "reports/windows/MyChart.h"
#include "reports/windows/ReportEntry.h"
#include "reports/windows/RptSelect.h"
#include "reports/windows/rtreport.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/pdfview/PdfView.h"
#include "shell/settings/FontDialog.h"
#include "shell/settings/FormsOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// What the test generator saw and what it hands back.
QString g_asked;
ReportRequest g_request;
int g_calls = 0;
ReportOutcome g_outcome;

ReportOutcome testGenerator(qvn::db::Database &, const ReportRequest &request)
{
    ++g_calls;
    g_request = request;
    return g_outcome;
}

// The grid's cell text and the header's caption, as the viewer's model gives them.
QString gridText(Trtreport *v, int row, int column)
{
    return v->RptGrid->model()->index(row, column).data().toString();
}

// The rows the grid itself shows: its own header's count, which follows the model only when the grid is told of a
// change (the model's row count reads the sheet as it stands).
int gridRows(Trtreport *v)
{
    return v->RptGrid->verticalHeader()->count();
}

void setCurrentCell(Trtreport *v, int row, int column)
{
    v->RptGrid->setCurrentIndex(v->RptGrid->model()->index(row, column));
}

void selectReport(TRptSelect *w, const QString &name)
{
    const QList<QListWidgetItem *> items = w->ListBox1->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    w->ListBox1->setCurrentItem(items.first());
}

} // namespace

class TestReportWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wizardOpensOnAccountsReceivable();
    void viewRunsTheGeneratorAndShowsTheViewer();
    void emptyReportShowsItsMessage();
    void refusedDates_data();
    void refusedDates();
    void reportWithoutGenerator();
    void closingKeepsTheCompanyDateOrder();
    void viewerCommands();
    void gridShowsItsTextsWhole_data();
    void gridShowsItsTextsWhole();
    void saveToFile();
    void sendToPdf();
    void printTurnsThePrinterBack();
    void printNamesItsFile();
    void fontIsSavedAndTakenAgain();
    void chartOfTheGroups();
    void largeReportInTheGrid();
    void closingLetsTheReportGo();
    void closingGivesTheMemoryBack();

private:
    void showViewer(const ReportData &data, const QString &report, const std::function<void(Trtreport *)> &work);
    std::unique_ptr<ManagerTestCompany> m_company;
    QTemporaryDir m_dir;
};

void TestReportWindows::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    MyMsgBx = new TMyMsgBx;
    RptSelect = new TRptSelect;
    RptSelect->setToday(QDate(2024, 3, 5));
    FindReportGeneratorHook = [](const QString &name) -> ReportGenerator {
        g_asked = name;
        return testGenerator;
    };
    g_calls = 0;
    g_asked.clear();
    g_outcome = ReportOutcome();
    FormSettings.leftMargin = QStringLiteral("10");
    FormSettings.topMargin = QStringLiteral("10");
    FormSettings.lineWidths = QStringLiteral("2");
    SelectedReport.clear();
}

void TestReportWindows::cleanup()
{
    DestroySharedPrinter();
    for (QWidget *w : std::initializer_list<QWidget *>{RptSelect, rtreport, MyChart, MyMsgBx, PdfViewer})
        delete w;
    RptSelect = nullptr;
    rtreport = nullptr;
    MyChart = nullptr;
    MyMsgBx = nullptr;
    PdfViewer = nullptr;
    FindReportGeneratorHook = FindReportGenerator;
    ClearTopTen();
    m_company.reset();
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    verifyNoTopLevelWindowsLeft();
}

void TestReportWindows::showViewer(const ReportData &data, const QString &report,
                                   const std::function<void(Trtreport *)> &work)
{
    DialogScript script;
    script.autoOk();
    script.onModal<Trtreport>([&](Trtreport *v) {
        work(v);
        return int(qvn::ui::mrCancel);
    });
    ShowReportViewer(data, report);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestReportWindows::wizardOpensOnAccountsReceivable()
{
    DialogScript script;
    script.onModal<TRptSelect>([](TRptSelect *w) {
        [&] {
            QCOMPARE(w->windowTitle(), QStringLiteral("Report Wizard"));
            QCOMPARE(w->ListBox1->count(), 19);
            QCOMPARE(w->ListBox1->currentRow(), 0);
            QCOMPARE(w->Label1->text(), QStringLiteral("Searches all dates..."));
            QVERIFY(w->Label2->isHidden());
            QVERIFY(w->IDate->isHidden());
            QVERIFY(!w->CBStockOnly->isEnabled());
            QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("Month to Date"));
            QCOMPARE(w->IDate->text(), QStringLiteral("03/01/2024"));
            QCOMPARE(w->EndDt->text(), QStringLiteral("03/05/2024"));
            QVERIFY(w->RType->text().startsWith("Shows all open items"));
            selectReport(w, "Inventory Report");
            QVERIFY(w->CBStockOnly->isEnabled());
            w->CBStockOnly->setChecked(true);
            selectReport(w, "Sales Report");
            QVERIFY(!w->CBStockOnly->isEnabled());
            QVERIFY(w->CBStockOnly->isChecked());
            QCOMPARE(w->Label1->text(), QStringLiteral("F&rom:"));
            QVERIFY(!w->IDate->isHidden());
            w->ComboBox1->setCurrentText(QStringLiteral("Previous Month"));
            QCOMPARE(w->IDate->text(), QStringLiteral("02/01/2024"));
            QCOMPARE(w->EndDt->text(), QStringLiteral("02/29/2024"));
        }();
        return int(qvn::ui::mrCancel);
    });
    ShowReportWizard();
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestReportWindows::viewRunsTheGeneratorAndShowsTheViewer()
{
    g_outcome.data = registerReport({registerRow("C2", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                                     registerRow("C1", "2024/03/04", "A2", "2.00", "0.00", "2.00")});
    DialogScript script;
    int rows = -1;
    QString title;
    bool boxHidden = false, viewDisabled = false;
    script.onModal<TRptSelect>([](TRptSelect *w) {
        selectReport(w, "Invoice Key Code Inquiry");
        w->EBrptfilter->setText(QStringLiteral("abc"));
        w->ComboBox1->setCurrentText(QStringLiteral("Current Month"));
        w->Button1->click();
        return int(qvn::ui::mrCancel);
    });
    script.onModal<Trtreport>([&](Trtreport *v) {
        rows = gridRows(v);
        title = v->windowTitle();
        boxHidden = MyMsgBx->isHidden();
        viewDisabled = !RptSelect->Button1->isEnabled();
        return int(qvn::ui::mrCancel);
    });
    ShowReportWizard();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(g_calls, 1);
    QCOMPARE(g_asked, QStringLiteral("Invoice Key Code Inquiry"));
    QCOMPARE(SelectedReport, QStringLiteral("Invoice Key Code Inquiry"));
    QCOMPARE(g_request.filterText, QStringLiteral("abc"));
    QCOMPARE(g_request.fromText, QStringLiteral("03/01/2024"));
    QCOMPARE(g_request.toText, QStringLiteral("03/31/2024"));
    QCOMPARE(g_request.companyName, QStringLiteral("Test Co"));
    QCOMPARE(g_request.dateOrder, QStringLiteral("M"));
    // Two records with their sub-totals, an empty row between the groups, an empty row and the grand total (the
    // captions stand in the grid's header).
    QCOMPARE(rows, 2 + 2 + 1 + 2);
    QCOMPARE(title, QStringLiteral("Invoice Key Code Inquiry by Customer#"));
    QVERIFY(boxHidden);
    QVERIFY(viewDisabled);
    QVERIFY(RptSelect->Button1->isEnabled());
    QVERIFY(MyMsgBx->isHidden());
}

void TestReportWindows::emptyReportShowsItsMessage()
{
    g_outcome.emptyCaption = QStringLiteral("Invoice Register");
    g_outcome.emptyText = QStringLiteral("No matching records found for the dates entered.");
    g_outcome.focusFromDate = true;
    DialogScript script;
    script.autoOk();
    script.onModal<TRptSelect>([](TRptSelect *w) {
        selectReport(w, "Invoice Register");
        w->Button1->click();
        return int(qvn::ui::mrCancel);
    });
    ShowReportWizard();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"No matching records found for the dates entered."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Invoice Register"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Information);
    QCOMPARE(script.forms().size(), 2); // the wizard and the status box, no viewer
}

void TestReportWindows::refusedDates_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("newFrom");
    QTest::addColumn<QString>("newTo");
    QTest::newRow("invalid from") << "Sales Report" << "02/30/2024" << "03/05/2024" << "FROM Date" << "03/05/2024" << "03/05/2024";
    QTest::newRow("invalid to") << "Sales Report" << "03/01/2024" << "13/01/2024" << "TO Date" << "03/01/2024" << "03/05/2024";
    QTest::newRow("reversed") << "Sales Report" << "03/05/2024" << "03/04/2024" << "FROM Date" << "03/05/2024" << "03/04/2024";
    QTest::newRow("hidden range checked too") << "Accounts Receivable" << "02/30/2024" << "03/05/2024" << "FROM Date" << "03/05/2024" << "03/05/2024";
}

void TestReportWindows::refusedDates()
{
    QFETCH(QString, report);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, caption);
    QFETCH(QString, newFrom);
    QFETCH(QString, newTo);
    DialogScript script;
    script.autoOk();
    QString fromAfter, toAfter;
    script.onModal<TRptSelect>([&](TRptSelect *w) {
        selectReport(w, report);
        w->IDate->setText(from);
        w->EndDt->setText(to);
        w->Button1->click();
        fromAfter = w->IDate->text();
        toAfter = w->EndDt->text();
        return int(qvn::ui::mrCancel);
    });
    ShowReportWizard();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, caption);
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Warning);
    QCOMPARE(fromAfter, newFrom);
    QCOMPARE(toAfter, newTo);
    QCOMPARE(g_calls, 0);
    QVERIFY(SelectedReport.isEmpty());
}

void TestReportWindows::reportWithoutGenerator()
{
    FindReportGeneratorHook = [](const QString &) -> ReportGenerator { return nullptr; };
    DialogScript script;
    script.autoOk();
    script.onModal<TRptSelect>([](TRptSelect *w) {
        selectReport(w, "Reorder Report");
        w->Button1->click();
        return int(qvn::ui::mrCancel);
    });
    ShowReportWizard();
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Reorder Report"));
}

void TestReportWindows::closingKeepsTheCompanyDateOrder()
{
    DateOrder = QStringLiteral("D");
    DialogScript script;
    QString from;
    script.onModal<TRptSelect>([&](TRptSelect *w) {
        from = w->IDate->text();
        [&] { QCOMPARE(w->Label3->text(), QStringLiteral("Date Selection (Dy/Mo/Year):")); }();
        return int(qvn::ui::mrCancel);
    });
    qvn::setShortDateFormat(qvn::ShortDatePattern::YearFirst);
    ShowReportWizard();
    QCOMPARE(from, QStringLiteral("01/03/2024"));
    QCOMPARE(qvn::shortDateFormat(), QStringLiteral("dd/mm/yyyy"));
}

void TestReportWindows::viewerCommands()
{
    const ReportData data = registerReport({registerRow("C2", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                                            registerRow("C1", "2024/04/04", "A2", "2.00", "0.00", "2.00")});
    showViewer(data, "Invoice Register", [](Trtreport *v) {
        QCOMPARE(v->windowTitle(), QStringLiteral("Invoice Register by Customer#"));
        const QAbstractItemModel *m = v->RptGrid->model();
        QCOMPARE(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Net Amount"));
        QVERIFY(m->headerData(4, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        QCOMPARE(gridText(v, 0, 0), QStringLiteral("C1"));
        // A numeric column only beeps; a key column becomes column 0.
        setCurrentCell(v, 0, 5);
        v->RptGridDblClick();
        QCOMPARE(v->windowTitle(), QStringLiteral("Invoice Register by Customer#"));
        setCurrentCell(v, 0, 3);
        v->RptGridDblClick();
        QCOMPARE(v->windowTitle(), QStringLiteral("Invoice Register by Date"));
        // Two dates in two months: each record with its sub-total and its month total, empty rows between, the
        // grand total.
        QCOMPARE(gridRows(v), 11);
        QCOMPARE(v->RptGrid->currentIndex().column(), 0);
        // Sub-totals off: records, an empty row and the grand total.
        v->stotals->setChecked(false);
        QCOMPARE(gridRows(v), 4);
        QCOMPARE(gridText(v, 3, 3), QStringLiteral("Grand Total"));
        QVERIFY(TopTen.labels[0].isEmpty());
        // A page break needs the sub-totals.
        v->pagebreakCB->setChecked(true);
        QVERIFY(v->stotals->isChecked());
        QCOMPARE(gridRows(v), 11);
        // The sort box names a column by its number.
        v->SortCol->setCurrentText(QStringLiteral("3"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Invoice Register by Short Name"));
        v->SortCol->setCurrentText(QStringLiteral("x"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Invoice Register by Short Name"));
        // Every column is at least as wide as its widest text.
        const QFontMetrics fm(v->RptGrid->font());
        QVERIFY(v->RptGrid->columnWidth(6) >= fm.horizontalAdvance(QStringLiteral("Grand Total")));
    });
}

void TestReportWindows::gridShowsItsTextsWhole_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("description");
    // As many characters as "Product#", which comes first, and wider.
    QTest::newRow("code as long as its heading") << "WWWWWWWW" << "Bolt";
    // Fewer characters than "Product Description (32 chars.)", and wider.
    QTest::newRow("description shorter than its heading") << "P1" << "HEAVY DUTY STEEL WIDGET, 10 MM";
}

// Every text column is as wide as its widest text: each text of the records, with the margins the grid's style keeps
// on both sides of a cell's text, fits its column, and none is shown cut short.
void TestReportWindows::gridShowsItsTextsWhole()
{
    QFETCH(QString, product);
    QFETCH(QString, description);
    showViewer(
        salesReport({salesRow(product, description, "2024/03/05", "1.250", "2.000", "2.50")}), "Sales Report",
        [](Trtreport *v) {
            const QFontMetrics fm(v->RptGrid->font());
            const int margin = v->RptGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v->RptGrid) + 1;
            for (int c = 0; c <= v->sheet().lastKeyColumn; ++c) {
                const QString t = gridText(v, 0, c).trimmed();
                QVERIFY2(fm.horizontalAdvance(t) + 2 * margin <= v->RptGrid->columnWidth(c),
                         qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(t).arg(v->RptGrid->columnWidth(c))));
            }
        });
}

void TestReportWindows::saveToFile()
{
    SelectedReport = QStringLiteral("Sales Report");
    const QString path = m_dir.filePath(QStringLiteral("sales.TXT"));
    showViewer(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.000", "2.000", "12,345,678.90")}), "Sales Report",
               [&](Trtreport *v) {
                   DialogScript inner;
                   QString proposed;
                   inner.onModal<QFileDialog>([&](QFileDialog *d) {
                       proposed = d->selectedFiles().value(0);
                       d->selectFile(path);
                       return int(qvn::ui::mrOk);
                   });
                   v->SaveButnClick();
                   QVN_VERIFY_DIALOG_SCRIPT(inner);
                   QVERIFY2(proposed.endsWith(QStringLiteral("Sales Report.TXT")), qPrintable(proposed));
               });
    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.at(0), QByteArray("Sales Report by Product#\r"));
    QVERIFY(lines.at(6).endsWith(" 12,345,678.90\r"));
}

void TestReportWindows::sendToPdf()
{
    QDir::setCurrent(m_dir.path());
    PdfViewer = new TPdfViewer;
    int pages = 0;
    showViewer(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.000", "2.000", "2.00")}), "Sales Report",
               [&](Trtreport *v) {
                   DialogScript inner;
                   inner.onModal<TPdfViewer>([&](TPdfViewer *p) {
                       pages = p->pageCount();
                       return int(qvn::ui::mrOk);
                   });
                   v->SendReportToPdf();
                   QVN_VERIFY_DIALOG_SCRIPT(inner);
               });
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("Report-Sales Report by Product#.pdf"))));
    QCOMPARE(pages, 1);
}

void TestReportWindows::printTurnsThePrinterBack()
{
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(m_dir.filePath(QStringLiteral("report.pdf")));
    showViewer(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.000", "2.000", "2.00")}), "Sales Report",
               [&](Trtreport *v) {
                   v->InvPrint->click();
                   QCOMPARE(SharedPrinter()->pageLayout().orientation(), QPageLayout::Portrait);
                   QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("report.pdf"))));
                   // A margin that is no number fails the job: the error box, and portrait again.
                   FormSettings.leftMargin = QStringLiteral("x");
                   SharedPrinter()->setOutputFileName(m_dir.filePath(QStringLiteral("report2.pdf")));
                   DialogScript inner;
                   inner.autoOk();
                   v->InvPrint->click();
                   QCOMPARE(inner.messages().size(), 1);
                   QCOMPARE(inner.messages().at(0).type, qvn::ui::MsgType::Error);
                   QCOMPARE(SharedPrinter()->pageLayout().orientation(), QPageLayout::Portrait);
               });
}

// The print file there already and kept at the question: the viewer's status names the file beside it, and a print
// that fails, or the next report shown, says nothing of the earlier one.
void TestReportWindows::printNamesItsFile()
{
    CreateSharedPrinter(nullptr);
    const QString chosen = m_dir.filePath(QStringLiteral("report.pdf"));
    writeAll(chosen, "old contents");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(chosen);
    const QString beside = m_dir.filePath(QStringLiteral("report (2).pdf"));
    showViewer(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.000", "2.000", "2.00")}), "Sales Report",
               [&](Trtreport *v) {
                   QCOMPARE(v->StatusBar1->currentMessage(), QString());
                   DialogScript inner;
                   inner.answer(qvn::ui::mrNo);
                   v->InvPrint->click();
                   QVN_VERIFY_DIALOG_SCRIPT(inner);
                   QCOMPARE(v->StatusBar1->currentMessage(),
                            QStringLiteral("Sales Report by Product# sent to the file \"%1\".").arg(beside));
                   QVERIFY(QFileInfo(beside).size() > 0);
                   QCOMPARE(readAll(chosen), QByteArray("old contents"));
                   SharedPrinter()->setOutputFileName(m_dir.filePath(QStringLiteral("gone/report.pdf")));
                   DialogScript failing;
                   failing.autoOk();
                   QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
                   v->InvPrint->click();
                   QCOMPARE(failing.messages().size(), 1);
                   QCOMPARE(v->StatusBar1->currentMessage(), QString());
                   SharedPrinter()->setOutputFileName(chosen);
                   v->InvPrint->click();
                   QVERIFY(!v->StatusBar1->currentMessage().isEmpty());
               });
    showViewer(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.000", "2.000", "2.00")}), "Sales Report",
               [&](Trtreport *v) { QCOMPARE(v->StatusBar1->currentMessage(), QString()); });
}

void TestReportWindows::fontIsSavedAndTakenAgain()
{
    rtreport = new Trtreport;
    rtreport->setFontFolder(m_dir.path());
    DialogScript script;
    script.onModal<TFontDialog>([](TFontDialog *d) {
        d->FontName->setCurrentText(QStringLiteral("Courier New"));
        d->FontSize->setValue(12);
        d->BoldCB->setChecked(false);
        return int(qvn::ui::mrOk);
    });
    rtreport->setReport(registerReport({registerRow("C1", "2024/03/05", "A1", "1.00", "0.00", "1.00")}),
                        "Invoice Register");
    rtreport->SpeedButton1Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(QFileInfo(m_dir.filePath("RptFont.qvs")).size(), 48);
    QCOMPARE(rtreport->RptGrid->font().family(), QStringLiteral("Courier New"));
    const qvn::FontRecord saved = LoadReportFont(m_dir.path());
    QCOMPARE(saved.name, QStringLiteral("Courier New"));
    QCOMPARE(saved.size, 12);
    QCOMPARE(saved.style, std::uint8_t(0));
    delete rtreport;
    rtreport = nullptr;
}

void TestReportWindows::chartOfTheGroups()
{
    QList<QStringList> records;
    for (int v = 1; v <= 12; ++v)
        records << registerRow(QStringLiteral("C%1").arg(v, 2, 10, QLatin1Char('0')), "2024/03/05", "A1",
                               QStringLiteral("%1.00").arg(v), "0.00", "1.00");
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    const QString printed = m_dir.filePath(QStringLiteral("chart.pdf"));
    SharedPrinter()->setOutputFileName(printed);
    showViewer(registerReport(records), "Invoice Register", [&](Trtreport *v) {
        v->stotals->setChecked(false);
        DialogScript inner;
        inner.autoOk();
        QString top, other, grand, first, tenth;
        bool shownAfterPrinting = false;
        inner.onModal<TMyChart>([&](TMyChart *c) {
            top = c->Label16->text();
            other = c->Label17->text();
            grand = c->Label11->text();
            first = c->labels.at(0)->text();
            tenth = c->labels.at(9)->text();
            c->Button2Click();
            shownAfterPrinting = c->isVisible() && c->Button1->isVisible();
            return int(qvn::ui::mrOk);
        });
        v->SBChart10Click();
        QVN_VERIFY_DIALOG_SCRIPT(inner);
        QCOMPARE(inner.messageTexts(), QStringList{QStringLiteral("Bar Chart sent to the file \"%1\".").arg(printed)});
        QVERIFY(shownAfterPrinting);
        QVERIFY(QFileInfo(printed).size() > 0);
        QVERIFY(v->stotals->isChecked());
        QCOMPARE(top, QStringLiteral("Top 10: 75.00"));
        QCOMPARE(other, QStringLiteral("Other: 3.00"));
        QCOMPARE(grand, QStringLiteral("Grand Total: 78.00"));
        QCOMPARE(first, QStringLiteral("C12  12.00"));
        QCOMPARE(tenth, QStringLiteral("C03  3.00"));
    });
}

// Three thousand records through the viewer: shown, they are sorted and sub-totalled as the pass gave them before the
// grid stood on a model, and sorted again on the date column as that pass gave them; the grid shows every row of the
// sheet, and the text file is the sheet's.
void TestReportWindows::largeReportInTheGrid()
{
    SelectedReport = QStringLiteral("Invoice Register");
    const QString path = m_dir.filePath(QStringLiteral("large.TXT"));
    showViewer(largeReport("Invoice Register", 3000), "Invoice Register", [&](Trtreport *v) {
        auto gridShowsTheSheet = [v] {
            const ReportSheet &s = v->sheet();
            QCOMPARE(gridRows(v), int(s.rows.size()) - 1);
            QCOMPARE(v->RptGrid->horizontalHeader()->count(), s.columnCount);
            for (int r = 1; r < s.rows.size(); ++r)
                for (int c = 0; c < s.columnCount; ++c)
                    if (gridText(v, r - 1, c) != s.cell(r, c))
                        QFAIL(qPrintable(QStringLiteral("row %1, column %2").arg(r).arg(c)));
        };
        QCOMPARE(sheetDigest(v->sheet()), QStringLiteral("ed6785aab5afcce113c9f0edf0169c78a371ef0f"));
        gridShowsTheSheet();
        v->SortCol->setCurrentText(QStringLiteral("4"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Invoice Register by Date"));
        QCOMPARE(sheetDigest(v->sheet()), QStringLiteral("812c1d991d4d3ba42329c8a3812f08e41fb9690a"));
        gridShowsTheSheet();
        DialogScript inner;
        inner.onModal<QFileDialog>([&](QFileDialog *d) {
            d->selectFile(path);
            return int(qvn::ui::mrOk);
        });
        v->SaveButnClick();
        QVN_VERIFY_DIALOG_SCRIPT(inner);
        QCOMPARE(QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                 ReportTextLines(v->sheet()));
    });
}

// The viewer closed holds no report (a large one is most of the workstation's memory), and the next View shows the
// next report whole.
void TestReportWindows::closingLetsTheReportGo()
{
    DialogScript script;
    int shown = 0;
    script.onModal<Trtreport>([&](Trtreport *v) {
        shown = gridRows(v);
        v->ExitButn->click();
        return DialogScript::FormResult;
    });
    ShowReportViewer(largeReport("Invoice Register", 300), "Invoice Register");
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(shown > 300);
    QVERIFY(rtreport->isHidden());
    QVERIFY(rtreport->sheet().rows.isEmpty());
    QCOMPARE(gridRows(rtreport), 0);
    showViewer(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.000", "2.000", "2.00")}), "Sales Report",
               [](Trtreport *v) {
                   QCOMPARE(gridRows(v), 4);
                   QCOMPARE(gridText(v, 0, 0).trimmed(), QStringLiteral("P1"));
                   QCOMPARE(v->RptGrid->horizontalHeader()->count(), 9);
               });
    QVERIFY(rtreport->sheet().rows.isEmpty());
}

// A Sales Report of 40,000 lines through the wizard's View, as the user runs it: after the viewer closes the process
// holds about what it held before the View. Its sheet freed but kept by the allocator (as QVNStock has it keep freed
// memory for reuse) would stay tens of megabytes; handed back, it is the system's again. Measured as the system
// counts the process's resident pages.
void TestReportWindows::closingGivesTheMemoryBack()
{
    qvn::sys::KeepFreedMemoryForReuse(); // as QVNStock starts
    FindReportGeneratorHook = FindReportGenerator;
    constexpr int kLines = 40000, kFebruary = 30;
    {
        QList<FieldValues> lines;
        lines.reserve(kLines + kFebruary);
        for (int i = 0; i < kLines + kFebruary; ++i) {
            const QString date = i < kFebruary ? QStringLiteral("2024/02/10")
                                               : QStringLiteral("2024/03/%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            lines << FieldValues{{"DtlInvNum", QStringLiteral("A%1").arg(i / 3)},
                                 {"DtlDate", date},
                                 {"DtlType", "I"},
                                 {"DtlCustNo", QStringLiteral("C%1").arg(i % 500)},
                                 {"DtlSName", "SHORT"},
                                 {"DtlPCode", QStringLiteral("P%1").arg(i % 211)},
                                 {"DtlDesc", QStringLiteral("Bolt of size %1").arg(i % 9)},
                                 {"DtlQuan", "2.000"},
                                 {"DtlUnitPr", "1.250"},
                                 {"DtlExtend", "2.50"}};
        }
        appendRecords(m_company->dir->dataPath(), QStringLiteral("idetail"), lines);
    }
    int rows = 0;
    qint64 shown = 0;
    const auto view = [&](const QString &range) {
        DialogScript script;
        script.onModal<TRptSelect>([&](TRptSelect *w) {
            selectReport(w, "Sales Report");
            w->ComboBox1->setCurrentText(range);
            w->Button1->click();
            return int(qvn::ui::mrCancel);
        });
        script.onModal<Trtreport>([&](Trtreport *v) {
            rows = gridRows(v);
            shown = ResidentBytes();
            v->ExitButn->click();
            return DialogScript::FormResult;
        });
        ShowReportWizard();
        QVN_VERIFY_DIALOG_SCRIPT(script);
    };
    // The first View makes what every later one finds made (the viewer, its fonts); the memory the lines were written
    // with goes back, so that only the View's own is measured.
    view(QStringLiteral("Previous Month"));
    QVERIFY2(rows > kFebruary && rows < kLines, qPrintable(QString::number(rows)));
    qvn::sys::ReturnFreedMemory();
    const qint64 before = ResidentBytes();
    view(QStringLiteral("Current Month"));
    const qint64 after = ResidentBytes();
    QVERIFY2(rows > kLines, qPrintable(QString::number(rows)));
    const auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); };
    const QString held = QStringLiteral("before the View %1 MB, while shown %2 MB, after the close %3 MB")
                             .arg(megabytes(before), megabytes(shown), megabytes(after));
    // The View took tens of megabytes (some thirty here); after the close a fifth of that at the most is still held
    // (a few megabytes of the engine's and the grid's: the sheet kept would be all of it).
    QVERIFY2(shown - before > 20 * (1 << 20), qPrintable(held));
    QVERIFY2(after - before < (shown - before) / 5, qPrintable(held));
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
