/*
 * Runs the small amount dialog used for a partial payment or a deposit. The constructor lays out
 * the amount edit with OK and Cancel. Each showing puts the cursor in the amount with its text
 * selected. OK checks the typed amount against the two shared globals below and closes with mrOk
 * only when no refusal comes back. Cancel always closes with mrCancel.
 */
#include "invoicing/windows/PPmtDialog.h"

#include "invoicing/Payments.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Kept as text and parsed only when OK is pressed. TPayBox::PPmtBtnClick stores the item's amount
// here before each showing, and TPayBox::AccountDepClick stores "0".
QString PPmtAmountDue = QStringLiteral("0");
// TPayBox::AccountDepClick sets this to 1 only for the time the dialog is shown modally, and sets
// it back to 0 whatever the answer.
int PPmtDepositMode = 0;
qvn::ui::FormInstance<TPPmtDialog> PPmtDialog;

TPPmtDialog::TPPmtDialog(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("PPmtDialog"));
    Label1 = qvn::ui::NamedLabel(this, "Label1", QString());
    PPAmt = qvn::ui::NamedEdit(this, "PPAmt", 10);
    OKBtn = qvn::ui::NamedButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = qvn::ui::NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Payment Amount:"), PPAmt);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Label1);
    main->addLayout(form);
    main->addLayout(buttons);
    // The OK handler runs inside RunGuarded, so an error thrown by the check goes through the
    // form's guard and is not left to the signal.
    connect(OKBtn, &QPushButton::clicked, this, [this] { RunGuarded([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
}

void TPPmtDialog::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TPPmtDialog::FormShow()
{
    // Selecting the whole text lets the first keystroke replace the "0.00" the wizard puts in
    // before showing.
    PPAmt->setFocus();
    PPAmt->selectAll();
}

void TPPmtDialog::OKBtnClick()
{
    // If the due text cannot be parsed, a zero Decimal is used in its place.
    const qvn::Decimal due = qvn::Decimal::parse(PPmtAmountDue).value_or(qvn::Decimal());
    // On a refusal the notice is shown and focus goes back to the amount. No modal result is set,
    // so the dialog stays open for another try.
    if (const std::optional<Notice> refusal = PartialAmountRefusal(PPAmt->text(), due, PPmtDepositMode == 1)) {
        ShowNotice(*refusal);
        PPAmt->setFocus();
        return;
    }
    setModalResult(qvn::ui::mrOk);
}
