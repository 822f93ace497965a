#pragma once
// The "Repeat Billing Wizard": Search lists the repeat masters due through a date, Create In&voices generates the
// invoice of each of them (RepeatBilling.h) with the invoice date and comment given, and the wizard closes. The
// main window opens it after its right and exclusive-use tests.

#include "invoicing/RepeatBilling.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class FrameShape;

class TSelectRepeat : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TSelectRepeat(QWidget *parent = nullptr);

    // The masters the last search found, in the order of the list.
    const QList<DueMaster> &dueMasters() const { return m_due; }

    // Handlers.
    void FormShow();
    void SearchBtnClick();
    void CreateBtnClick();
    void CalbuttonClick();
    void CalButton2Click();
    void FormClose();

    QFrame *Bevel1 = nullptr;
    QFrame *Bevel2 = nullptr;
    FrameShape *RBShape1 = nullptr;
    FrameShape *RBShape2 = nullptr;
    QLineEdit *EndDate = nullptr;
    QToolButton *Calbutton = nullptr;
    QPushButton *SearchBtn = nullptr;
    QLabel *Headings = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr;
    QLabel *Label3 = nullptr;     // status line
    QLineEdit *InvComm = nullptr; // 60
    QLineEdit *NewInvDate = nullptr;
    QToolButton *CalButton2 = nullptr;
    QPushButton *CreateBtn = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *ExitButn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QList<DueMaster> m_due;
};

extern qvn::ui::FormInstance<TSelectRepeat> SelectRepeat;
