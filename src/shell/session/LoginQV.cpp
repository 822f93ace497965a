/*
 * Builds the login dialog as a two-tab form: the login id and password on one tab, the server name
 * and address on the other, with Login, Cancel and Help buttons below the tabs. Each time the form
 * is shown it sets font, title and colors again, clears the password note, goes back to the login
 * tab, centers itself and focuses the login id. Login closes the dialog with an OK result only
 * when a login id is present, and upper-cases it first. Cancel closes with a cancel result, and
 * the caller reads the edit boxes afterwards.
 */
#include "shell/session/LoginQV.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormFont.h"
#include "platform/ui/NamedControls.h"
#include "platform/ui/PasswordBox.h"
#include "shell/settings/FontColors.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

// Stays null until the caller creates the dialog and assigns it here.
TLoginQV *LoginQV = nullptr;

TLoginQV::TLoginQV(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("LoginQV"));
    // No title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(qvn::ui::applicationTitle());
    setAutoFillBackground(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    loginsheet = new QWidget;
    loginsheet->setObjectName(QStringLiteral("loginsheet"));
    auto *loginForm = new QFormLayout(loginsheet);
    // The length of 5 fits the short login id; Button1Click later trims and upper-cases what is
    // typed.
    ulogin = qvn::ui::NamedEdit(loginsheet, "ulogin", 5);
    upw = qvn::ui::NamedEdit(loginsheet, "upw", 20);
    // Masks the typed password in the box; the text itself stays as typed.
    qvn::ui::MakePasswordBox(upw);
    PWNote1 = new QLabel(loginsheet);
    PWNote1->setObjectName(QStringLiteral("PWNote1"));
    loginForm->addRow(QStringLiteral("Your User ID:"), ulogin);
    loginForm->addRow(QStringLiteral("Your Password ( if required ):"), upw);
    loginForm->addRow(PWNote1);
    PageControl1->addTab(loginsheet, QStringLiteral("  &User Login  "));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *serverForm = new QFormLayout(TabSheet2);
    Serv = qvn::ui::NamedEdit(TabSheet2, "Serv", 15);
    NBIP = qvn::ui::NamedEdit(TabSheet2, "NBIP", 30);
    Label4 = new QLabel(QStringLiteral("NOTE: The Server Name and IP Address can be found on the running QV Server "
                                       "program's main screen."),
                        TabSheet2);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    serverForm->addRow(QStringLiteral("QV Server Name:"), Serv);
    serverForm->addRow(QStringLiteral("QV Server IP Address:"), NBIP);
    serverForm->addRow(Label4);
    PageControl1->addTab(TabSheet2, QStringLiteral("  &Server Connection Setup  "));

    Button1 = new QPushButton(QStringLiteral("&Login"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    connect(Button1, &QPushButton::clicked, this, &TLoginQV::Button1Click);
    // Cancel runs no checks, so the dialog can be left with an empty login id.
    connect(Button2, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this, &TLoginQV::HelpBtnClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    resize(380, 220);
}

void TLoginQV::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // Runs on every show, not just the first: a dialog shown again starts on the login tab with an
    // empty note, while the typed login, password and server fields are kept.
    FormShow();
}

void TLoginQV::FormShow()
{
    qvn::ui::SetFormFont(this);
    setWindowTitle(qvn::ui::applicationTitle());
    FillWithHeaderColor(this);
    PWNote1->clear();
    PageControl1->setCurrentWidget(loginsheet);
    qvn::ui::centerOnScreen(this);
    ulogin->setFocus();
}

void TLoginQV::Button1Click()
{
    // Trimming makes a login of only spaces count as empty. For example, "  ab " becomes "AB" and
    // is written back into the box.
    const QString login = ulogin->text().trimmed();
    if (login.isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kLoginRequiredText), QStringLiteral("Your Login"),
                            qvn::ui::MsgType::Information);
        // The Login button sits outside the tabs, so it may be pressed while the server tab is
        // showing; switching back puts the empty box in view.
        PageControl1->setCurrentWidget(loginsheet);
        ulogin->setFocus();
        return;
    }
    // Written back so the caller reads the cleaned, upper-case id from ulogin rather than the raw
    // text.
    ulogin->setText(login.toUpper());
    setModalResult(qvn::ui::mrOk);
}

void TLoginQV::HelpBtnClick()
{
    // Opens the same topic whichever tab is showing.
    qvn::sys::ShowHelpTopic(QStringLiteral("Server Connection"));
}
