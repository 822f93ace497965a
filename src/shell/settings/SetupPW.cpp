/*
 * Builds the dialog that enters or edits one user: login, full name, password, user ID and ten
 * rights boxes. input() and setInput() turn the boxes into a UserInput and back. The Ok button
 * passes the input to CheckUser against DataModule1's password table. A refusal shows its message
 * and focuses the box it names by objectName. Otherwise the dialog closes with mrOk. Box "(A)" is
 * enabled only while "(3) Edit Data" is checked.
 */
#include "shell/settings/SetupPW.h"

#include "platform/db/DbError.h"
#include "platform/sys/Help.h"
#include "shell/common/FrameShape.h"
#include "shell/session/DataModule.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TSetupPW> SetupPW;

namespace {

const char *const kBoxCaptions[] = {
    "(1) Enter Data",
    "(2) Forms Settings",
    "(3) Edit Data",
    "(4) Delete Data",
    "(5) Statements, Reports",
    "(6) Payments",
    "(7) Data Change Tools",
    "(8) Global Settings",
    "(9) Administrator, passwords, users, global access",
    "(A) Only allow editing invoices with same Login ID",
};

QLineEdit *box(QWidget *parent, const char *name, int width)
{
    auto *e = new QLineEdit(parent);
    // The object name is what Button1Click looks up with findChild when a refusal names the box to
    // focus, so renaming a box breaks that focus.
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(width);
    return e;
}

} // namespace

TSetupPW::TSetupPW(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("SetupPW"));
    setWindowTitle(QStringLiteral("Setup User and Security Levels"));

    Shape1 = new FrameShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    auto *fields = new QFormLayout(Shape1);
    Edit1 = box(Shape1, "Edit1", 5);
    Edit2 = box(Shape1, "Edit2", 50);
    Edit3 = box(Shape1, "Edit3", 20);
    Edit3->setEchoMode(QLineEdit::Password);
    Edit4 = box(Shape1, "Edit4", 1);
    fields->addRow(QStringLiteral("Login ID:"), Edit1);
    fields->addRow(QStringLiteral("Full Name:"), Edit2);
    fields->addRow(QStringLiteral("Password:"), Edit3);
    fields->addRow(QStringLiteral("User ID:"), Edit4);

    Shape2 = new FrameShape(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    auto *rights = new QVBoxLayout(Shape2);
    // The boxes are named "S1" to "S10" and kept in S in caption order; the first nine fill
    // rights[0..8] and the tenth is ownInvoicesOnly.
    for (int i = 0; i < 10; ++i) {
        auto *c = new QCheckBox(QString::fromLatin1(kBoxCaptions[i]), Shape2);
        c->setObjectName(QStringLiteral("S%1").arg(i + 1));
        rights->addWidget(c);
        S << c;
    }

    Button1 = new QPushButton(QStringLiteral("&Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("SpeedButton5"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {Button1, Button2, HelpBtn})
        buttons->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Shape1);
    main->addWidget(Shape2);
    main->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TSetupPW::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Setup User Passwords")); });
    // S.at(2) is "(3) Edit Data", the box that enables "(A)".
    connect(S.at(2), &QCheckBox::toggled, this, &TSetupPW::S3Click);
    // Sets the enabled state of "(A)" once at creation, before any toggle.
    S3Click();
}

UserInput TSetupPW::input() const
{
    UserInput in;
    in.login = Edit1->text();
    in.name = Edit2->text();
    in.password = Edit3->text();
    in.userId = Edit4->text();
    for (int i = 0; i < 9; ++i)
        in.boxes.rights[std::size_t(i)] = S.at(i)->isChecked();
    in.boxes.ownInvoicesOnly = S.at(9)->isChecked();
    return in;
}

void TSetupPW::setInput(const UserInput &in)
{
    Edit1->setText(in.login);
    Edit2->setText(in.name);
    Edit3->setText(in.password);
    Edit4->setText(in.userId);
    for (int i = 0; i < 9; ++i)
        S.at(i)->setChecked(in.boxes.rights[std::size_t(i)]);
    S.at(9)->setChecked(in.boxes.ownInvoicesOnly);
    // An edited user's password is never shown: an empty box keeps it.
    Edit3->setPlaceholderText(edited.login.isEmpty() ? QString() : QStringLiteral("(unchanged)"));
    // setChecked emits toggled only when the state changes, so the enabled state of "(A)" is
    // refreshed explicitly.
    S3Click();
}

void TSetupPW::S3Click()
{
    S.at(9)->setEnabled(S.at(2)->isChecked());
}

void TSetupPW::showEvent(QShowEvent *event)
{
    Shape1->applyHeaderColors();
    Shape2->applyHeaderColors();
    qvn::ui::Form::showEvent(event);
    Edit1->setFocus();
}

void TSetupPW::Button1Click()
{
    // Without a data module the click does nothing and the dialog stays open.
    if (!DataModule1)
        return;
    UserInput in = input();
    std::optional<UserRefusal> refusal;
    try {
        refusal = CheckUser(in, edited, *DataModule1->PWTbl);
    } catch (const qvn::db::DbError &e) {
        qvn::ui::MessageDlg(e.message(), qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return;
    }
    // Shows the user ID as CheckUser left it in the input, whether the user was refused or
    // accepted.
    Edit4->setText(in.userId);
    if (refusal) {
        qvn::ui::MessageDlg(refusal->text, refusal->caption, qvn::ui::MsgType::Information);
        // A refusal naming no existing line edit only shows its message.
        if (auto *focus = findChild<QLineEdit *>(refusal->focus)) {
            focus->setFocus();
            if (refusal->selectAll)
                focus->selectAll();
        }
        return;
    }
    setModalResult(qvn::ui::mrOk);
}
