/*
 * Runs the stopwatch window and the text arithmetic behind it. Starting writes the clock's time
 * into StartTime. Each 1000 ms tick reads that label back, computes the elapsed time modulo one
 * day into ElapsedTime, and converts that text into hours for ToHours, so the labels themselves
 * carry the state from one tick to the next. The clock is a replaceable function, so the handlers
 * can be run with fixed times. Starting and stopping also emit the label text for other windows
 * and switch the button's text and colour and the caption.
 */
#include "shell/dialogs/TimerForm.h"

#include "platform/sys/Help.h"
#include "shell/settings/FontColors.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

qvn::ui::FormInstance<TTimerForm> TimerForm;

namespace {

// 86400 seconds: the modulus that lets the elapsed time wrap past midnight.
constexpr int kSecondsPerDay = 24 * 60 * 60;

// Seconds since midnight of an "hh:mm:ss" text, -1 when it is no time.
int secondsOf(const QString &text)
{
    // Surrounding spaces are dropped before parsing, and the division drops milliseconds.
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

QString clockText(int seconds)
{
    // Nothing wraps at 24 hours here: the callers pass 0 to 86399, so the hours stay below 24. For
    // example, 3725 gives "01:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString StopwatchTimeText(const QTime &time)
{
    // An invalid time is written as midnight, "00:00:00".
    return clockText(time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

QString StopwatchElapsedText(const QString &startText, const QTime &now)
{
    // A start text that is no time gives -1, which is raised to 0, so the count runs from
    // midnight.
    const int start = qMax(0, secondsOf(startText));
    const int current = now.isValid() ? now.msecsSinceStartOfDay() / 1000 : 0;
    // The double modulo keeps a negative difference in range. Start 3600 (01:00:00) and now 1800
    // give -1800, which % 86400 leaves as -1800. Adding 86400 gives 84600, written "23:30:00".
    return clockText(((current - start) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay);
}

QString StopwatchHoursText(const QString &elapsedText)
{
    const int seconds = qMax(0, secondsOf(elapsedText));
    // Thousandths of an hour: seconds * 1000 / 3600 = seconds * 5 / 18, rounded half away from zero.
    const int thousandths = (seconds * 10 + 18) / 36;
    // The width of 2 is only a minimum: 86399 s gives 24000 thousandths, written "24.000".
    return QStringLiteral("%1.%2")
        .arg(thousandths / 1000, 2, 10, QLatin1Char('0'))
        .arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------------------------

TTimerForm::TTimerForm(QWidget *parent) : qvn::ui::Form(parent), m_clock([] { return QTime::currentTime(); })
{
    setObjectName(QStringLiteral("TimerForm"));
    setWindowTitle(QStringLiteral("QV Timer"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    TimeBtn = new QPushButton(QStringLiteral("&Start"), this);
    TimeBtn->setObjectName(QStringLiteral("TimeBtn"));
    TimeBtn->setToolTip(QStringLiteral("Start/Stop Timer"));
    StartTime = new QLabel(QStringLiteral("00:00:00"), this);
    StartTime->setObjectName(QStringLiteral("StartTime"));
    ElapsedTime = new QLabel(QStringLiteral("00:00:00"), this);
    ElapsedTime->setObjectName(QStringLiteral("ElapsedTime"));
    ToHours = new QLabel(QStringLiteral("00.000"), this);
    ToHours->setObjectName(QStringLiteral("ToHours"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Started: "), this), 0, 0);
    grid->addWidget(StartTime, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Elapsed: "), this), 1, 0);
    grid->addWidget(ElapsedTime, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hours: "), this), 2, 0);
    grid->addWidget(ToHours, 2, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(TimeBtn);
    top->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    connect(TimeBtn, &QPushButton::clicked, this, [this] { TimeBtnClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

bool TTimerForm::isRunning() const
{
    return Timer1->isActive();
}

void TTimerForm::setClock(std::function<QTime()> clock)
{
    // An empty function brings back the system clock, so the handlers never call an empty
    // std::function.
    m_clock = clock ? std::move(clock) : [] { return QTime::currentTime(); };
}

void TTimerForm::TimeBtnClick()
{
    // The palette is copied so that only ButtonText changes and the button's other colours stay as
    // they were.
    QPalette pal = TimeBtn->palette();
    if (!isRunning()) {
        emit timerLabelChanged(QStringLiteral("Timer running"));
        setWindowTitle(QStringLiteral("QV Timer (running)"));
        pal.setColor(QPalette::ButtonText, Qt::red);
        TimeBtn->setPalette(pal);
        TimeBtn->setText(QStringLiteral("&Stop"));
        // ElapsedTime and ToHours keep the last run's values until the first tick, one second
        // after start.
        Timer1->start();
        StartTime->setText(StopwatchTimeText(m_clock()));
    } else {
        emit timerLabelChanged(QStringLiteral("Timer Off"));
        setWindowTitle(QStringLiteral("QV Timer"));
        pal.setColor(QPalette::ButtonText, Qt::black);
        TimeBtn->setPalette(pal);
        TimeBtn->setText(QStringLiteral("&Start"));
        // Stopping leaves all three labels as they are, so the final elapsed time and hours stay
        // readable.
        Timer1->stop();
    }
}

void TTimerForm::Timer1Timer()
{
    // The order matters: ToHours is computed from the ElapsedTime text written on the line before.
    ElapsedTime->setText(StopwatchElapsedText(StartTime->text(), m_clock()));
    ToHours->setText(StopwatchHoursText(ElapsedTime->text()));
}

void TTimerForm::CloseBtnClick()
{
    // The form object lives on, so a later showing carries on with the same run and labels.
    hide();
}

void TTimerForm::HelpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Using the Timer"));
}

void TTimerForm::showEvent(QShowEvent *event)
{
    // Colours and position are set again on every showing.
    FillWithHeaderColor(this);
    qvn::ui::centerOnOwnerOrScreen(this);
    qvn::ui::Form::showEvent(event);
}
