/*
 * Builds the SMTP settings dialog and moves settings between its boxes and the global SmtpConfig.
 * Each showing reloads the settings file into SmtpConfig, fills the boxes and sets
 * EmailConfigSave. Confirming with "&OK" or the close box runs CheckSmtpSettings. Only while
 * EmailConfigSave is set does it then store the trimmed input in SmtpConfig and write the file.
 * "&Cancel" and Escape clear the flag and put SmtpConfig back into the boxes without writing, so
 * between showings the boxes mirror what the senders use.
 */
#include "shell/settings/EmailConfig.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "platform/ui/PasswordBox.h"
#include "shell/common/Colors.h"
#include "shell/common/StartFolder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TEmailConfig> EmailConfig;
// While false, confirm still runs the checks but returns true without storing or writing anything.
bool EmailConfigSave = false;

namespace {

using qvn::ui::NamedButton;
using qvn::ui::NamedEdit;

// Creates a named label and makes the box it names its buddy.
QLabel *label(QWidget *parent, const char *name, const QString &caption, QWidget *buddy)
{
    QLabel *l = qvn::ui::NamedLabel(parent, name, caption);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Ends by showing SmtpConfig so the boxes, and the enabled state of the login boxes, match it
// before the first showing.
TEmailConfig::TEmailConfig(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("EmailConfig"));
    setWindowTitle(QStringLiteral("SMTP Email Settings"));
    setAutoFillBackground(true);

    Heading = new QLabel(QStringLiteral("Email Connection Setup"), this);
    Heading->setObjectName(QStringLiteral("Heading"));
    QFont headingFont = Heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 2);
    Heading->setFont(headingFont);

    Edit1 = NamedEdit(this, "Edit1", 60);
    Edit2 = NamedEdit(this, "Edit2", 5);
    Edit3 = NamedEdit(this, "Edit3", 60);
    auto *top = new QFormLayout;
    top->addRow(label(this, "Label1", QStringLiteral("SMTP Server:"), Edit1), Edit1);
    top->addRow(label(this, "Label2", QStringLiteral("Port:"), Edit2), Edit2);
    top->addRow(label(this, "Label3", QStringLiteral("Your return email address:"), Edit3), Edit3);
    Edit2->setMaximumWidth(60);

    GroupBox1 = new QGroupBox(QStringLiteral("  Email Authentication  (if required by your ISP)  "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CheckBox1 = new QCheckBox(QStringLiteral("My ISP requires me to use email authentication"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit5 = NamedEdit(GroupBox1, "Edit5", 60);
    Edit6 = NamedEdit(GroupBox1, "Edit6", 60);
    qvn::ui::MakePasswordBox(Edit6);
    Label5 = label(GroupBox1, "Label5", QStringLiteral("Your User Login:"), Edit5);
    Label6 = label(GroupBox1, "Label6", QStringLiteral("Your Password:"), Edit6);
    auto *auth = new QFormLayout(GroupBox1);
    auth->addRow(CheckBox1);
    auth->addRow(Label5, Edit5);
    auth->addRow(Label6, Edit6);

    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("&OK"));
    OKBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = NamedButton(this, "HelpBtn", QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addLayout(top);
    layout->addWidget(GroupBox1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(420, 300);

    // QCheckBox::clicked fires only on user clicks, not on setChecked, which is why showSettings
    // calls enableLogin itself.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    // Outside a showing the boxes show what the senders use: loaded at start, or confirmed since.
    showSettings(SmtpConfig);
}

// The text is taken untrimmed; trimming happens only in confirm. So a stray space makes closeEvent
// see the settings as changed.
SmtpSettings TEmailConfig::shownSettings() const
{
    SmtpSettings s;
    s.server = Edit1->text();
    s.port = Edit2->text();
    s.returnAddress = Edit3->text();
    s.authenticate = CheckBox1->isChecked();
    s.userLogin = Edit5->text();
    s.password = Edit6->text();
    return s;
}

// enableLogin is called here because setChecked does not emit the clicked signal that drives
// CheckBox1Click.
void TEmailConfig::showSettings(const SmtpSettings &settings)
{
    Edit1->setText(settings.server);
    Edit2->setText(settings.port);
    Edit3->setText(settings.returnAddress);
    Edit5->setText(settings.userLogin);
    Edit6->setText(settings.password);
    CheckBox1->setChecked(settings.authenticate);
    enableLogin(settings.authenticate);
}

// Only the enabled state changes, not the text, so a login and password typed earlier are still
// read and saved while the box is unticked.
void TEmailConfig::enableLogin(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(Label5), static_cast<QWidget *>(Edit5), static_cast<QWidget *>(Label6),
                       static_cast<QWidget *>(Edit6)})
        w->setEnabled(on);
}

// The base handler runs first, then FormShow, so every showing reloads the file.
void TEmailConfig::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

// Reloading replaces SmtpConfig, and setting EmailConfigSave lets a confirm during this showing
// write the file. Example: a server box holding "ab" (2 characters) puts the focus on "&Help"; "a"
// or an empty box puts it on the server box.
void TEmailConfig::FormShow()
{
    LoadSmtpSettings(UlsFolder(), &SmtpConfig);
    showSettings(SmtpConfig);
    FillWithHeaderColor(this);
    EmailConfigSave = true;
    // Settings already made are usually only looked at.
    if (TrimmedSmtpText(Edit1->text()).size() >= 2)
        HelpBtn->setFocus();
    else
        Edit1->setFocus();
}

void TEmailConfig::CheckBox1Click()
{
    enableLogin(CheckBox1->isChecked());
}

// The first failed check shows its message and focuses the box that SmtpBox names. On a write
// failure the dialog stays open, although SmtpConfig already holds the new values.
bool TEmailConfig::confirm()
{
    const SmtpSettings typed = shownSettings();
    const SmtpCheck check = CheckSmtpSettings(typed);
    if (check.box != SmtpBox::None) {
        qvn::ui::ShowMessage(check.message);
        // Edit1 is the fallback for SmtpBox::None, which cannot reach this switch because of the
        // test above.
        QLineEdit *box = Edit1;
        switch (check.box) {
        case SmtpBox::Server: box = Edit1; break;
        case SmtpBox::Port: box = Edit2; break;
        case SmtpBox::ReturnAddress: box = Edit3; break;
        case SmtpBox::UserLogin: box = Edit5; break;
        case SmtpBox::Password: box = Edit6; break;
        case SmtpBox::None: break;
        }
        box->setFocus();
        return false;
    }
    if (!EmailConfigSave)
        return true;
    // The senders use what was confirmed even when the file cannot take it.
    SmtpConfig = TrimmedSmtpSettings(typed);
    // Showing the trimmed values back makes the boxes equal SmtpConfig. A later close therefore
    // counts as unchanged, even after a failed write, and does not run confirm again.
    showSettings(SmtpConfig);
    const qvn::RecordFileResult r = SaveSmtpSettings(UlsFolder(), SmtpConfig);
    if (!r.ok) {
        qvn::ui::MessageDlg(
            QStringLiteral("Cannot write \"%1\": %2").arg(qvn::settingsFilePath(UlsFolder(), qvn::kSetEMFile), r.error),
            qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return false;
    }
    return true;
}

// The modal result is set only when confirm accepts, so a refused or unwritten input keeps the
// dialog open.
void TEmailConfig::OKBtnClick()
{
    if (confirm())
        setModalResult(qvn::ui::mrOk);
}

// The boxes are restored before the modal result is set, so the closing that follows passes
// closeEvent's unchanged test without running confirm.
void TEmailConfig::CancelBtnClick()
{
    EmailConfigSave = false;
    showSettings(SmtpConfig);
    setModalResult(qvn::ui::mrCancel);
}

void TEmailConfig::HelpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Email Connection Setup"));
}

// confirm runs only for a visible window whose boxes differ from SmtpConfig; a refusal ignores the
// event and keeps the window open.
void TEmailConfig::closeEvent(QCloseEvent *event)
{
    // The close box keeps what was typed, as "&OK" does, and refuses what "&OK" would refuse. Nothing typed:
    // nothing to keep, so settings made incomplete elsewhere never hold the user in the window.
    const bool unchanged = shownSettings() == SmtpConfig;
    if (isVisible() && !unchanged && !confirm()) {
        event->ignore();
        return;
    }
    qvn::ui::Form::closeEvent(event);
}

// Only a plain Escape goes to Cancel; Escape with any modifier falls through to the base handler.
void TEmailConfig::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelBtnClick();
        return;
    }
    qvn::ui::Form::keyPressEvent(event);
}

void LoadSmtpSettingsAtStart()
{
    LoadSmtpSettings(UlsFolder(), &SmtpConfig);
}

void ShowEmailSetup()
{
    if (EmailConfig)
        qvn::ui::ShowModal(EmailConfig);
}
