#pragma once
// The stopwatch "QV Timer": shown modeless; its button starts and stops it, a 1000 ms timer updates the
// elapsed time as "hh:mm:ss" and in hours as "00.000". Closing the window only hides it; a running stopwatch
// keeps running. Other windows read Timer1's state (isRunning()).

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QString>
#include <QTime>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The time as "hh:mm:ss" on the 24-hour clock.
QString StopwatchTimeText(const QTime &time);
// now minus the start time written as "hh:mm:ss" (read back from its label), as "hh:mm:ss": counts modulo 24
// hours, so a start at 23:59:30 gives "00:01:00" at 00:00:30. A start text that is no time counts as 00:00:00.
QString StopwatchElapsedText(const QString &startText, const QTime &now);
// The elapsed "hh:mm:ss" in hours, hours + minutes / 60 + seconds / 3600, written "00.000" (at least two
// digits before the point, three after, the last rounded half away from zero). "00.000" for a text that is no
// time.
QString StopwatchHoursText(const QString &elapsedText);

class TTimerForm : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TTimerForm(QWidget *parent = nullptr);

    bool isRunning() const;

    // Handlers.
    void TimeBtnClick(); // starts when stopped, stops when running
    void Timer1Timer();  // every 1000 ms while running
    void CloseBtnClick();
    void HelpBtnClick();

    // The clock read by the handlers (tests put their own in).
    void setClock(std::function<QTime()> clock);

    QPushButton *TimeBtn = nullptr;
    QLabel *StartTime = nullptr;
    QLabel *ElapsedTime = nullptr;
    QLabel *ToHours = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QTimer *Timer1 = nullptr;

signals:
    // The invoice editor's timer label text: "Timer running" on start, "Timer Off" on stop.
    void timerLabelChanged(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<QTime()> m_clock;
};

extern qvn::ui::FormInstance<TTimerForm> TimerForm;
