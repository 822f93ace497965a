/*
 * Builds the repeat billing set-up dialog and keeps its boxes in step with the tick box at the
 * top. The caller loads the header labels, period, unit and next date through fill(), sets
 * RepeatIsMaster and shows the form. Each show runs FormShow, which sets the tick box, status
 * line, period box and OK from RepeatIsMaster, so that flag decides the starting state. OK passes
 * setup() to CheckRepeatSetup and closes with mrOk only when nothing is refused, and the caller
 * then reads setup() again.
 */
#include "invoicing/windows/RepeatForm.h"

#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/FrameShape.h"
#include "shell/dialogs/CalForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// FormShow reads this on every show, so it has to be set before the form is shown.
bool RepeatIsMaster = false;
qvn::ui::FormInstance<TRepeatForm> RepeatForm;

TRepeatForm::TRepeatForm(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("RepeatForm"));
    setWindowTitle(QStringLiteral("Repeat Invoice Setup"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    RBShape4 = new FrameShape(Panel1);
    RBShape4->setObjectName(QStringLiteral("RBShape4"));
    RBShape4->coverParent();
    Label1 = qvn::ui::NamedLabel(Panel1, "Label1", QString());
    Label2 = qvn::ui::NamedLabel(Panel1, "Label2", QString());
    Label3 = qvn::ui::NamedLabel(Panel1, "Label3", QString());
    auto *header = new QVBoxLayout(Panel1);
    header->addWidget(Label1);
    header->addWidget(Label2);
    header->addWidget(Label3);

    CheckBox1 = qvn::ui::NamedCheckBox(this, "CheckBox1", QStringLiteral("Generate Invoices from this master record"));
    NumDays = qvn::ui::NamedEdit(this, "NumDays", 3);
    NumDays->setMaximumWidth(50);
    RBMonths = qvn::ui::NamedRadioButton(this, "RBMonths", QStringLiteral("Month(s)"));
    RBDays = qvn::ui::NamedRadioButton(this, "RBDays", QStringLiteral("Days"));
    // Months stays the unit until fill() picks one from the row.
    RBMonths->setChecked(true);
    EndDate = qvn::ui::NamedEdit(this, "EndDate", 10);
    // Each 9 takes an optional digit, and the blank after the semicolon shows unfilled places as
    // spaces.
    EndDate->setInputMask(QStringLiteral("99/99/9999; "));
    EndDate->setMaximumWidth(110);
    Cal2button = qvn::ui::NamedBoxButton(EndDate, "Cal2button");
    Label8 = qvn::ui::NamedLabel(this, "Label8", QString());
    OKButton = qvn::ui::NamedButton(this, "OKButton", QStringLiteral("OK"));
    OKButton->setDefault(true);
    CancelButton = qvn::ui::NamedButton(this, "CancelButton", QStringLiteral("&Cancel"));
    HelpButton = qvn::ui::NamedButton(this, "HelpButton", QStringLiteral("Help"));

    auto *every = new QHBoxLayout;
    every->addWidget(NumDays);
    every->addWidget(RBMonths);
    every->addWidget(RBDays);
    every->addStretch();
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Every:"), every);
    form->addRow(QStringLiteral("Next Scheduled Creation Date:"), EndDate);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(HelpButton);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addWidget(CheckBox1);
    main->addLayout(form);
    main->addWidget(Label8);
    main->addLayout(buttons);

    // The tick box, calendar and OK handlers run inside RunGuarded; Cancel only sets the modal
    // result and Help only opens its topic.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { RunGuarded([this] { CheckBox1Click(); }); });
    connect(Cal2button, &QToolButton::clicked, this, [this] { RunGuarded([this] { Cal2buttonClick(); }); });
    connect(OKButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpButton, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Create Master Repeat Billing")); });
}

void TRepeatForm::fill(const RepeatDialogFill &f)
{
    Label1->setText(f.invoiceNumber);
    Label2->setText(f.invoiceDate);
    Label3->setText(f.customer);
    NumDays->setText(f.period);
    EndDate->setText(f.nextDue);
    (f.months ? RBMonths : RBDays)->setChecked(true);
    // For a master the box is disabled and FormShow ticks it, so the user cannot untick it.
    CheckBox1->setEnabled(!f.master);
}

RepeatSetup TRepeatForm::setup() const
{
    // Period text, months flag, next date text and tick state, in the order RepeatSetup's braced
    // initialiser takes them.
    return {NumDays->text(), RBMonths->isChecked(), EndDate->text(), CheckBox1->isChecked()};
}

void TRepeatForm::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TRepeatForm::FormShow()
{
    RBShape4->applyHeaderColors();
    // This overrides whatever an earlier showing left. A non-master therefore starts with the
    // period box and OK disabled, while the date box and calendar stay usable.
    CheckBox1->setChecked(RepeatIsMaster);
    Label8->setText(RepeatIsMaster ? QStringLiteral("This is currently a repeat billing.")
                                   : QStringLiteral("Click checkbox at top to setup a Repeat Billing."));
    NumDays->setEnabled(RepeatIsMaster);
    OKButton->setEnabled(RepeatIsMaster);
}

void TRepeatForm::CheckBox1Click()
{
    // clicked is emitted after the box has toggled, so isChecked already gives the new state.
    const bool on = CheckBox1->isChecked();
    NumDays->setEnabled(on);
    OKButton->setEnabled(on);
    (on ? static_cast<QWidget *>(NumDays) : CheckBox1)->setFocus();
}

void TRepeatForm::OKButtonClick()
{
    // A refusal keeps the dialog open: its notice is shown and focus goes to the box it names
    // (Period means NumDays, any other value EndDate), but only if that box is enabled.
    if (const std::optional<RepeatRefusal> refusal = CheckRepeatSetup(setup())) {
        ShowNotice(refusal->notice);
        QWidget *box = refusal->focus == RepeatFocus::Period ? static_cast<QWidget *>(NumDays) : EndDate;
        if (box->isEnabled())
            box->setFocus();
        return;
    }
    setModalResult(qvn::ui::mrOk);
}

void TRepeatForm::Cal2buttonClick()
{
    if (!CalForm)
        return;
    CalForm->SetCalendarDate(EndDate->text());
    // The calendar position is set to this dialog's top left before the calendar is shown.
    CalTop = y();
    CalLeft = x();
    // On OK the picked date replaces the box's text and focus goes to OK if it is enabled, else to
    // the date box; on cancel the date is left as it was.
    if (qvn::ui::ShowModal(CalForm) == qvn::ui::mrOk) {
        EndDate->setText(CalForm->NDate->text());
        (OKButton->isEnabled() ? static_cast<QWidget *>(OKButton) : EndDate)->setFocus();
    } else {
        EndDate->setFocus();
    }
}
