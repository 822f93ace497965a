#pragma once
// "Server Connection Lost": shown while the program asks the server again whether a posting whose answer was lost
// was stored, so that a server that restarts settles the question. The question is asked every half second for
// kServerWaitSeconds at most; the window shows how long it has waited, and Cancel stops the asking (the posting is
// then told "may or may not be stored").

#include "platform/ui/Form.h"

#include <QElapsedTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

inline constexpr int kServerWaitSeconds = 30;

// The text of the window after waitedSeconds.
QString ServerWaitText(int waitedSeconds);

class TServerWait : public qvn::ui::Form {
    Q_OBJECT
public:
    // askAgain asks the server once more; true once it answered.
    TServerWait(std::function<bool()> askAgain, QWidget *parent = nullptr);

    // One more question (the timer's handler): the window closes with mrOk once answered, with mrCancel when the
    // time is up.
    void Timer1Timer();
    void CancelBtnClick();

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<bool()> m_askAgain;
    QElapsedTimer m_waited;
};

// The wait of a database of the program: the window shown modally while the server is asked again.
void WaitForServerAnswer(const std::function<bool()> &askAgain);
