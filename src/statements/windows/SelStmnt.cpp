/*
 * Builds the batch statement run's two dialogs and turns their choices into the values
 * RunStatementBatch reads. TSelStmnt puts its radio buttons in two titled boxes above a button
 * row. Its OK and Cancel set the modal result directly, and minimumCategory maps the ticked
 * balance button to a number. TBatchStWin holds a batch-size edit and a bypass check box, and its
 * Print button goes through OKButtonClick, which refuses a blank size. Both dialogs live in global
 * FormInstance objects that BatchStatButnClick fills only while they are empty, so a later run
 * finds the same widgets in their last state.
 */
#include "statements/windows/SelStmnt.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Empty until BatchStatButnClick creates each dialog under the manager window. It creates them
// only when empty, so the ticks and the check box carry over from one run to the next.
qvn::ui::FormInstance<TSelStmnt> SelStmnt;
qvn::ui::FormInstance<TBatchStWin> BatchStWin;

namespace {

// One topic serves both dialogs' help buttons.
const QString kHelpTopic = QStringLiteral("Statement Selection Options/ Batch-Print Statements");

// Adding the buttons to the box's layout moves them into the box, so each box becomes its own set
// of exclusive radio buttons. The object name lets the box be found by name.
QGroupBox *group(QWidget *parent, const char *name, const QString &caption, const QList<QRadioButton *> &buttons)
{
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    auto *l = new QVBoxLayout(g);
    for (QRadioButton *b : buttons)
        l->addWidget(b);
    return g;
}

} // namespace

TSelStmnt::TSelStmnt(QWidget *parent) : qvn::ui::Form(parent, QString(), QFont(QStringLiteral("Tahoma"), 8))
{
    using qvn::ui::NamedRadioButton;
    setObjectName(QStringLiteral("SelStmnt"));
    setWindowTitle(QStringLiteral("Statement Selection"));
    RBAll = NamedRadioButton(this, "RBAll", QStringLiteral("All non-zero balances"));
    RBover30 = NamedRadioButton(this, "RBover30", QStringLiteral("Over 30 Days"));
    RBover60 = NamedRadioButton(this, "RBover60", QStringLiteral("Over 60 Days"));
    RBover90 = NamedRadioButton(this, "RBover90", QStringLiteral("Over 90 Days"));
    RBActAll = NamedRadioButton(this, "RBActAll", QStringLiteral("All activity (paid and unpaid)"));
    RBActUnPd = NamedRadioButton(this, "RBActUnPd", QStringLiteral("Only Unpaid Transactions"));
    OKButton = qvn::ui::NamedButton(this, "OKButton", QStringLiteral("&Ok"));
    OKButton->setDefault(true);
    CanButn = qvn::ui::NamedButton(this, "CanButn", QStringLiteral("&Cancel"));
    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CanButn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group(this, "GroupBox1", QStringLiteral(" Account Balance Selection: "),
                            {RBAll, RBover30, RBover60, RBover90}));
    layout->addWidget(group(this, "GroupBox2", QStringLiteral(" Statement Detail: "), {RBActAll, RBActUnPd}));
    layout->addLayout(buttons);
    // Ticked once each group holds its buttons: before that all six were one group, and the second tick took the
    // first away.
    RBAll->setChecked(true);
    RBActUnPd->setChecked(true);
    resize(440, 303);
    // RunStatementBatch goes on only when ShowModal returns mrOk, so Cancel ends the whole run.
    connect(OKButton, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(CanButn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(Button1, &QPushButton::clicked, this, [] { qvn::sys::ShowHelpTopic(kHelpTopic); });
}

// Tested from the longest age down, and RBAll or any other state gives 1. The captions
// RunStatementBatch writes onto these buttons never change the numbers: ticking the second button
// always yields 2.
int TSelStmnt::minimumCategory() const
{
    if (RBover30->isChecked())
        return 2;
    if (RBover60->isChecked())
        return 3;
    if (RBover90->isChecked())
        return 4;
    return 1;
}

TBatchStWin::TBatchStWin(QWidget *parent) : qvn::ui::Form(parent)
{
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("BatchStWin"));
    setWindowTitle(QStringLiteral("Batch Print Statements"));
    Label2 = NamedLabel(this, "Label2", QString());
    Label2->setAlignment(Qt::AlignCenter);
    Label1 = NamedLabel(this, "Label1", QString());
    Label1->setAlignment(Qt::AlignCenter);
    EMBNum = qvn::ui::NamedEdit(this, "EMBNum", 4);
    // Accepts 0 to 9999, and a blank field stays possible while typing, which OKButtonClick
    // catches. A 0 passes here and RunStatementBatch raises it to 1. The 9999 is replaced by the
    // customer count before each showing.
    EMBNum->setValidator(new QIntValidator(0, 9999, EMBNum));
    EMBNum->setText(QStringLiteral("9999"));
    StmntBatch = NamedLabel(this, "StmntBatch", QStringLiteral("Print in &batches of:"));
    // The & in the label's text makes Alt+B move focus to the size edit.
    StmntBatch->setBuddy(EMBNum);
    CheckBox1 = qvn::ui::NamedCheckBox(this, "CheckBox1", QStringLiteral("Bypass customers with an email address"));
    OKButton = qvn::ui::NamedButton(this, "OKButton", QStringLiteral("&Print"));
    OKButton->setDefault(true);
    CanButn = qvn::ui::NamedButton(this, "CanButn", QStringLiteral("&Cancel"));
    HlpBtn = qvn::ui::NamedButton(this, "HlpBtn", QStringLiteral("?"));
    HlpBtn->setToolTip(QStringLiteral("Help"));
    auto *size = new QHBoxLayout;
    size->addWidget(StmntBatch);
    size->addWidget(EMBNum);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HlpBtn);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CanButn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addLayout(size);
    layout->addWidget(CheckBox1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(298, 258);
    // Unlike Cancel, Print is checked before the dialog closes.
    connect(OKButton, &QPushButton::clicked, this, &TBatchStWin::OKButtonClick);
    connect(CanButn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HlpBtn, &QPushButton::clicked, this, [] { qvn::sys::ShowHelpTopic(kHelpTopic); });
}

// Each time the dialog opens, focus lands on Print after the base class has shown it, so Enter
// accepts the size offered.
void TBatchStWin::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    OKButton->setFocus();
}

// Only a blank or all-space field is refused: the edit gets focus back and the dialog stays open.
// Any digits close it with mrOk.
void TBatchStWin::OKButtonClick()
{
    if (EMBNum->text().trimmed().isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNoBatchSizeText), QStringLiteral("Number to Batch Print"),
                            qvn::ui::MsgType::Information);
        EMBNum->setFocus();
        return;
    }
    setModalResult(qvn::ui::mrOk);
}
