// The aging chart: its geometry worked out from four totals (zero, tiny, negative), and the main window's Aging
// Calculation with the chart it shows and the chart's own buttons.

#include "support/CompanyFolder.h"
#include "support/CompanyTables.h"
#include "support/WindowChecks.h"

#include "app/AgingChart.h"
#include "app/MainForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/LocalEngine.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "reports/windows/ReportEntry.h"
#include "reports/windows/RptSelect.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Session.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/AgingPass.h"
#include "shell/session/DataModule.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// Each of the first four texts must parse as an amount: the result of parse is dereferenced
// directly.
std::array<qvn::Decimal, 4> totals(const QStringList &texts)
{
    std::array<qvn::Decimal, 4> t;
    for (int i = 0; i < 4; ++i)
        t[i] = *qvn::Decimal::parse(texts[i]);
    return t;
}

// Three bucket names and the last boundary; the hints show that boundary as "Over 90:".
const AgingChartCaptions kCaptions{{"0-30 Days", "31-60 Days", "61-90 Days"}, "90"};

// Month first, to match the DateOrder "M" that init sets.
QString dateAged(int days)
{
    return qvn::formatShortDate(QDate::currentDate().addDays(-days), qvn::ShortDatePattern::MonthFirst);
}

} // namespace

// The layout function is tested directly against the design frame; the other tests build a company
// folder, engine, data module and main window through makeWindow and drive the aging command and
// the chart's buttons.
class TestAgingChart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void hintsNameEveryAmount();
    void agingCommandChartsTheOpenItems();
    void agingCommandOnACompanyWithoutInvoices();
    void statusBoxOfALongPass();
    void reportButtonShowsTheWizardAndBuildsTheReport();
    void helpButton();

private:
    void makeWindow(const QList<FieldValues> &invoices);

    std::unique_ptr<CompanyFolder> m_dir;
    std::unique_ptr<qvn::db::LocalEngine> m_engine;
    std::unique_ptr<TDataModule1> m_module;
    TMainForm *m_form = nullptr;
};

// The aging buckets and date order are globals that outlive a test, so each test starts again from
// 30/60/90 days, their captions, month-first dates and no selected report.
void TestAgingChart::init()
{
    AgingDays1 = QStringLiteral("30 ");
    AgingDays2 = QStringLiteral("60 ");
    AgingDays3 = QStringLiteral("90 ");
    AgingCaption1 = QStringLiteral("0-30 Days");
    AgingCaption2 = QStringLiteral("31-60 Days");
    AgingCaption3 = QStringLiteral("61-90 Days");
    DateOrder = QStringLiteral("M");
    SelectedReport.clear();
}

// The form goes first, taking MyMsgBx and RptSelect with it as its children, so only those globals
// are cleared; the report hook is put back, then the module, engine and folder go in reverse of
// their creation.
void TestAgingChart::cleanup()
{
    delete m_form;
    m_form = nullptr;
    MyMsgBx = nullptr;
    RptSelect = nullptr;
    FindReportGeneratorHook = FindReportGenerator;
    DataModule1 = nullptr;
    m_module.reset();
    m_engine.reset();
    m_dir.reset();
    verifyNoTopLevelWindowsLeft();
}

// A folder a test made before calling this is reused. Invoices go into Invs before the engine
// opens the data, and the module and message box are published through their globals.
void TestAgingChart::makeWindow(const QList<FieldValues> &invoices)
{
    if (!m_dir)
        m_dir = std::make_unique<CompanyFolder>(CompanyFolder::Uls | CompanyFolder::Company);
    m_dir->enter();
    if (!invoices.isEmpty())
        appendRecords(m_dir->dataPath(), "Invs", invoices);
    m_engine = std::make_unique<qvn::db::LocalEngine>(m_dir->dataPath());
    m_module = std::make_unique<TDataModule1>(m_engine.get());
    DataModule1 = m_module.get();
    m_form = new TMainForm;
    MyMsgBx = new TMyMsgBx(m_form);
}

void TestAgingChart::layout_data()
{
    // The design frame: bars measured in (40, 46, 119 x 142), the chart frame 166 high; bars 28, 28, 28 and 27
    // wide from x 41, 70, 99 and 128; without a negative total they stand on y 188.
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("baseline");
    QTest::addColumn<QList<QRect>>("bars");
    // 1280 is the largest total and fills the 142 height from y 46. 215 gives 142 × 215 / 1280 =
    // 23.85, drawn 24 high from 188 − 24 = 164; 120 gives 13.3, drawn 13 high; 40 gives 4.4, drawn
    // 4 high.
    QTest::newRow("positive") << QStringList{"215", "120", "1280", "40"} << true << 188
                              << QList<QRect>{
                                     {41, 164, 28, 24}, {70, 175, 28, 13}, {99, 46, 28, 142}, {128, 184, 27, 4}};
    // 0.01 against 1000 scales to about 0.0014, yet the bar is drawn 4 high; totals of zero get no
    // height and sit on the baseline.
    QTest::newRow("tiny total still 4 high")
        << QStringList{"1000", "0", "0", "0.01"} << true << 188
        << QList<QRect>{{41, 46, 28, 142}, {70, 188, 28, 0}, {99, 188, 28, 0}, {128, 184, 27, 4}};
    // min -100 over a range of 400 lifts the line by 146 / 4 = 36.5, rounded away from zero; the negative bar hangs.
    QTest::newRow("negative total") << QStringList{"300", "-100", "0", "0"} << true << 151
                                    << QList<QRect>{
                                           {41, 44, 28, 107}, {70, 151, 28, 36}, {99, 151, 28, 0}, {128, 151, 27, 0}};
    // With only a credit the baseline rises to y 42, and the −50 bar hangs the whole 142 below it.
    QTest::newRow("credits only") << QStringList{"-50", "0", "0", "0"} << true << 42
                                  << QList<QRect>{
                                         {41, 42, 28, 142}, {70, 42, 28, 0}, {99, 42, 28, 0}, {128, 42, 27, 0}};
    // Zero in any scale, here "0.00", counts as zero: the chart stays hidden and its geometry is
    // not compared.
    QTest::newRow("nothing to chart") << QStringList{"0", "0.00", "0", "0"} << false << 0
                                      << QList<QRect>{{}, {}, {}, {}};
}

// For a shown chart, the zero label sits 8 above the baseline, and the 2-high zero line runs 129
// wide from x 35, one pixel above it.
void TestAgingChart::layout()
{
    QFETCH(QStringList, totals);
    QFETCH(bool, shown);
    QFETCH(int, baseline);
    QFETCH(QList<QRect>, bars);
    const AgingChartLayout l = LayOutAgingChart(::totals(totals), DesignAgingChartFrame(), kCaptions);
    QCOMPARE(l.shown, shown);
    QCOMPARE(l.status, shown ? QStringLiteral("Hold mouse over chart to see aging.")
                             : QStringLiteral("No open invoices to chart."));
    if (!shown)
        return;
    QCOMPARE(l.baseline, baseline);
    QCOMPARE(QList<QRect>(l.bars.begin(), l.bars.end()), bars);
    QCOMPARE(l.zeroLabelTop, baseline - 8);
    QCOMPARE(l.zeroLine, QRect(35, baseline - 1, 129, 2));
}

// Amounts carry thousands separators and two decimals. The panel hint adds Total A/R, the signed
// sum: 1215.5 + 120 − 1280 + 40 = 95.50.
void TestAgingChart::hintsNameEveryAmount()
{
    const AgingChartLayout l = LayOutAgingChart(totals({"1215.5", "120", "-1280", "40"}), DesignAgingChartFrame(),
                                                kCaptions);
    QCOMPARE(QStringList(l.barHints.begin(), l.barHints.end()),
             (QStringList{"0-30 Days 1,215.50", "31-60 Days 120.00", "61-90 Days -1,280.00", "Over 90: 40.00"}));
    QCOMPARE(l.panelHint, QStringLiteral("0-30 Days 1,215.50\n31-60 Days 120.00\n61-90 Days -1,280.00\nOver 90: "
                                         "40.00\nTotal A/R: 95.50"));
}

// The ages are 45, 0, 91 and 3 days. 250 and the −50 deposit make 200 in 0-30 days, 100 falls in
// 31-60, nothing in 61-90 and 40 over 90: the totals the expected layout below is built from.
void TestAgingChart::agingCommandChartsTheOpenItems()
{
    makeWindow({
        {{"IvNum", "A1001"}, {"IvTran", "I"}, {"IvDate", dateAged(45)}, {"IvBalDue", "100.00"}},
        {{"IvNum", "A1002"}, {"IvTran", "I"}, {"IvDate", dateAged(0)}, {"IvBalDue", "250.00"}},
        {{"IvNum", "A1003"}, {"IvTran", "I"}, {"IvDate", dateAged(91)}, {"IvBalDue", "40.00"}},
        {{"IvNum", "DP1"},
         {"IvTran", "D"},
         {"IvDate", dateAged(3)},
         {"IvBalDue", "-50.00"},
         {"IvPdDate", "2024/01/02"}},
    });
    // Nothing is scripted, so the pass must finish without any message or form.
    DialogScript script;
    triggerCommand(m_form, "AgingBtn");
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(script.messages().isEmpty());

    const AgingChartLayout expected = LayOutAgingChart(totals({"200", "100", "0", "40"}), DesignAgingChartFrame(),
                                                       CompanyAgingChartCaptions());
    // The chart panel stands 20 pixels right of the information panel, level with its top.
    QVERIFY(!m_form->Panel3->isHidden());
    QCOMPARE(m_form->Panel3->pos(),
             QPoint(m_form->ServPanel->x() + m_form->ServPanel->width() + 20, m_form->ServPanel->y()));
    const FrameShape *bars[4] = {m_form->Shape1, m_form->Shape2, m_form->Shape3, m_form->Shape4};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bars[i]->geometry(), expected.bars[i]);
        QCOMPARE(bars[i]->toolTip(), expected.barHints[i]);
    }
    QCOMPARE(m_form->Shape5->geometry(), expected.zeroLine);
    QCOMPARE(m_form->Label3->y(), expected.zeroLabelTop);
    QCOMPARE(m_form->Panel3->toolTip(), expected.panelHint);
    QCOMPARE(m_form->statusPanelText(1), QStringLiteral("Hold mouse over chart to see aging."));
    QVERIFY(m_form->DateFMT->text().startsWith(QStringLiteral("Month/Day/Year (")));

    // While the chart shows, the command only says so; Close Chart puts it away.
    script.autoOk();
    // With the chart up, CalcAging1 only shows that message, captioned Aging Chart.
    triggerCommand(m_form, "CalcAging1");
    QCOMPARE(script.messageTexts(), QStringList{"The Aging Chart is currently showing."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Aging Chart"));
    // Closing also clears status panel 1.
    m_form->SpeedButton3->click();
    QVERIFY(m_form->Panel3->isHidden());
    QCOMPARE(m_form->statusPanelText(1), QString());

    // A second pass draws the same chart.
    triggerCommand(m_form, "AgingBtn");
    QVERIFY(!m_form->Panel3->isHidden());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bars[i]->geometry(), expected.bars[i]);
}

// With no invoices on file the command only says so; status panel 1 is left holding a single
// space.
void TestAgingChart::agingCommandOnACompanyWithoutInvoices()
{
    makeWindow({});
    DialogScript script;
    script.autoOk();
    triggerCommand(m_form, "AgingBtn");
    QCOMPARE(script.messageTexts(), QStringList{"There are no invoices on file to calculate."});
    QCOMPARE(m_form->statusPanelText(1), QStringLiteral(" "));
    QVERIFY(m_form->Panel3->isHidden());
}

// The folder is seeded with 501 paid invoices before makeWindow reuses it. The pass shows the
// non-modal MyMsgBx titled Aging, which is hidden again at the end.
void TestAgingChart::statusBoxOfALongPass()
{
    m_dir = std::make_unique<CompanyFolder>(CompanyFolder::Uls | CompanyFolder::Company);
    appendPaidInvoices(m_dir->dataPath(), 501);
    makeWindow({});
    DialogScript script;
    triggerCommand(m_form, "AgingBtn");
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.forms().size(), 1);
    QCOMPARE(script.forms().at(0).objectName, QStringLiteral("MyMsgBx"));
    QCOMPARE(script.forms().at(0).windowTitle, QStringLiteral("Aging"));
    QCOMPARE(MyMsgBx->Lbl1->text(), QStringLiteral("Calculating Aging..."));
    QVERIFY(!MyMsgBx->isVisible());
    // All paid: aged and stamped, nothing to chart.
    QCOMPARE(m_form->statusPanelText(1), QStringLiteral("No open invoices to chart."));
    QVERIFY(m_form->Panel3->isHidden());
}

// The lookup hook records the report name it is asked for, and the request the returned generator
// gets. Its empty outcome reaches the user as one message. The two records are static, so the
// lambdas can use them without capturing.
void TestAgingChart::reportButtonShowsTheWizardAndBuildsTheReport()
{
    makeWindow({});
    RptSelect = new TRptSelect(m_form);
    // The generator the aging chart runs is the one listed as "Accounts Receivable", with the wizard's choice.
    static QString asked;
    static ReportRequest seen;
    FindReportGeneratorHook = [](const QString &name) -> ReportGenerator {
        asked = name;
        return [](qvn::db::Database &, const ReportRequest &request) {
            seen = request;
            ReportOutcome empty;
            empty.emptyCaption = QStringLiteral("Accounts Receivable Report");
            empty.emptyText = QStringLiteral("You do not have any open items.");
            return empty;
        };
    };
    DialogScript script;
    script.autoOk();
    // SpeedButton4 opens the report wizard non-modally, builds "Accounts Receivable" with no
    // filter text, and leaves that report selected.
    m_form->SpeedButton4->click();
    QCOMPARE(script.forms().size(), 1);
    QCOMPARE(script.forms().at(0).objectName, QStringLiteral("RptSelect"));
    QVERIFY(!script.forms().at(0).modal);
    QCOMPARE(script.messageTexts(), QStringList{"You do not have any open items."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Accounts Receivable Report"));
    QCOMPARE(asked, QStringLiteral("Accounts Receivable"));
    QVERIFY(seen.filterText.isEmpty());
    QCOMPARE(SelectedReport, QStringLiteral("Accounts Receivable"));
    // After the wizard closes, no override cursor may remain.
    RptSelect->close();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Without installed help, AgeChartBtn only shows the not-installed message for the Aging Chart
// topic.
void TestAgingChart::helpButton()
{
    makeWindow({});
    DialogScript script;
    script.autoOk();
    m_form->AgeChartBtn->click();
    QCOMPARE(script.messageTexts(), QStringList{qvn::sys::HelpNotInstalledText(QStringLiteral("Aging Chart"))});
}

QTEST_MAIN(TestAgingChart)
#include "tst_agingchart.moc"
