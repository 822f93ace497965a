/*
 * The date-selection calendar form and the free functions that turn its dates into texts and back.
 * The free SetCalendarDate makes the shared form on first use and sets its date from a short date
 * text, falling back to today. The calendar, month box and year box keep each other in step: each
 * change goes through setCalendarDate, then ShowCalendarDate refreshes the two date labels.
 * DateOrder "D" chooses day-first texts, anything else month-first.
 */
#include "shell/dialogs/CalForm.h"

#include "platform/core/DateFormat.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/settings/FontColors.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Screen position showEvent moves the form to on every showing.
int CalTop = 0;
int CalLeft = 0;
// When true, a double-click on a day closes the form with OK; otherwise it only updates the
// labels.
bool CalSelectMode = true;
qvn::ui::FormInstance<TCalForm> CalForm;

// Zero-padded numeric text: day 5 and month 3 give 05/03 with order "D" and 03/05 otherwise, and
// the year is padded to four digits (987 reads 0987); an invalid date gives an empty text.
QString CalendarDateText(const QDate &date, const QString &dateOrder)
{
    if (!date.isValid())
        return QString();
    // Any spaces PadLeft leaves to reach two characters become zeros, so 7 reads 07.
    const QString day = PadLeft(QString::number(date.day()), 2).replace(QLatin1Char(' '), QLatin1Char('0'));
    const QString month = PadLeft(QString::number(date.month()), 2).replace(QLatin1Char(' '), QLatin1Char('0'));
    const QString year = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    if (dateOrder == QLatin1String("D"))
        return day + QLatin1Char('/') + month + QLatin1Char('/') + year;
    return month + QLatin1Char('/') + day + QLatin1Char('/') + year;
}

QString CalendarLongDateText(const QDate &date, const QString &dateOrder)
{
    return dateOrder == QLatin1String("D") ? qvn::formatLongDateDayFirst(date) : qvn::formatLongDateMonthFirst(date);
}

// A text is kept only when it is a valid date at least ten characters long, the length of
// 05/03/0987; anything shorter or invalid becomes today's short date.
QString CalendarStartText(const QString &dateText, const QDate &today)
{
    // IsValidDate switches the short date format by DateOrder.
    const QString text = dateText.trimmed();
    if (!IsValidDate(text) || text.size() < 10)
        return qvn::formatShortDate(today);
    return text;
}

// Keeps the month and clamps the day to that month's length in the target year, so 29 February
// moved to a non-leap year becomes the 28th.
QDate CalendarDateInYear(const QDate &date, int year)
{
    const int day = qMin(date.day(), DaysInMonth(year, date.month()));
    return QDate(year, date.month(), day);
}

// ---------------------------------------------------------------------------------------------------------------

TCalForm::TCalForm(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("CalForm"));
    setWindowTitle(QStringLiteral("Date Selection"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    CalShape = new FrameShape(Panel1);
    CalShape->setObjectName(QStringLiteral("CalShape"));
    StrDay = new QLabel(Panel1);
    StrDay->setObjectName(QStringLiteral("StrDay"));
    NDate = new QLabel(Panel1);
    NDate->setObjectName(QStringLiteral("NDate"));
    QFont bold = NDate->font();
    bold.setBold(true);
    NDate->setFont(bold);

    CBMonth = new QComboBox(Panel1);
    CBMonth->setObjectName(QStringLiteral("CBMonth"));
    // Months fill indexes 0 to 11, so the index is the month minus one throughout the form.
    for (int m = 1; m <= 12; ++m)
        CBMonth->addItem(qvn::englishMonthName(m));
    CBYear = new QComboBox(Panel1);
    CBYear->setObjectName(QStringLiteral("CBYear"));
    // Editable so a year can be typed; NoInsert keeps typed years out of the list, and four
    // characters hold at most 9999.
    CBYear->setEditable(true);
    CBYear->setInsertPolicy(QComboBox::NoInsert);
    CBYear->lineEdit()->setMaxLength(4);

    auto *monthLbl = new QLabel(QStringLiteral("Month:"), Panel1);
    monthLbl->setBuddy(CBMonth);
    auto *yearLbl = new QLabel(QStringLiteral("Year:"), Panel1);
    yearLbl->setBuddy(CBYear);
    auto *head = new QGridLayout(Panel1);
    head->addWidget(StrDay, 0, 0, 1, 4);
    head->addWidget(NDate, 1, 0, 1, 4);
    head->addWidget(monthLbl, 2, 0);
    head->addWidget(CBMonth, 2, 1);
    head->addWidget(yearLbl, 2, 2);
    head->addWidget(CBYear, 2, 3);
    CalShape->coverParent();

    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    // A fixed English locale with Sunday first keeps the grid's day names and columns the same
    // whatever the system's locale.
    Calendar1->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    Calendar1->setNavigationBarVisible(false);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setGridVisible(true);
    Calendar1->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));

    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addWidget(Calendar1, 1);
    main->addLayout(buttons);

    // The calendar would take Enter as a double-click on the day; here Enter is the default button's, as in
    // every other dialog, also while the calendar is only being viewed.
    if (QWidget *view = Calendar1->focusProxy())
        view->installEventFilter(this);

    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] { Calendar1Change(); });
    // With Enter caught by the filter above, activated comes from a double-click on a day.
    connect(Calendar1, &QCalendarWidget::activated, this, [this] { Calendar1DblClick(); });
    connect(CBMonth, &QComboBox::activated, this, [this] { CBMonthChange(); });
    connect(CBYear, &QComboBox::activated, this, [this] { CBYearChange(); });
    // A typed year is applied keystroke by keystroke, not only when a list item is picked.
    connect(CBYear->lineEdit(), &QLineEdit::textEdited, this, [this] { CBYearChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    setCalendarDate(QDate::currentDate());
}

// An invalid date, such as an unparsable text gives, leaves the calendar as it was.
void TCalForm::setCalendarDate(const QDate &date)
{
    if (!date.isValid())
        return;
    Calendar1->setSelectedDate(date);
    Calendar1->setCurrentPage(date.year(), date.month());
    // The year box is not set here: a changed selection emits selectionChanged, and
    // Calendar1Change brings the year box along unless the year is being typed.
    const QSignalBlocker block(CBMonth);
    CBMonth->setCurrentIndex(date.month() - 1);
}

// Returns the text actually used, today's short date when dateText was not a full valid date.
QString TCalForm::SetCalendarDate(const QString &dateText)
{
    const QString text = CalendarStartText(dateText, QDate::currentDate());
    setCalendarDate(qvn::parseShortDate(text));
    return text;
}

void TCalForm::ShowCalendarDate()
{
    // The long form comes from the calendar's date itself, so it never depends on which short date format
    // some other window left switched on.
    const QDate date = Calendar1->selectedDate();
    NDate->setText(CalendarDateText(date, DateOrder));
    StrDay->setText(CalendarLongDateText(date, DateOrder));
}

void TCalForm::showEvent(QShowEvent *event)
{
    ShowCalendarDate();
    move(CalLeft, CalTop);
    const int year = Calendar1->selectedDate().year();
    {
        const QSignalBlocker block(CBYear);
        CBYear->clear();
        // Seven years, three either side of the selected one, so index 3 is that year.
        for (int y = year - 3; y <= year + 3; ++y)
            CBYear->addItem(QString::number(y));
        CBYear->setCurrentIndex(3);
        CBYear->setEditText(QString::number(year));
    }
    CalShape->applyHeaderColors();
    QPalette pal = Calendar1->palette();
    // Base and Window both take the header colour, so the grid and its surround match.
    pal.setColor(QPalette::Base, ColorToQColor(HeaderColor));
    pal.setColor(QPalette::Window, ColorToQColor(HeaderColor));
    Calendar1->setPalette(pal);
    qvn::ui::Form::showEvent(event);
    // Focus goes to the grid after the base show, so arrow keys and Enter work on it at once.
    Calendar1->setFocus();
}

bool TCalForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the calendar's inner view are taken; Return and Enter click OK and are
    // consumed, so the calendar never sees them.
    if (event->type() == QEvent::KeyPress && watched == Calendar1->focusProxy()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkBtn->click();
            return true;
        }
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

void TCalForm::Calendar1Change()
{
    // A day of the neighbouring month shown in the grid can be clicked: the month box follows.
    const QDate date = Calendar1->selectedDate();
    if (CBMonth->currentIndex() != date.month() - 1) {
        const QSignalBlocker block(CBMonth);
        CBMonth->setCurrentIndex(date.month() - 1);
    }
    // While the year box has focus its text is left alone, so a half-typed year is not
    // overwritten.
    if (CBYear->currentText() != QString::number(date.year()) && !CBYear->lineEdit()->hasFocus()) {
        const QSignalBlocker block(CBYear);
        CBYear->setEditText(QString::number(date.year()));
    }
    ShowCalendarDate();
}

void TCalForm::Calendar1DblClick()
{
    ShowCalendarDate();
    if (CalSelectMode)
        setModalResult(qvn::ui::mrOk);
}

void TCalForm::CBMonthChange()
{
    const QDate date = Calendar1->selectedDate();
    // Day 1 first, so a month without the current day (31 January to February) is never asked for.
    setCalendarDate(QDate(date.year(), CBMonth->currentIndex() + 1, 1));
    ShowCalendarDate();
}

void TCalForm::CBYearChange()
{
    const QString text = CBYear->currentText();
    // An emptied year box waits for more typing instead of being reset.
    if (text.isEmpty())
        return;
    const QDate date = Calendar1->selectedDate();
    int year = 0;
    // A text that is not a year from 1 to 9999, such as 0, is put back to the selected date's
    // year.
    if (!IsInteger(text, &year) || year < 1 || year > 9999) {
        year = date.year();
        const QSignalBlocker block(CBYear);
        CBYear->setEditText(QString::number(year));
    }
    // The day is clamped to the month in the new year, so a typed year never asks for a day its
    // month lacks.
    setCalendarDate(CalendarDateInYear(date, year));
    ShowCalendarDate();
}

void TCalForm::HelpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Date Selection Calendar"));
}

QString SetCalendarDate(const QString &dateText)
{
    // Made on first call and reused after.
    if (!CalForm)
        CalForm = new TCalForm;
    return CalForm->SetCalendarDate(dateText);
}
