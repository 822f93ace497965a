#pragma once
// The repeat billing set-up "Repeat Invoice Setup": the period and the next due date of a repeat master. The
// invoice manager's Repeat Billing Setup fills it from the current row, sets RepeatIsMaster and shows it; on OK it
// reads the set-up back. The period and OK are usable only while the box at the top is ticked, and a master's box
// stays ticked: a master is never turned back into an invoice.

#include "invoicing/RepeatBilling.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class FrameShape;

// Set before the dialog is shown: the row is a master already.
extern bool RepeatIsMaster;

class TRepeatForm : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TRepeatForm(QWidget *parent = nullptr);

    void fill(const RepeatDialogFill &fill);
    RepeatSetup setup() const;

    // Handlers.
    void FormShow();
    void CheckBox1Click();
    void OKButtonClick();
    void Cal2buttonClick();

    QWidget *Panel1 = nullptr;
    FrameShape *RBShape4 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLineEdit *NumDays = nullptr; // 3
    QRadioButton *RBMonths = nullptr;
    QRadioButton *RBDays = nullptr;
    QLineEdit *EndDate = nullptr; // "99/99/9999"
    QToolButton *Cal2button = nullptr;
    QLabel *Label1 = nullptr; // invoice number
    QLabel *Label2 = nullptr; // invoice date
    QLabel *Label3 = nullptr; // short name and customer
    QLabel *Label8 = nullptr; // status line
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *HelpButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TRepeatForm> RepeatForm;
