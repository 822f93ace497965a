/*
 * Builds the "Email Invoice" dialog, checks its confirmation and runs it as one step between an
 * options file and its caller. AskSingleEmailOptions re-captions the shared instance, fills it
 * through setChoice from the file and shows it modally. After OK it reads choice() and writes the
 * file. The two way buttons' handlers keep the type group consistent with the chosen way: the mail
 * program forces plain text. Button2Click sets the OK result only when CheckEmailSelect returns
 * None.
 */
#include "documents/EmailSelect.h"

#include "platform/core/Blanks.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/Colors.h"
#include "shell/settings/EmailConfig.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The one dialog that AskSingleEmailOptions fills and shows for both invoices and purchase orders.
qvn::ui::FormInstance<TEmailSelect> EmailSelect;

// The subject is checked first, so a blank subject with undefined SMTP settings reports NoSubject.
// A subject of blanks only counts as empty. The SMTP settings are looked at only when SMTP is
// chosen.
EmailSelectRefusal CheckEmailSelect(const QString &subject, bool smtp, const SmtpSettings &settings)
{
    if (qvn::trimmedBlanks(subject).isEmpty())
        return EmailSelectRefusal::NoSubject;
    if (smtp && !SmtpSettingsDefined(settings))
        return EmailSelectRefusal::SmtpNotDefined;
    return EmailSelectRefusal::None;
}

TEmailSelect::TEmailSelect(QWidget *parent) : qvn::ui::Form(parent)
{
    using qvn::ui::NamedButton;
    using qvn::ui::NamedRadioButton;
    // This dialog alone keeps the font it was designed in.
    setFont(qvn::ui::defaultDesignFont());
    setObjectName(QStringLiteral("EmailSelect"));
    setWindowTitle(QStringLiteral("Email Invoice"));

    // CBDefEM and CBsmtp are direct children of the form, so Qt's auto-exclusive radio buttons
    // make them one group. The type buttons below live in GroupBox1 and form a separate group.
    CBDefEM = NamedRadioButton(
        this, "CBDefEM", QStringLiteral("Load into my default windows email program ( plain text only - no PDF)"));
    CBsmtp = NamedRadioButton(this, "CBsmtp", QStringLiteral("Send by SMTP email"));
    Button1 = NamedButton(this, "Button1", QStringLiteral("SMTP &Email Settings"));
    auto *smtpRow = new QHBoxLayout;
    smtpRow->addWidget(CBsmtp);
    smtpRow->addWidget(Button1);
    smtpRow->addStretch();

    GroupBox1 = new QGroupBox(QStringLiteral("  Email Type  "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RBPlain = NamedRadioButton(GroupBox1, "RBPlain", QStringLiteral("Plain &text only"));
    // Checking plain text here means the type group has a selection even before setChoice runs.
    RBPlain->setChecked(true);
    RBPdf = NamedRadioButton(GroupBox1, "RBPdf", QStringLiteral("PDF attachment only"));
    RBBoth = NamedRadioButton(GroupBox1, "RBBoth", QStringLiteral("Both text and PDF"));
    auto *types = new QVBoxLayout(GroupBox1);
    for (QRadioButton *b : {RBPlain, RBPdf, RBBoth})
        types->addWidget(b);

    EMSubject = qvn::ui::NamedEdit(this, "EMSubject", 70);
    Label4 = qvn::ui::NamedLabel(this, "Label4", QStringLiteral("Email Subject Line:"));
    Label4->setBuddy(EMSubject);

    Button2 = NamedButton(this, "Button2", QStringLiteral("&Email"));
    // As the default button, Email is triggered by Enter from the subject field.
    Button2->setDefault(true);
    Button3 = NamedButton(this, "Button3", QStringLiteral("&Cancel"));
    HlpBtn = NamedButton(this, "HlpBtn", QStringLiteral("?"));
    HlpBtn->setToolTip(QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HlpBtn);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CBDefEM);
    layout->addLayout(smtpRow);
    layout->addWidget(GroupBox1);
    layout->addWidget(Label4);
    layout->addWidget(EMSubject);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(531, 304);

    // The handlers are tied to a way button becoming checked, so setChoice's setChecked calls run
    // them too.
    qvn::ui::OnRadioChecked(CBDefEM, this, [this] { CBDefEMClick(); });
    qvn::ui::OnRadioChecked(CBsmtp, this, [this] { CBsmtpClick(); });
    connect(Button1, &QPushButton::clicked, this, &TEmailSelect::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TEmailSelect::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TEmailSelect::Button3Click);
    connect(HlpBtn, &QPushButton::clicked, this, &TEmailSelect::HlpBtnClick);
}

void TEmailSelect::showEvent(QShowEvent *event)
{
    qvn::ui::centerOnOwnerOrScreen(this);
    FormShow();
    qvn::ui::Form::showEvent(event);
}

void TEmailSelect::FormShow()
{
    FillWithHeaderColor(this);
}

// The mail program takes plain text only. Plain text is checked, and the PDF choices and the SMTP
// settings button are disabled.
void TEmailSelect::CBDefEMClick()
{
    RBPlain->setEnabled(true);
    RBPlain->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{RBPdf, RBBoth, Button1})
        w->setEnabled(false);
}

// All the type choices are enabled again, and the current selection is left as it was (plain text
// after the mail program).
void TEmailSelect::CBsmtpClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{RBPlain, RBPdf, RBBoth, Button1})
        w->setEnabled(true);
}

void TEmailSelect::Button1Click()
{
    ShowEmailSetup();
}

void TEmailSelect::Button2Click()
{
    // A refusal shows its message and returns without a modal result, so the dialog stays open for
    // a correction.
    switch (CheckEmailSelect(EMSubject->text(), CBsmtp->isChecked(), SmtpConfig)) {
    case EmailSelectRefusal::NoSubject: qvn::ui::ShowMessage(QString::fromLatin1(kNoEmailSubjectText)); return;
    case EmailSelectRefusal::SmtpNotDefined: qvn::ui::ShowMessage(QString::fromLatin1(kSmtpNotDefinedText)); return;
    case EmailSelectRefusal::None: break;
    }
    // This is the result AskSingleEmailOptions tests before it reads and saves the choice.
    setModalResult(qvn::ui::mrOk);
}

void TEmailSelect::Button3Click()
{
    setModalResult(qvn::ui::mrCancel);
}

void TEmailSelect::HlpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Email Invoice"));
}

// RBBoth is tested before RBPdf; with neither checked, the type stays PlainText. The subject comes
// back trimmed.
SingleEmailChoice TEmailSelect::choice() const
{
    SingleEmailChoice c;
    c.defaultProgram = !CBsmtp->isChecked();
    if (RBBoth->isChecked())
        c.type = EmailType::TextAndPdf;
    else if (RBPdf->isChecked())
        c.type = EmailType::PdfOnly;
    c.subject = qvn::trimmedText(EMSubject->text());
    return c;
}

// The way is set first so its handler has run before the type is chosen. Plain text is then forced
// again for the mail program, and Button1 is set directly, so the result does not depend on
// whether a handler fired. Example: {mail program, PdfOnly} ends with RBPlain checked and Button1
// disabled.
void TEmailSelect::setChoice(const SingleEmailChoice &choice)
{
    (choice.defaultProgram ? CBDefEM : CBsmtp)->setChecked(true);
    switch (choice.type) {
    case EmailType::PlainText: RBPlain->setChecked(true); break;
    case EmailType::PdfOnly: RBPdf->setChecked(true); break;
    case EmailType::TextAndPdf: RBBoth->setChecked(true); break;
    }
    if (CBDefEM->isChecked())
        RBPlain->setChecked(true);
    Button1->setEnabled(CBsmtp->isChecked());
    EMSubject->setText(choice.subject);
}

std::optional<SingleEmailChoice> AskSingleEmailOptions(const QString &optionsFile, const QString &caption)
{
    // The caption is set on every run because the same instance serves invoices and purchase
    // orders.
    EmailSelect->setWindowTitle(caption);
    EmailSelect->setChoice(LoadSingleEmailOptions(optionsFile));
    ProcessMessages();
    // A cancelled dialog returns nothing and leaves the options file as it was.
    if (qvn::ui::ShowModal(EmailSelect) != qvn::ui::mrOk)
        return std::nullopt;
    const SingleEmailChoice choice = EmailSelect->choice();
    // A failed write raises here, after OK, so the choice is not returned in that case.
    SaveSingleEmailOptions(optionsFile, choice);
    return choice;
}
