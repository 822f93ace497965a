/*
 * Runs the lost-connection wait. WaitForServerAnswer shows a TServerWait modally over the active
 * window. Showing it starts the elapsed clock and the 500 ms timer, and each tick calls askAgain
 * once. A true answer closes the window with mrOk. Otherwise the label and bar move forward until
 * kServerWaitSeconds have passed, and the window then closes with mrCancel, as Cancel does at any
 * time. WaitForServerAnswer returns nothing, so the modal result goes no further.
 */
#include "shell/dialogs/ServerWait.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QString ServerWaitText(int waitedSeconds)
{
    // With 12 seconds waited the middle reads "12 of 30 seconds". Capping the value is left to the
    // caller.
    return QStringLiteral("The connection to the database server was lost while your changes were being saved. "
                          "Asking the server whether they were stored, while it comes back: %1 of %2 seconds. "
                          "Cancel leaves the question open.")
        .arg(waitedSeconds)
        .arg(kServerWaitSeconds);
}

TServerWait::TServerWait(std::function<bool()> askAgain, QWidget *parent)
    : qvn::ui::Form(parent), m_askAgain(std::move(askAgain))
{
    setObjectName(QStringLiteral("ServerWait"));
    setWindowTitle(QStringLiteral("Server Connection Lost"));
    // Starts at 0 so the text is right before the first tick, which comes half a second after
    // showing.
    Label1 = new QLabel(ServerWaitText(0), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(360);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kServerWaitSeconds);
    ProgressBar1->setTextVisible(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);

    connect(Timer1, &QTimer::timeout, this, &TServerWait::Timer1Timer);
    connect(CancelBtn, &QPushButton::clicked, this, &TServerWait::CancelBtnClick);
}

void TServerWait::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    m_waited.start();
    Timer1->start();
}

void TServerWait::Timer1Timer()
{
    // Covers a tick that arrives without an earlier show, since Timer1Timer is public. The wait
    // then counts from this first tick.
    if (!m_waited.isValid())
        m_waited.start();
    // The server is asked before the time is checked, so an answer on the last tick still closes
    // the window with mrOk.
    if (m_askAgain()) {
        Timer1->stop();
        setModalResult(qvn::ui::mrOk);
        return;
    }
    // Whole seconds, cut down: 29.9 s counts as 29. The qMin below keeps the text and bar at 30
    // even when a slow askAgain runs past the limit.
    const int waited = int(m_waited.elapsed() / 1000);
    Label1->setText(ServerWaitText(qMin(waited, kServerWaitSeconds)));
    ProgressBar1->setValue(qMin(waited, kServerWaitSeconds));
    // The timer is stopped first so that no further tick asks the server again while the window
    // closes.
    if (waited >= kServerWaitSeconds) {
        Timer1->stop();
        setModalResult(qvn::ui::mrCancel);
    }
}

void TServerWait::CancelBtnClick()
{
    Timer1->stop();
    setModalResult(qvn::ui::mrCancel);
}

void WaitForServerAnswer(const std::function<bool()> &askAgain)
{
    // The window is a local on the stack, owned by the active window, and is destroyed when
    // ShowModal returns.
    TServerWait wait(askAgain, QApplication::activeWindow());
    qvn::ui::ShowModal(&wait);
}
