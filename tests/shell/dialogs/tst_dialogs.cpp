// The shared dialogs: the date selection dialog (start date, both date orders, month and year boxes, the
// double-click), the stopwatch (time texts, start and stop, the tick), the text viewer (save as rich text,
// font and colour, print as every print does: to a file where there is no printer), the status box, the shipping address dialog and the help stand-in. Modal showings are
// driven through the dialog script.

#include "platform/core/DateFormat.h"
#include "platform/files/Rtf.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/ColorBox.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/ServerWait.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FontDialog.h"
#include "support/TestFiles.h"
#include "support/Tools.h"
#include "support/WindowChecks.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qvn;
using namespace qvn::test;
using namespace qvn::ui;

// QtTest runs the private slots in the order they are declared, so the two server-wait tests run
// first even though they are defined last; init and cleanup are not tests but bracket every test
// function and every data row.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Resets the globals the dialogs read, so each test starts month first, in select mode, with
    // the default frame colours. Tests such as setCalendarDate and showingFillsTheDialog change
    // these globals and rely on this reset for the tests after them.
    void init();
    void serverWaitAsksUntilAnswered();
    void serverWaitCancelLeavesTheQuestion();
    // Fails any test that leaves a top-level window open, so every test that shows a form must
    // close or hide it before it ends.
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }

    void calendarDateText_data();
    void calendarDateText();
    void setCalendarDate_data();
    void setCalendarDate();
    void longerMonthAfterShorterOne();
    void monthChangeGoesToDayOne();
    void yearBox();
    void showingFillsTheDialog_data();
    void showingFillsTheDialog();
    void doubleClickClosesOnlyInSelectMode();
    void enterInTheCalendarIsOk_data();
    void enterInTheCalendarIsOk();

    void stopwatchElapsed_data();
    void stopwatchElapsed();
    void stopwatchHours_data();
    void stopwatchHours();
    void stopwatchStartTickStop();

    void viewerSavesRichText();
    void viewerFontAndColour();
    void viewerOverwritesWithoutAsking();
    void viewerPrintsToAFile_data();
    void viewerPrintsToAFile();
    void defaultExtension_data();
    void defaultExtension();

    void statusBox();
    void shippingAddress();
    void helpNamesTheTopic();

private:
    // The calendar widget's selected date, which SetCalendarDate, the month box and the year box
    // all move, and which every calendar check reads.
    QDate calendarDate(const TCalForm &f) const { return f.Calendar1->selectedDate(); }
};

void TestDialogs::init()
{
    DateOrder = QStringLiteral("M");
    setShortDateFormat(ShortDatePattern::MonthFirst);
    CalSelectMode = true;
    // The neutral header colour and a zero border colour, which showingFillsTheDialog and
    // shippingAddress override before they build their forms.
    HeaderColor = kColorBtnFace;
    BorderColor = 0;
}

// Each row pairs a date and a DateOrder with the short and long texts expected; an empty long text
// skips the long check, as for year 987, which only shows that the short form pads the year to
// four digits.
void TestDialogs::calendarDateText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("longText");
    QTest::newRow("month first") << QDate(2024, 3, 7) << "M" << "03/07/2024" << "Thursday, March 7, 2024";
    QTest::newRow("day first") << QDate(2024, 3, 7) << "D" << "07/03/2024" << "Thursday, 7 March, 2024";
    // An order that is neither "M" nor "D" falls back to month first.
    QTest::newRow("other order is month first") << QDate(2024, 12, 31) << "" << "12/31/2024"
                                                 << "Tuesday, December 31, 2024";
    QTest::newRow("two-digit parts") << QDate(2025, 10, 10) << "D" << "10/10/2025" << "Friday, 10 October, 2025";
    QTest::newRow("four-digit year") << QDate(987, 1, 2) << "M" << "01/02/0987" << "";
}

void TestDialogs::calendarDateText()
{
    QFETCH(QDate, date);
    QFETCH(QString, order);
    QFETCH(QString, text);
    QFETCH(QString, longText);
    QCOMPARE(CalendarDateText(date, order), text);
    if (!longText.isEmpty())
        QCOMPARE(CalendarLongDateText(date, order), longText);
}

// An invalid expected date means the text is rejected and the calendar moves to today. The
// rejected texts cover a month of 13, 30 February, a 9-character text whose month lacks its
// leading zero, and letters; the accepted ones show the order decides which field is the day, and
// that surrounding blanks are trimmed.
void TestDialogs::setCalendarDate_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: today
    QTest::newRow("empty") << "M" << "" << QDate();
    QTest::newRow("blanks") << "D" << "   " << QDate();
    QTest::newRow("invalid month first") << "M" << "13/01/2024" << QDate();
    QTest::newRow("no such day") << "M" << "02/30/2024" << QDate();
    QTest::newRow("9 characters") << "M" << "1/31/2024" << QDate();
    QTest::newRow("letters") << "D" << "ab/cd/efgh" << QDate();
    QTest::newRow("valid month first") << "M" << "01/31/2024" << QDate(2024, 1, 31);
    QTest::newRow("valid day first") << "D" << "31/01/2024" << QDate(2024, 1, 31);
    QTest::newRow("day first read under D") << "D" << "02/03/2024" << QDate(2024, 3, 2);
    QTest::newRow("trimmed") << "M" << "  02/29/2024 " << QDate(2024, 2, 29);
}

void TestDialogs::setCalendarDate()
{
    QFETCH(QString, order);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    DateOrder = order;
    // Starts from a pattern neither order produces, so the check that follows shows
    // SetCalendarDate sets the short date pattern from DateOrder: "D" gives day first, anything
    // else month first.
    setShortDateFormat(ShortDatePattern::YearFirst); // whatever another window left switched on
    TCalForm f;
    // A seed date far from today, so that a rejected text visibly moves the calendar to today
    // rather than leaving it where it was.
    f.Calendar1->setSelectedDate(QDate(2001, 6, 15));
    const QString used = f.SetCalendarDate(text);
    QCOMPARE(shortDatePattern(), order == "D" ? ShortDatePattern::DayFirst : ShortDatePattern::MonthFirst);
    const QDate want = expected.isValid() ? expected : QDate::currentDate();
    QCOMPARE(calendarDate(f), want);
    QCOMPARE(f.CBMonth->currentText(), englishMonthName(want.month()));
    // The returned text is the trimmed input when it was read as a date; otherwise it is today
    // formatted with the pattern SetCalendarDate just set.
    QCOMPARE(used, expected.isValid() ? text.trimmed() : formatShortDate(QDate::currentDate()));
}

// Moving from 30 April to 31 January must reach the 31st; a day clamped by the earlier, shorter
// month would give 30 January.
void TestDialogs::longerMonthAfterShorterOne()
{
    TCalForm f;
    f.SetCalendarDate(QStringLiteral("04/30/2024"));
    QCOMPARE(calendarDate(f), QDate(2024, 4, 30));
    f.SetCalendarDate(QStringLiteral("01/31/2025"));
    QCOMPARE(calendarDate(f), QDate(2025, 1, 31));
    // Index 0 of the month box is January.
    QCOMPARE(f.CBMonth->currentIndex(), 0);
}

// Picking a month from the box moves to day one of that month in the same year: 31 January becomes
// 1 February, not the 29th. Setting the index does not emit activated, so the next line emits it
// as a user's pick would.
void TestDialogs::monthChangeGoesToDayOne()
{
    TCalForm f;
    f.SetCalendarDate(QStringLiteral("01/31/2024"));
    f.CBMonth->setCurrentIndex(1);
    emit f.CBMonth->activated(1);
    QCOMPARE(calendarDate(f), QDate(2024, 2, 1));
    QCOMPARE(f.NDate->text(), QStringLiteral("02/01/2024"));
}

void TestDialogs::yearBox()
{
    TCalForm f;
    f.SetCalendarDate(QStringLiteral("02/29/2024"));
    f.show();
    // The year list runs from three years before to three years after the shown year: 2024 gives
    // 2021 to 2027, seven entries, and index 2 is 2023.
    QCOMPARE(f.CBYear->count(), 7);
    QCOMPARE(f.CBYear->itemText(0), QStringLiteral("2021"));
    QCOMPARE(f.CBYear->itemText(6), QStringLiteral("2027"));
    QCOMPARE(f.CBYear->currentText(), QStringLiteral("2024"));

    // Chosen from the list: 29 February has no place in 2023 and becomes the 28th.
    f.CBYear->setCurrentIndex(2);
    emit f.CBYear->activated(2);
    QCOMPARE(calendarDate(f), QDate(2023, 2, 28));
    QCOMPARE(f.NDate->text(), QStringLiteral("02/28/2023"));

    // Typed: every key counts; the finished number is the year, month and day stay.
    f.SetCalendarDate(QStringLiteral("07/04/2024"));
    f.CBYear->lineEdit()->selectAll();
    // The year text is replaced by typing, so the year change must come from the box's edit and
    // not from activated; the month and day of 4 July survive the move to 2031.
    QTest::keyClicks(f.CBYear->lineEdit(), QStringLiteral("2031"));
    QCOMPARE(calendarDate(f), QDate(2031, 7, 4));

    // Not a number: the box shows the calendar's year again and nothing moves.
    f.CBYear->lineEdit()->selectAll();
    // After a non-digit key, the box shows the calendar's year again.
    QTest::keyClicks(f.CBYear->lineEdit(), QStringLiteral("x"));
    QCOMPARE(f.CBYear->currentText(), QStringLiteral("2031"));
    QCOMPARE(calendarDate(f), QDate(2031, 7, 4));

    // Emptied: nothing happens.
    f.CBYear->lineEdit()->selectAll();
    QTest::keyClick(f.CBYear->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(f.CBYear->currentText(), QString());
    QCOMPARE(calendarDate(f), QDate(2031, 7, 4));

    // At most four characters.
    QTest::keyClicks(f.CBYear->lineEdit(), QStringLiteral("123456"));
    QCOMPARE(f.CBYear->currentText(), QStringLiteral("1234"));
    QCOMPARE(calendarDate(f), QDate(1234, 7, 4));
    f.hide();
}

// The date box shows the input as given, and the long day text follows the same order, with the
// weekday worked out for the date.
void TestDialogs::showingFillsTheDialog_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("ndate");
    QTest::addColumn<QString>("strday");
    QTest::newRow("M") << "M" << "11/05/2023" << "11/05/2023" << "Sunday, November 5, 2023";
    QTest::newRow("D") << "D" << "05/11/2023" << "05/11/2023" << "Sunday, 5 November, 2023";
}

void TestDialogs::showingFillsTheDialog()
{
    QFETCH(QString, order);
    QFETCH(QString, input);
    QFETCH(QString, ndate);
    QFETCH(QString, strday);
    DateOrder = order;
    // Set before the form is built and then compared inside the showing with the frame shape's
    // brush and pen, so the form takes its colours from these globals.
    HeaderColor = 0x0032C8u; // RGB (200, 50, 0)
    BorderColor = 0x000A28u;
    TCalForm f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Date Selection"));
    f.SetCalendarDate(input);
    // Set after construction but before ShowModal, and expected as the dialog's position during
    // the showing, so the position is applied when the dialog is shown.
    CalLeft = 40;
    CalTop = 30;
    QString dateBox = QStringLiteral("unchanged");
    DialogScript script;
    script.onModal<TCalForm>([&](TCalForm *d) {
        const bool ok = d->NDate->text() == ndate && d->StrDay->text() == strday && d->pos() == QPoint(40, 30) &&
                        d->CalShape->brushColor() == HeaderColor && d->CalShape->penColor() == BorderColor &&
                        d->CalShape->geometry() == d->Panel1->rect();
        // Clicking OK sets the form's own result, which FormResult passes on. A failed check
        // returns mrAbort instead, so ShowModal does not give mrOk and dateBox keeps "unchanged",
        // which fails the comparison below.
        d->OkBtn->click();
        return ok ? DialogScript::FormResult : int(mrAbort);
    });
    if (ShowModal(&f) == mrOk)
        dateBox = f.NDate->text();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(dateBox, ndate);

    // Cancel leaves the caller's box alone.
    script.onModal<TCalForm>([](TCalForm *d) {
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&f), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::doubleClickClosesOnlyInSelectMode()
{
    TCalForm f;
    f.SetCalendarDate(QStringLiteral("03/10/2024"));
    DialogScript script;
    script.onModal<TCalForm>([](TCalForm *d) {
        d->Calendar1->setSelectedDate(QDate(2024, 3, 12));
        // setSelectedDate alone does not emit activated, so the double-click is simulated by
        // emitting it; in select mode that ends the dialog with mrOk and the date box takes the
        // new date.
        emit d->Calendar1->activated(QDate(2024, 3, 12));
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&f), int(mrOk));
    QCOMPARE(f.NDate->text(), QStringLiteral("03/12/2024"));

    CalSelectMode = false; // View Calendar: looking only
    script.onModal<TCalForm>([](TCalForm *d) {
        emit d->Calendar1->activated(QDate(2024, 3, 12));
        // In View Calendar mode the same signal neither hides the dialog nor sets a result, so
        // Cancel is clicked to end the showing.
        const bool open = d->isVisible() && d->result() == mrNone;
        d->CancelBtn->click();
        return open ? DialogScript::FormResult : int(mrAbort);
    });
    QCOMPARE(ShowModal(&f), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::enterInTheCalendarIsOk_data()
{
    QTest::addColumn<bool>("selectMode");
    QTest::newRow("choosing a date") << true;
    QTest::newRow("View Calendar") << false;
}

void TestDialogs::enterInTheCalendarIsOk()
{
    QFETCH(bool, selectMode);
    CalSelectMode = selectMode;
    TCalForm f;
    f.SetCalendarDate(QStringLiteral("03/10/2024"));
    DialogScript script;
    script.onModal<TCalForm>([](TCalForm *d) {
        d->Calendar1->setSelectedDate(QDate(2024, 3, 14));
        // The key goes to the calendar's focus proxy, its inner view, where the key events are
        // handled. The result is read inside the callback because the Cancel click used on failure
        // would otherwise be the only result seen. Unlike the emitted activated signal, Return
        // gives mrOk in both modes.
        QTest::keyClick(d->Calendar1->focusProxy(), Qt::Key_Return);
        if (d->result() != mrOk) {
            d->CancelBtn->click();
            return int(mrAbort);
        }
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&f), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(f.NDate->text(), QStringLiteral("03/14/2024"));
}

// ---------------------------------------------------------------------------------------------------------------

void TestDialogs::stopwatchElapsed_data()
{
    // The elapsed time is now minus start, taken modulo one day, in whole seconds. From 23:59:30
    // to 00:00:30 is 60 s; 999 ms counts as none; from 10:00:00 to 09:59:59 is 86399 s, shown as
    // 23:59:59; an unreadable start counts from midnight.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("elapsed");
    QTest::newRow("over midnight") << "23:59:30" << QTime(0, 0, 30) << "00:01:00";
    QTest::newRow("none yet") << "10:00:00" << QTime(10, 0, 0, 999) << "00:00:00";
    QTest::newRow("hours") << "08:15:10" << QTime(17, 45, 9) << "09:29:59";
    QTest::newRow("just under a day") << "10:00:00" << QTime(9, 59, 59) << "23:59:59";
    QTest::newRow("unreadable start") << "--:--" << QTime(0, 2, 3) << "00:02:03";
}

void TestDialogs::stopwatchElapsed()
{
    QFETCH(QString, start);
    QFETCH(QTime, now);
    QFETCH(QString, elapsed);
    QCOMPARE(StopwatchElapsedText(start, now), elapsed);
}

// Elapsed seconds over 3600, to three decimals, with halves rounded up: 60 s is 0.01667, shown as
// 00.017; 1 s is 0.00028, shown as 00.000; 2 s is 0.00056, shown as 00.001; 9 s is exactly 0.0025,
// shown as 00.003; 86399 s is 23.99972, shown as 24.000.
void TestDialogs::stopwatchHours_data()
{
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("hours");
    QTest::newRow("zero") << "00:00:00" << "00.000";
    QTest::newRow("one minute") << "00:01:00" << "00.017";
    QTest::newRow("one second rounds down") << "00:00:01" << "00.000";
    QTest::newRow("two seconds round up") << "00:00:02" << "00.001";
    QTest::newRow("exact half goes up") << "00:00:09" << "00.003";
    QTest::newRow("hour and a half") << "01:30:00" << "01.500";
    QTest::newRow("ten hours") << "10:00:00" << "10.000";
    QTest::newRow("longest") << "23:59:59" << "24.000";
}

void TestDialogs::stopwatchHours()
{
    QFETCH(QString, elapsed);
    QFETCH(QString, hours);
    QCOMPARE(StopwatchHoursText(elapsed), hours);
}

void TestDialogs::stopwatchStartTickStop()
{
    TTimerForm f;
    QCOMPARE(f.windowTitle(), QStringLiteral("QV Timer"));
    QCOMPARE(f.StartTime->text(), QStringLiteral("00:00:00"));
    QCOMPARE(f.ElapsedTime->text(), QStringLiteral("00:00:00"));
    QCOMPARE(f.ToHours->text(), QStringLiteral("00.000"));
    QCOMPARE(f.Timer1->interval(), 1000);
    QVERIFY(!f.isRunning());

    QTime now(23, 59, 30);
    // An injected clock, so that starting and each tick read a fixed time instead of the wall
    // clock.
    f.setClock([&] { return now; });
    // Records each announcement of the label text, so both the start and the stop can be checked
    // in order with takeFirst.
    QSignalSpy label(&f, &TTimerForm::timerLabelChanged);

    DialogScript script;
    Show(&f);
    // Show records the form in the script as shown non-modally, unlike the ShowModal calls
    // elsewhere.
    QCOMPARE(script.forms().size(), 1);
    QVERIFY(!script.forms().at(0).modal);

    f.TimeBtn->click();
    QVERIFY(f.isRunning());
    QCOMPARE(f.windowTitle(), QStringLiteral("QV Timer (running)"));
    QCOMPARE(f.TimeBtn->text(), QStringLiteral("&Stop"));
    QCOMPARE(f.TimeBtn->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(f.StartTime->text(), QStringLiteral("23:59:30"));
    QCOMPARE(label.takeFirst().at(0).toString(), QStringLiteral("Timer running"));

    now = QTime(0, 0, 30);
    // Runs the one-second tick handler directly instead of waiting for the timer; it gives the
    // over-midnight reading from the elapsed-time rows.
    f.Timer1Timer();
    QCOMPARE(f.ElapsedTime->text(), QStringLiteral("00:01:00"));
    QCOMPARE(f.ToHours->text(), QStringLiteral("00.017"));

    // Closing only hides it; it keeps running.
    f.CloseBtn->click();
    QVERIFY(!f.isVisible());
    QVERIFY(f.isRunning());

    f.TimeBtn->click();
    QVERIFY(!f.isRunning());
    QCOMPARE(f.windowTitle(), QStringLiteral("QV Timer"));
    QCOMPARE(f.TimeBtn->text(), QStringLiteral("&Start"));
    QCOMPARE(f.TimeBtn->palette().color(QPalette::ButtonText), QColor(Qt::black));
    QCOMPARE(label.takeFirst().at(0).toString(), QStringLiteral("Timer Off"));
    // The last readings stay.
    QCOMPARE(f.StartTime->text(), QStringLiteral("23:59:30"));
    QCOMPARE(f.ElapsedTime->text(), QStringLiteral("00:01:00"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

// ---------------------------------------------------------------------------------------------------------------

void TestDialogs::viewerSavesRichText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("custlist"));
    // A file already at the target, so the save is seen to replace it.
    writeAll(target + QStringLiteral(".RTF"), "old contents");
    TListWindow w;
    QCOMPARE(w.LView->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w.LView->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(w.findChild<QToolButton *>(QStringLiteral("SaveBtn"))->toolTip(), QStringLiteral("Save to File"));
    w.LView->setPlainText(QStringLiteral("Customer List by Name\n{Smith} & Sons \u00e9"));
    ListFileName = QStringLiteral("Customer");

    QString proposed;
    DialogScript script;
    script.onModal<QFileDialog>([&](QFileDialog *d) {
        // The name the dialog proposes, made from ListFileName and the RTF suffix. Another title
        // or suffix cancels the dialog, so the checks after it fail.
        proposed = d->selectedFiles().value(0);
        if (d->windowTitle() != QStringLiteral("Save As") || d->defaultSuffix() != QStringLiteral("RTF"))
            return int(mrCancel);
        // The name is chosen without an extension, so the dialog's default suffix adds ".RTF".
        d->selectFile(target); // typed without an extension
        return int(mrOk);
    });
    w.SaveBtnClick();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Customer.RTF"));

    QFile saved(target + QStringLiteral(".RTF"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    qvn::RtfCharFormat f;
    f.fontName = QStringLiteral("Courier New");
    f.pointSize = 10;
    f.color = Qt::black;
    // Braces, an ampersand and a non-ASCII letter in the text make the byte comparison cover RTF
    // escaping. It is expected to equal the plain-text conversion in the viewer's default font,
    // 10-point Courier New in black.
    QCOMPARE(rtf, qvn::RtfFromPlainText(QStringLiteral("Customer List by Name\n{Smith} & Sons \u00e9"), f));

    // Cancelled: nothing is written.
    QVERIFY(saved.remove());
    script.onModal<QFileDialog>([](QFileDialog *) { return int(mrCancel); });
    w.SaveBtnClick();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(!QFile::exists(target + QStringLiteral(".RTF")));
}

void TestDialogs::viewerFontAndColour()
{
    TListWindow w;
    w.LView->setPlainText(QStringLiteral("abc"));
    DialogScript script;
    script.onModal<TFontDialog>([](TFontDialog *d) {
        // The font dialog must open on the viewer's current font, size and colour 0; any other
        // start cancels, and the font checks after it fail.
        if (d->FontName->currentText() != QStringLiteral("Courier New") || d->FontSize->value() != 10 ||
            d->chosenColor() != 0)
            return int(mrCancel);
        d->FontName->setCurrentText(QStringLiteral("Liberation Mono"));
        d->FontSize->setValue(12);
        d->BoldCB->setChecked(true);
        // The value puts red in the low byte, so the viewer's colour comes out as QColor(255, 0,
        // 0).
        d->FontColor->setSelected(0x0000FFu); // red
        return int(mrOk);
    });
    w.FontBtnClick();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(w.LView->font().family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(w.LView->font().pointSize(), 12);
    QVERIFY(w.LView->font().bold());
    QCOMPARE(w.textColor(), QColor(255, 0, 0));
    // The saved text follows the viewer's font and colour.
    const QByteArray rtf = qvn::RtfFromDocument(*w.LView->document(), w.textColor());
    QVERIFY(rtf.contains("Liberation Mono;"));
    QVERIFY(rtf.contains("\\red255\\green0\\blue0;"));
    // RTF gives sizes in half-points, so 12 points is \fs24, and \cf1 is the first colour-table
    // entry, the red defined above.
    QVERIFY(rtf.contains("\\fs24\\cf1\\b abc"));

    // Cancelled: nothing changes.
    script.onModal<TFontDialog>([](TFontDialog *d) {
        d->FontSize->setValue(30);
        return int(mrCancel);
    });
    w.FontBtnClick();
    QCOMPARE(w.LView->font().pointSize(), 12);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::viewerOverwritesWithoutAsking()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Vendor.RTF"));
    writeAll(target, "old contents");
    TListWindow w;
    w.LView->setPlainText(QStringLiteral("Vendor List"));
    ListFileName = QStringLiteral("Vendor");

    bool asked = false;
    DialogScript script;
    script.onModal<QFileDialog>([&](QFileDialog *d) {
        d->setDirectory(dir.path());
        d->selectFile(QStringLiteral("Vendor.RTF"));
        // A question about replacing the file would be a modal box of its own: note it and say no.
        QTimer::singleShot(0, d, [&asked, d] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != d) {
                asked = true;
                modal->close();
            }
        });
        // The call goes through QDialog, so the virtual accept dispatches to the file dialog's
        // override, the step where a replace question would come up.
        static_cast<QDialog *>(d)->accept(); // the file dialog's own accept, as its Save button runs it
        return DialogScript::FormResult;
    });
    w.SaveBtnClick();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(!asked);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The old contents were replaced by a fresh RTF document.
    QVERIFY(saved.readAll().startsWith("{\\rtf1"));
}

void TestDialogs::viewerPrintsToAFile_data()
{
    // Rows cover a file asked for in the set-up dialog, a file chosen before, an existing file
    // kept so the print goes to a numbered name beside it, a cancelled choice, and a folder that
    // is not there. An empty printedTo means nothing may be written.
    QTest::addColumn<bool>("fileChosen"); // before; else the print asks for one in the set-up dialog
    QTest::addColumn<bool>("fileThere");  // "list.pdf" there already: the user keeps it
    QTest::addColumn<bool>("cancelled");  // the file choice
    QTest::addColumn<QString>("chosenName");
    QTest::addColumn<QString>("printedTo");
    QTest::addColumn<QStringList>("messages"); // %1: the chosen file
    const QStringList none;
    QTest::newRow("no file chosen: asked for") << false << false << false << "list.pdf" << "list.pdf" << none;
    QTest::newRow("file chosen before") << true << false << false << "list.pdf" << "list.pdf" << none;
    QTest::newRow("file there: kept, printed beside it") << true << true << false << "list.pdf" << "list (2).pdf" << QStringList{"The file \"%1\" exists already. Replace it?\n\nNo prints to \"%2\" instead."};
    QTest::newRow("file choice cancelled: nothing, nothing said") << false << false << true << "list.pdf" << "" << none;
    // The chosen file cannot be opened because its folder does not exist, so the print fails and
    // the message names the chosen file.
    QTest::newRow("folder not there: told") << true << false << false << "gone/list.pdf" << "" << QStringList{"The document could not be written to the file \"%1\"."};
}

// A machine without a printer: the viewer's Print goes to a file as every other print does, asking for it where none
// is chosen and before a file there is replaced, and the viewer's status names the file it went to.
void TestDialogs::viewerPrintsToAFile()
{
    QFETCH(bool, fileChosen);
    QFETCH(bool, fileThere);
    QFETCH(bool, cancelled);
    QFETCH(QString, chosenName);
    QFETCH(QString, printedTo);
    QFETCH(QStringList, messages);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(chosenName);
    if (fileThere)
        writeAll(chosen, "old contents");
    CreateSharedPrinter(nullptr);
    // Destroys the shared printer however the test ends, including the early return and a failed
    // check that leaves the function.
    const auto gone = qScopeGuard([] { DestroySharedPrinter(); });
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(fileChosen ? chosen : QString());
    TListWindow w;
    w.setWindowTitle(QStringLiteral("Customer List by Name"));
    w.LView->setPlainText(QStringLiteral("Customer List for Test Co\nAcme Ltd     Number: C100A"));

    DialogScript script;
    // Answers any message box with OK, so a failure message does not block the test.
    script.autoOk();
    if (!fileChosen)
        script.onModal<QPrintDialog>([&](QPrintDialog *d) {
            if (cancelled)
                return int(mrCancel);
            // The file name comes from the print dialog's own "filename" edit and its accept, as
            // when a user types it.
            d->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(chosen);
            d->accept();
            return DialogScript::FormResult;
        });
    if (fileThere)
        script.answer(mrNo);
    if (printedTo.isEmpty() && !cancelled)
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    // An earlier status text, so that a print that went nowhere is shown to clear it, rather than
    // leave it standing.
    w.StatusBar1->showMessage(QStringLiteral("Customer List by Name sent to an earlier file."));
    w.PrintBtnClick();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Fills in the placeholders in the expected texts: the chosen file and the file printed to.
    for (QString &m : messages)
        m.replace(QStringLiteral("%1"), chosen).replace(QStringLiteral("%2"), dir.filePath(printedTo));
    QCOMPARE(script.messageTexts(), messages);
    // The window's status names the file printed to; a print that went nowhere says nothing there.
    QCOMPARE(w.StatusBar1->currentMessage(),
             printedTo.isEmpty()
                 ? QString()
                 : QStringLiteral("Customer List by Name sent to the file \"%1\".").arg(dir.filePath(printedTo)));
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // The kept file is left out of the listing, so only files this print created are compared.
    if (fileThere)
        files.removeOne(QStringLiteral("list.pdf"));
    QCOMPARE(files, printedTo.isEmpty() ? QStringList() : QStringList{printedTo});
    if (printedTo.isEmpty())
        return;
    const QString text = toolOutput(QStringLiteral("pdftotext"), {dir.filePath(printedTo), QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Customer List for Test Co")) && text.contains(QStringLiteral("C100A")),
             qPrintable(text));
    if (fileThere)
        QCOMPARE(readAll(chosen), QByteArray("old contents"));
}

void TestDialogs::defaultExtension_data()
{
    // The default extension is added only when the file name has none; a dot in a folder name does
    // not count as one, and an empty path stays empty.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "/tmp/x/Customer" << "/tmp/x/Customer.RTF";
    QTest::newRow("kept") << "/tmp/x/list.rtf" << "/tmp/x/list.rtf";
    QTest::newRow("other kept") << "/tmp/x/list.txt" << "/tmp/x/list.txt";
    QTest::newRow("dot in folder") << "/tmp/x.y/list" << "/tmp/x.y/list.RTF";
    QTest::newRow("empty") << "" << "";
}

void TestDialogs::defaultExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(WithDefaultExtension(path, QStringLiteral("RTF")), expected);
}

// ---------------------------------------------------------------------------------------------------------------

void TestDialogs::statusBox()
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    TMyMsgBx box(&owner);
    // The status box has neither a close button nor a system menu, so the user cannot close it.
    QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(box.Lbl1->alignment(), Qt::AlignCenter);
    // Closing a box that is not shown must do nothing and must not fail.
    box.close(); // not showing: nothing happens
    box.setWindowTitle(QStringLiteral("Customer List"));
    box.Lbl1->setText(QStringLiteral("Preparing list..."));
    DialogScript script;
    Show(&box);
    QVERIFY(box.isVisible());
    QCOMPARE(script.forms().at(0).windowTitle, QStringLiteral("Customer List"));
    QVERIFY(!script.forms().at(0).modal);
    // Centred on its owner (within the rounding of the window frame).
    QVERIFY((box.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 4);
    box.close();
    QVERIFY(!box.isVisible());
}

void TestDialogs::shippingAddress()
{
    // Set before the window is built and compared with the shape's colours inside the showing, as
    // in the calendar test.
    HeaderColor = 0x00FF00u;
    BorderColor = 0x001100u;
    TShipWin w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Shipping Address"));
    w.Ship1->setText(QStringLiteral("1 Main St"));
    DialogScript script;
    script.onModal<TShipWin>([](TShipWin *d) {
        // Forty-five characters typed into the second line, of which the box keeps forty, as the
        // check after the showing shows.
        QTest::keyClicks(d->Ship2, QString(45, QLatin1Char('x')));
        const bool colours = d->ShipShape->brushColor() == 0x00FF00u && d->ShipShape->penColor() == 0x001100u;
        d->OkBtn->click();
        return colours ? DialogScript::FormResult : int(mrAbort);
    });
    QCOMPARE(ShowModal(&w), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // A buffer: the boxes keep what they hold between showings.
    QCOMPARE(w.Ship1->text(), QStringLiteral("1 Main St"));
    QCOMPARE(w.Ship2->text(), QString(40, QLatin1Char('x')));
}

void TestDialogs::helpNamesTheTopic()
{
    TCalForm cal;
    TTimerForm timer;
    DialogScript script;
    // Closes each help message with OK, so both texts are collected without blocking.
    script.autoOk();
    cal.HelpBtn->click();
    timer.HelpBtn->click();
    QCOMPARE(script.messageTexts(),
             (QStringList{QStringLiteral("Help is not installed on this computer. Topic: Date Selection Calendar"),
                          QStringLiteral("Help is not installed on this computer. Topic: Using the Timer")}));
}


void TestDialogs::serverWaitAsksUntilAnswered()
{
    int asked = 0;
    // The question counts its calls and is answered on the third, so each tick must ask exactly
    // once.
    TServerWait wait([&] { return ++asked == 3; });
    qvn::ui::DialogScript script;
    QString shown;
    script.onModal<TServerWait>([&](TServerWait *w) {
        // Each tick asks once; the third answer closes the window as answered.
        w->Timer1Timer();
        w->Timer1Timer();
        shown = w->Label1->text();
        w->Timer1Timer();
        return qvn::ui::DialogScript::FormResult;
    });
    QCOMPARE(qvn::ui::ShowModal(&wait), int(qvn::ui::mrOk));
    QCOMPARE(asked, 3);
    QCOMPARE(shown, ServerWaitText(0));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::serverWaitCancelLeavesTheQuestion()
{
    int asked = 0;
    TServerWait wait([&] {
        ++asked;
        return false;
    });
    qvn::ui::DialogScript script;
    // One tick asks once; Cancel must end the showing with mrCancel, without asking again, and
    // must stop the timer, as the checks after it show.
    script.onModal<TServerWait>([](TServerWait *w) {
        w->Timer1Timer();
        w->CancelBtn->click();
        return qvn::ui::DialogScript::FormResult;
    });
    QCOMPARE(qvn::ui::ShowModal(&wait), int(qvn::ui::mrCancel));
    QCOMPARE(asked, 1);
    QVERIFY(!wait.Timer1->isActive());
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
