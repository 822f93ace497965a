/*
 * Builds the subject dialog of a batch e-mail run and runs it once per run. AskBatchEmailOptions
 * puts the run's texts in, loads a stored choice into the controls when the options file has one,
 * and shows the dialog modally. After OK it reads the trimmed subject and the bypass box back and
 * saves them to the same file. Button1Click closes with OK only when the subject holds more than
 * blanks, and Cancel closes with mrCancel.
 */
#include "documents/SetEmail.h"

#include "platform/core/Blanks.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TSetEmail> SetEmail;

TSetEmail::TSetEmail(QWidget *parent) : qvn::ui::Form(parent, QString(), QFont(QStringLiteral("Tahoma"), 8))
{
    using qvn::ui::NamedButton;
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("SetEmail"));
    setWindowTitle(QStringLiteral("SetEmail"));

    Label8 = NamedLabel(this, "Label8", QString());
    Label7 = NamedLabel(this, "Label7", QString());
    // Both information lines are centred at one fixed width, so the two texts a run sets line up
    // one above the other.
    for (QLabel *l : {Label8, Label7}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(481);
    }
    // The 70 caps the subject's length.
    Edit4 = qvn::ui::NamedEdit(this, "Edit4", 70);
    Label4 = NamedLabel(this, "Label4", QStringLiteral("Email Subject Line:"));
    Label4->setBuddy(Edit4);
    CheckBox2 = qvn::ui::NamedCheckBox(this, "CheckBox2", QStringLiteral("Bypass customers without an email address"));

    Button1 = NamedButton(this, "Button1", QStringLiteral("&Email"));
    Button1->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("&Cancel"));
    HlpBtn = NamedButton(this, "HlpBtn", QStringLiteral("?"));
    HlpBtn->setToolTip(QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HlpBtn);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label8, 0, Qt::AlignHCenter);
    layout->addWidget(Label7, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(Label4);
    layout->addWidget(Edit4);
    layout->addWidget(CheckBox2);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(513, 262);

    connect(Button1, &QPushButton::clicked, this, &TSetEmail::Button1Click);
    // The mrCancel result makes AskBatchEmailOptions return nothing and leave the options file
    // unwritten.
    connect(Button2, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HlpBtn, &QPushButton::clicked, this, &TSetEmail::HlpBtnClick);
}

void TSetEmail::showEvent(QShowEvent *event)
{
    qvn::ui::centerOnOwnerOrScreen(this);
    qvn::ui::Form::showEvent(event);
}

void TSetEmail::Button1Click()
{
    // A subject of only blanks counts as none. Focus goes back to the box and the dialog stays
    // open, so the run never gets an empty subject.
    if (qvn::trimmedText(Edit4->text()).isEmpty()) {
        Edit4->setFocus();
        qvn::ui::ShowMessage(QString::fromLatin1(kNoSubjectLineText));
        return;
    }
    setModalResult(qvn::ui::mrOk);
}

void TSetEmail::HlpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Email Statements"));
}

void TSetEmail::setTexts(const SetEmailTexts &texts)
{
    setWindowTitle(texts.caption);
    Label8->setText(texts.label8);
    Label7->setText(texts.label7);
    CheckBox2->setText(texts.checkBox2);
}

BatchEmailChoice TSetEmail::choice() const
{
    // The subject comes back trimmed, so the saved value and the value the run uses have no
    // leading or trailing blanks.
    return {qvn::trimmedText(Edit4->text()), CheckBox2->isChecked()};
}

void TSetEmail::setChoice(const BatchEmailChoice &choice)
{
    Edit4->setText(choice.subject);
    CheckBox2->setChecked(choice.bypass);
}

std::optional<BatchEmailChoice> AskBatchEmailOptions(const QString &optionsFile, const SetEmailTexts &texts)
{
    SetEmail->setTexts(texts);
    // SetEmail is one kept instance. With no stored choice, the controls keep what the previous
    // showing left in them.
    if (const std::optional<BatchEmailChoice> stored = LoadBatchEmailOptions(optionsFile))
        SetEmail->setChoice(*stored);
    ProcessMessages();
    if (qvn::ui::ShowModal(SetEmail) != qvn::ui::mrOk)
        return std::nullopt;
    const BatchEmailChoice choice = SetEmail->choice();
    // The file is written only after OK. A write error raises out of this function after the
    // dialog has closed.
    SaveBatchEmailOptions(optionsFile, choice);
    return choice;
}
