// The report wizard's rules without its window: the date presets on chosen days and in both date orders, the View
// command's date checks with their messages, and the report list whose texts become SelectedReport.

#include "platform/core/DateFormat.h"
#include "reports/ReportDates.h"
#include "reports/ReportList.h"

#include <QtTest>

// Exercises the report wizard's date rules as plain functions. ReportDatePreset turns a preset
// name, a given day and a date order ("M" month first, "D" day first) into from and to texts.
// CheckReportDates judges such a pair, and ReportDateCheckMessage gives the caption and text for
// each outcome. Every preset result is fed back into CheckReportDates, so presets and checks must
// agree on the order. The report list is checked for its size, its first entry, its longest name
// and its lookup.
class TestReportDates : public QObject {
    Q_OBJECT

private slots:
    // The checks test shows that CheckReportDates leaves the process-wide short date format set to
    // its order, so month first is put back to keep a day-first row from leaking into later tests.
    void cleanup() { qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst); }
    void presets_data();
    void presets();
    void customAndUnknownLeaveTheBoxes();
    void checks_data();
    void checks();
    void list();
};

void TestReportDates::presets_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Expected texts follow the row's order: "M" writes mm/dd/yyyy and "D" writes dd/mm/yyyy; the
    // leap and common Februaries pin the month's last day at 29 and 28.
    QTest::newRow("current month, leap February") << "Current Month" << QDate(2024, 2, 10) << "M" << "02/01/2024" << "02/29/2024";
    QTest::newRow("current month, common February") << "Current Month" << QDate(2023, 2, 10) << "M" << "02/01/2023" << "02/28/2023";
    QTest::newRow("current month, April") << "Current Month" << QDate(2023, 4, 30) << "M" << "04/01/2023" << "04/30/2023";
    QTest::newRow("current month, day first") << "Current Month" << QDate(2024, 2, 10) << "D" << "01/02/2024" << "29/02/2024";
    QTest::newRow("previous month in January") << "Previous Month" << QDate(2024, 1, 15) << "M" << "12/01/2023" << "12/31/2023";
    QTest::newRow("previous month in March") << "Previous Month" << QDate(2024, 3, 15) << "M" << "02/01/2024" << "02/29/2024";
    QTest::newRow("current year, day first") << "Current Year" << QDate(2024, 6, 5) << "D" << "01/01/2024" << "31/12/2024";
    QTest::newRow("previous year") << "Previous Year" << QDate(2024, 6, 5) << "M" << "01/01/2023" << "12/31/2023";
    QTest::newRow("month to date, day first") << "Month to Date" << QDate(2024, 3, 5) << "D" << "01/03/2024" << "05/03/2024";
    QTest::newRow("month to date") << "Month to Date" << QDate(2024, 3, 5) << "M" << "03/01/2024" << "03/05/2024";
    QTest::newRow("year to date, day first") << "Year to Date" << QDate(2024, 3, 5) << "D" << "01/01/2024" << "05/03/2024";
    // The range reaches back to the same day a year earlier, both ends included: 5 March 2024
    // starts at 5 March 2023.
    QTest::newRow("last 12 months") << "Last 12 Months" << QDate(2024, 3, 5) << "D" << "05/03/2023" << "05/03/2024";
    // A year before 29 February 2024 has no such day, and the range starts on 28 February 2023.
    QTest::newRow("last 12 months on 29 February") << "Last 12 Months" << QDate(2024, 2, 29) << "M" << "02/28/2023" << "02/29/2024";
    // Each day-count range ends on the given day and starts that many days before it: 10 January
    // 2024 less 30 is 11 December 2023; 1 March 2024 less 60 (29 February days, then 31 January
    // days) is 1 January; 31 March less 90 (31 + 29 + 30) is 1 January.
    QTest::newRow("last 30 days over a year end") << "Last 30 Days" << QDate(2024, 1, 10) << "M" << "12/11/2023" << "01/10/2024";
    QTest::newRow("last 60 days, day first") << "Last 60 Days" << QDate(2024, 3, 1) << "D" << "01/01/2024" << "01/03/2024";
    QTest::newRow("last 90 days") << "Last 90 Days" << QDate(2024, 3, 31) << "M" << "01/01/2024" << "03/31/2024";
}

void TestReportDates::presets()
{
    QFETCH(QString, preset);
    QFETCH(QDate, today);
    QFETCH(QString, order);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const std::optional<ReportDateRange> r = ReportDatePreset(preset, today, order);
    QVERIFY(r);
    QCOMPARE(r->from, from);
    QCOMPARE(r->to, to);
    // Every preset gives dates the View command takes.
    QCOMPARE(CheckReportDates(r->from, r->to, order), ReportDateCheck::Ok);
}

void TestReportDates::customAndUnknownLeaveTheBoxes()
{
    // Neither the custom choice nor a name outside the list yields a range, which leaves the
    // wizard's boxes holding what they had.
    QVERIFY(!ReportDatePreset(QStringLiteral("Custom Dates"), QDate(2024, 3, 5), QStringLiteral("M")));
    QVERIFY(!ReportDatePreset(QStringLiteral("Last Week"), QDate(2024, 3, 5), QStringLiteral("M")));
    QCOMPARE(ReportDatePresets().size(), 11);
    QVERIFY(ReportDatePresets().contains(QString::fromLatin1(kInitialDatePreset)));
}

void TestReportDates::checks_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Compared word for word, including the two blanks after the first sentence of badFrom against
    // the one in badTo.
    const QString badFrom = "You have an invalid beginning date.  I will insert todays date which you can then change.";
    const QString badTo = "You have an invalid ending date. I will insert todays date which you can then change.";
    const QString after = "Your beginning date is AFTER your ending date.";
    // An accepted pair has an empty caption and text.
    QTest::newRow("one day") << "03/05/2024" << "03/05/2024" << "M" << int(ReportDateCheck::Ok) << "" << "";
    QTest::newRow("to a day before from") << "03/05/2024" << "03/04/2024" << "M" << int(ReportDateCheck::FromAfterTo) << "FROM Date" << after;
    // A blank box and a day the calendar lacks, such as 30 February, are both refused as invalid.
    QTest::newRow("blank from") << "  /  /    " << "03/04/2024" << "M" << int(ReportDateCheck::InvalidFrom) << "FROM Date" << badFrom;
    QTest::newRow("no such day") << "02/30/2024" << "03/04/2024" << "M" << int(ReportDateCheck::InvalidFrom) << "FROM Date" << badFrom;
    // 13/04/2024 is refused under "M", where 13 is the month, but the day-first rows take it as 13
    // April.
    QTest::newRow("bad to") << "03/01/2024" << "13/04/2024" << "M" << int(ReportDateCheck::InvalidTo) << "TO Date" << badTo;
    QTest::newRow("day first") << "13/04/2024" << "14/04/2024" << "D" << int(ReportDateCheck::Ok) << "" << "";
    QTest::newRow("day first reversed") << "14/04/2024" << "13/04/2024" << "D" << int(ReportDateCheck::FromAfterTo) << "FROM Date" << after;
}

void TestReportDates::checks()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, order);
    QFETCH(int, check);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    const ReportDateCheck c = CheckReportDates(from, to, order);
    QCOMPARE(int(c), check);
    QCOMPARE(ReportDateCheckMessage(c).caption, caption);
    QCOMPARE(ReportDateCheckMessage(c).text, text);
    // The format left behind follows the order of the last check: dd/mm/yyyy for "D", mm/dd/yyyy
    // for "M".
    QCOMPARE(qvn::shortDateFormat(), order == "D" ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("mm/dd/yyyy"));
}

void TestReportDates::list()
{
    const QList<ReportListItem> &items = ReportListItems();
    QCOMPARE(items.size(), 19);
    QCOMPARE(items.first().name, QStringLiteral("Accounts Receivable"));
    QVERIFY(!items.first().dated);
    int longest = 0;
    int hidden = 0;
    for (const ReportListItem &i : items) {
        // Name lengths are counted in UTF-16 units by QString::size.
        longest = std::max(longest, int(i.name.size()));
        hidden += i.dated ? 0 : 1;
    }
    // Every name fits SelectedReport whole.
    QCOMPARE(longest, 24);
    QCOMPARE(hidden, 6);
    QVERIFY(FindReportListItem(QStringLiteral("Invoice Key Code Inquiry")));
    QVERIFY(!FindReportListItem(QStringLiteral("invoice register")));
}

QTEST_GUILESS_MAIN(TestReportDates)
#include "tst_reportdates.moc"
