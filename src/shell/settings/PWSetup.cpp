/*
 * Builds the user list window and runs its life cycle. Showing it opens the company table VarTbl
 * and the user table PWTbl once, and binds the grid to PWTbl through a model made on the first
 * show. Closing it writes the no-password box back through ApplyNoPasswordSwitch and closes both
 * tables. New and Edit go through the SetupPW dialog and the helpers AddUser, EditUser and
 * EditRefusal; Delete needs CheckExclusiveUse, DeleteRefusal and a confirmation. m_open pairs each
 * open with one close, so a repeated show or close does nothing extra.
 */
#include "shell/settings/PWSetup.h"

#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/TableModel.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Session.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/session/ServerClientCount.h"
#include "shell/session/Users.h"
#include "shell/settings/SetupPW.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

qvn::ui::FormInstance<TPWSetup> PWSetup;

namespace {

// The password column shows a mask, never the password: the server does not hand it out at all.
class MaskDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The value is ignored, so every row shows the same eight stars whatever the stored text.
    QString displayText(const QVariant &, const QLocale &) const override { return QStringLiteral("********"); }
};

// A database error shows its own message and any other exception its what() text decoded as local
// 8-bit, both in an error box titled with the application title.
void showError(const std::exception &e)
{
    const auto *db = dynamic_cast<const qvn::db::DbError *>(&e);
    qvn::ui::MessageDlg(db ? db->message() : QString::fromLocal8Bit(e.what()), qvn::ui::applicationTitle(),
                        qvn::ui::MsgType::Error);
}

// A refusal is informational rather than an error and brings its own caption.
void showRefusal(const UserRefusal &r)
{
    qvn::ui::MessageDlg(r.text, r.caption, qvn::ui::MsgType::Information);
}

} // namespace

TPWSetup::TPWSetup(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("PWSetup"));
    setWindowTitle(QStringLiteral("User / Password / Security Setup"));

    Shape1 = new FrameShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // Every button is a child of the top panel and takes its caption without '&' as its tooltip;
    // e.g. "&Current User Count" gives "Current User Count".
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, Shape1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString(caption).remove(QLatin1Char('&')));
        return b;
    };
    // The object names follow the handlers: New is "Button1", Edit "SpeedButton2", Delete
    // "Button2".
    NewBtn = button("Button1", QStringLiteral("New"));
    EditBtn = button("SpeedButton2", QStringLiteral("Edit"));
    DeleteBtn = button("Button2", QStringLiteral("Delete"));
    InvClose = button("InvClose", QStringLiteral("Close"));
    SpeedButton5 = button("SpeedButton5", QStringLiteral("Help"));
    Label1 = new QLabel(QStringLiteral("Here you setup User ID's and assign passwords and system security settings.  "
                                       "Setup as many users as you want."),
                        Shape1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: blue"));
    Label1->setWordWrap(true);
    CheckBox1 = new QCheckBox(QStringLiteral("&Do not require a password when logging in"), Shape1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    UCount = button("UCount", QStringLiteral("&Current User Count"));

    auto *top = new QGridLayout(Shape1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {NewBtn, EditBtn, DeleteBtn, InvClose, SpeedButton5})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons, 0, 0, 1, 2);
    top->addWidget(Label1, 1, 0, 1, 2);
    top->addWidget(CheckBox1, 2, 0);
    top->addWidget(UCount, 2, 1);

    // The grid selects one whole row at a time and edits nothing in place; every change goes
    // through the buttons and dialogs.
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    // Column 2 is plword in the model's column order below, so the password cells draw masked.
    DBGrid1->setItemDelegateForColumn(2, new MaskDelegate(DBGrid1));
    DBGrid1->setMinimumSize(700, 260);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(Shape1);
    main->addWidget(DBGrid1, 1);
    main->addWidget(StatusBar1);

    connect(NewBtn, &QPushButton::clicked, this, &TPWSetup::Button1Click);
    connect(EditBtn, &QPushButton::clicked, this, &TPWSetup::SpeedButton2Click);
    // A double click on a row does the same as Edit.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TPWSetup::SpeedButton2Click);
    connect(DeleteBtn, &QPushButton::clicked, this, &TPWSetup::Button2Click);
    connect(UCount, &QPushButton::clicked, this, &TPWSetup::UCountClick);
    // Close ends the modal loop with mrCancel; done still runs FormClose, so the no-password box
    // is written on this path too.
    connect(InvClose, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(SpeedButton5, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Password List")); });
}

void TPWSetup::showEvent(QShowEvent *event)
{
    // The base show runs first, then FormShow, on every showing.
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TPWSetup::FormShow()
{
    Shape1->applyHeaderColors();
    // The window keeps its own x but lines its top up with the main window's top.
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        move(x(), main->y());
    TDataModule1 *dm = DataModule1;
    // Without a data module nothing is opened. Tables still open from an earlier show are not
    // opened again.
    if (!dm || m_open)
        return;
    try {
        // The model and its view link are made once, on the first show that has a data module;
        // later shows reuse them.
        if (!m_model) {
            m_model = new qvn::ui::TableModel(dm->PWTbl,
                                              {{QStringLiteral("plogin"), QStringLiteral("Login ID")},
                                               {QStringLiteral("pname"), QStringLiteral("Full Name / Description")},
                                               {QStringLiteral("plword"), QStringLiteral("Password")},
                                               {QStringLiteral("UID"), QString()},
                                               {QStringLiteral("plevel"), QStringLiteral("Security")},
                                               {QStringLiteral("compname"), QStringLiteral("Last Computer Login")}},
                                              this);
            m_link = new qvn::ui::TableViewLink(DBGrid1, m_model);
            // Pixel widths in the model's column order: login, name, password, UID, security, last
            // computer.
            const int widths[] = {70, 243, 80, 40, 108, 160};
            for (int i = 0; i < 6; ++i)
                DBGrid1->setColumnWidth(i, widths[i]);
        }
        // m_open turns true only after both opens succeed; if either throws, FormClose later skips
        // both the switch write and the closes.
        dm->VarTbl->open();
        dm->PWTbl->open();
        m_open = true;
        dm->VarTbl->first();
        // The box shows the session's NoPasswordFlag rather than the table field, and only "Y"
        // ticks it.
        CheckBox1->setChecked(NoPasswordFlag == QLatin1String("Y"));
        dm->PWTbl->first();
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Every way the dialog ends passes here, so FormClose runs before the base class ends the modal
// loop.
void TPWSetup::done(int result)
{
    FormClose();
    qvn::ui::Form::done(result);
}

void ApplyNoPasswordSwitch(qvn::db::Table &global, bool noPassword)
{
    // The switch lives in the table's first record.
    global.first();
    const QString wanted = noPassword ? QStringLiteral("Y") : QStringLiteral("N");
    const QString stored = global.fieldByName(QStringLiteral("dcprininv")).asString().trimmed();
    // Only a change is written: "Y" only when ticked, and back to "N" only from "Y".
    if ((noPassword && stored != QLatin1String("Y")) || (!noPassword && stored == QLatin1String("Y"))) {
        global.edit();
        global.fieldByName(QStringLiteral("dcprininv")).setAsString(wanted);
        global.post();
        // The session flag changes only together with a written record; e.g. a stored "X" with the
        // box clear writes nothing and leaves the flag as it was.
        NoPasswordFlag = wanted;
    }
}

void TPWSetup::FormClose()
{
    TDataModule1 *dm = DataModule1;
    // Runs only after a successful open; m_open is cleared first, so a second call does nothing.
    if (!dm || !m_open)
        return;
    m_open = false;
    // The write and the closes sit in separate try blocks, so a failed write still lets both
    // tables close.
    try {
        ApplyNoPasswordSwitch(*dm->VarTbl, CheckBox1->isChecked());
    } catch (const std::exception &e) {
        showError(e);
    }
    try {
        dm->VarTbl->close();
        dm->PWTbl->close();
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TPWSetup::Button1Click()
{
    TDataModule1 *dm = DataModule1;
    // For a new user SetupPW gets no edited row and empty input; only an Ok leads to AddUser on
    // PWTbl.
    if (!dm || !SetupPW)
        return;
    SetupPW->edited = {};
    SetupPW->setInput({});
    if (qvn::ui::ShowModal(SetupPW) != qvn::ui::mrOk)
        return;
    try {
        AddUser(*dm->PWTbl, SetupPW->input());
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TPWSetup::SpeedButton2Click()
{
    TDataModule1 *dm = DataModule1;
    // Edit needs an open, non-empty user table; otherwise there is no row to edit.
    if (!dm || !SetupPW || !dm->PWTbl->isOpen() || dm->PWTbl->isEmpty())
        return;
    qvn::db::Table &users = *dm->PWTbl;
    try {
        // EditRefusal, given the session's LoginID, can forbid the edit; its text is shown and
        // nothing changes.
        if (const std::optional<UserRefusal> refusal = EditRefusal(users, LoginID)) {
            showRefusal(*refusal);
            return;
        }
        const QString login = users.fieldByName(QStringLiteral("plogin")).asString().trimmed();
        // Whether this row is the session's own, compared trimmed and without case; e.g. "admin "
        // matches "ADMIN".
        const bool own = login.compare(LoginID.trimmed(), Qt::CaseInsensitive) == 0;
        // The row's UID and login are set before the dialog opens, so SetupPW knows which user it
        // changes.
        SetupPW->edited = {users.fieldByName(QStringLiteral("UID")).asString().trimmed(), login};
        UserInput in;
        in.login = login;
        in.name = users.fieldByName(QStringLiteral("pname")).asString().trimmed();
        in.userId = SetupPW->edited.userId;
        // The stored plevel text becomes the dialog's security boxes.
        in.boxes = SecurityBoxesFromLevel(users.fieldByName(QStringLiteral("plevel")).asString());
        SetupPW->setInput(in);
        if (qvn::ui::ShowModal(SetupPW) != qvn::ui::mrOk)
            return;
        const UserInput changed = SetupPW->input();
        EditUser(users, changed);
        // The session follows its own row's login id, so that the logout stamp still finds it; its rights stay
        // those of the login.
        if (own)
            LoginID = changed.login.trimmed().toUpper().left(kLoginIDWidth);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TPWSetup::Button2Click()
{
    TDataModule1 *dm = DataModule1;
    // Delete likewise needs an open, non-empty user table.
    if (!dm || !dm->PWTbl->isOpen() || dm->PWTbl->isEmpty())
        return;
    // CheckExclusiveUse must pass under the caption "Delete User ID", or nothing happens.
    if (!CheckExclusiveUse(QStringLiteral("Delete User ID")))
        return;
    qvn::db::Table &users = *dm->PWTbl;
    try {
        // The refusal test uses the session's UserID, where Edit uses LoginID.
        if (const std::optional<UserRefusal> refusal = DeleteRefusal(users, UserID)) {
            showRefusal(*refusal);
            return;
        }
        if (qvn::ui::MessageDlg(QStringLiteral("Are you sure that you want to delete this user login?"),
                                QStringLiteral("Please Confirm"), qvn::ui::MsgType::Confirmation,
                                qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
            return;
        // Removes PWTbl's current record, and only after the user confirmed with Ok.
        users.deleteRecord();
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TPWSetup::UCountClick()
{
    // Asks the server for its client count and shows it as text built by UserCountText.
    qvn::ui::ShowMessage(UserCountText(GetServerClientCount()));
}

void ShowUserSetup()
{
    if (PWSetup)
        qvn::ui::ShowModal(PWSetup);
}
