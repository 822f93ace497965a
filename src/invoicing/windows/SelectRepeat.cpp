/*
 * Builds the repeat billing wizard and runs its two steps. FormShow resets the form on each show.
 * SearchBtnClick checks the through date, fills m_due from FindDueMasters and lists it, enabling
 * Create In&voices only when something is due. CreateBtnClick checks the invoice date, hands the
 * listed master numbers to GenerateRepeatInvoices, stores LastRepeatDate, reports the counts and
 * closes with mrOk. The short date format is set to the company pattern on show and after each
 * search, and done() sets it back to MonthFirst on close.
 */
#include "invoicing/windows/SelectRepeat.h"

#include "platform/core/DateFormat.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/session/DataModule.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TSelectRepeat> SelectRepeat;

namespace {

using qvn::ui::MsgType;

// Today as text in the company's date pattern, the default for both date boxes.
QString todayText()
{
    return qvn::formatShortDate(QDate::currentDate(), CompanyDatePattern());
}

// A date box of the wizard: ten characters, each position a digit.
QLineEdit *dateBox(QWidget *parent, const char *name)
{
    QLineEdit *box = qvn::ui::NamedEdit(parent, name, 10);
    // Underscores mark the unfilled places in the box.
    box->setInputMask(QStringLiteral("99/99/9999;_"));
    box->setMaximumWidth(110);
    return box;
}

// Builds a sunken box frame with a FrameShape child. The shape comes back through the reference,
// so one call gives the caller both the frame and its shape.
QFrame *bevel(QWidget *parent, const char *name, FrameShape *&shape, const char *shapeName)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    shape = new FrameShape(f);
    shape->setObjectName(QString::fromLatin1(shapeName));
    shape->coverParent();
    return f;
}

} // namespace

TSelectRepeat::TSelectRepeat(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("SelectRepeat"));
    setWindowTitle(QStringLiteral("Repeat Billing Wizard"));

    Bevel1 = bevel(this, "Bevel1", RBShape1, "RBShape1");
    EndDate = dateBox(Bevel1, "EndDate");
    Calbutton = qvn::ui::NamedBoxButton(EndDate, "Calbutton");
    SearchBtn = qvn::ui::NamedButton(Bevel1, "SearchBtn", QStringLiteral("&Search"));
    auto *search = new QHBoxLayout(Bevel1);
    search->addWidget(new QLabel(QStringLiteral("Search for invoices due to be created through this date:"), Bevel1));
    search->addWidget(EndDate);
    search->addWidget(SearchBtn);
    search->addStretch();

    // The heading row and the list share this fixed-pitch font so the heading's columns stay over
    // the columns of the listed lines.
    const QFont fixed(QStringLiteral("Courier New"), 9);
    Headings = qvn::ui::NamedLabel(this, "Headings",
                                   QStringLiteral("Master#   Short Name  Invoice Total Next Due   Customer#  Created"));
    Headings->setFont(fixed);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    // With wrapping off, each master stays on one line under the headings.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setFont(fixed);
    RichEdit1->setMinimumSize(560, 200);
    Label3 = qvn::ui::NamedLabel(this, "Label3", QString());

    Bevel2 = bevel(this, "Bevel2", RBShape2, "RBShape2");
    InvComm = qvn::ui::NamedEdit(Bevel2, "InvComm", 60);
    InvComm->setText(QStringLiteral("Monthly Service"));
    NewInvDate = dateBox(Bevel2, "NewInvDate");
    CalButton2 = qvn::ui::NamedBoxButton(NewInvDate, "CalButton2");
    auto *create = new QFormLayout(Bevel2);
    create->addRow(QStringLiteral("Invoice Reference/Comments:"), InvComm);
    create->addRow(QStringLiteral("Invoice Date:"), NewInvDate);

    CreateBtn = qvn::ui::NamedButton(this, "CreateBtn", QStringLiteral("Create In&voices"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ExitButn = qvn::ui::NamedButton(this, "ExitButn", QStringLiteral("&Cancel"));
    HelpBtn = qvn::ui::NamedButton(this, "HelpBtn", QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addWidget(CreateBtn);
    buttons->addWidget(ExitButn);
    buttons->addWidget(HelpBtn);

    auto *main = new QVBoxLayout(this);
    main->addWidget(Bevel1);
    main->addWidget(Headings);
    main->addWidget(RichEdit1, 1);
    main->addWidget(Label3);
    main->addWidget(Bevel2);
    main->addLayout(buttons);

    // Turns a handler member into a slot that runs it inside RunGuarded; the four action buttons
    // use it, while Cancel and Help are connected directly.
    auto guard = [this](void (TSelectRepeat::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(SearchBtn, &QPushButton::clicked, this, guard(&TSelectRepeat::SearchBtnClick));
    connect(CreateBtn, &QPushButton::clicked, this, guard(&TSelectRepeat::CreateBtnClick));
    connect(Calbutton, &QToolButton::clicked, this, guard(&TSelectRepeat::CalbuttonClick));
    connect(CalButton2, &QToolButton::clicked, this, guard(&TSelectRepeat::CalButton2Click));
    connect(ExitButn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Repeat Billing Wizard")); });
}

void TSelectRepeat::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TSelectRepeat::FormShow()
{
    RBShape1->applyHeaderColors();
    RBShape2->applyHeaderColors();
    qvn::setShortDateFormat(CompanyDatePattern());
    EndDate->setText(todayText());
    NewInvDate->setText(todayText());
    RichEdit1->clear();
    // Clearing m_due and disabling Create means a reopened wizard cannot create from a search made
    // in an earlier showing.
    m_due.clear();
    Label3->setText(QStringLiteral("Last generated invoices were dated: ") + LastRepeatDate);
    CreateBtn->setEnabled(false);
    // A range of 0 to 1 at value 0 shows an empty bar, where a 0 to 0 range would show Qt's busy
    // indicator.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
}

void TSelectRepeat::SearchBtnClick()
{
    // The previous search is cleared first, so a refused date leaves nothing to create.
    Label3->setText(QStringLiteral("Working..."));
    RichEdit1->clear();
    m_due.clear();
    CreateBtn->setEnabled(false);
    if (!IsValidDate(EndDate->text())) {
        Label3->clear();
        qvn::ui::MessageDlg(QStringLiteral("You must enter a valid date."), QStringLiteral("Search Date"),
                            MsgType::Warning);
        EndDate->setFocus();
        return;
    }
    // Parsed with the short date format that FormShow set.
    const QDate through = qvn::parseShortDate(EndDate->text());
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor when the block ends, including when FindDueMasters throws.
        // Without DataModule1, m_due stays empty and the search reports nothing due.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        if (DataModule1)
            m_due = FindDueMasters(*DataModule1->ThisDB, through);
    }
    QStringList lines;
    for (const DueMaster &m : m_due)
        lines << DueMasterLine(m, DateOrder);
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    Label3->setText(DueMastersStatus(m_due));
    // The invoice date defaults to the through date of the search.
    NewInvDate->setText(EndDate->text());
    if (m_due.isEmpty()) {
        qvn::ui::MessageDlg(QStringLiteral("There are no repeat billings due through the date you selected. Run the "
                                           "Repeat Billing List (Report Wizard) to see when repeat billings are due "
                                           "next."),
                            QStringLiteral("Repeat Billings"), MsgType::Information);
        ExitButn->setFocus();
    } else {
        CreateBtn->setEnabled(true);
        InvComm->setFocus();
    }
    qvn::setShortDateFormat(CompanyDatePattern());
}

void TSelectRepeat::CreateBtnClick()
{
    // A date that IsValidDate accepts is still refused when it is under ten characters after
    // trimming. The box is then reset to today and the user has to click again.
    if (!IsValidDate(NewInvDate->text()) || NewInvDate->text().trimmed().size() < 10) {
        NewInvDate->setFocus();
        qvn::ui::MessageDlg(QStringLiteral("Your Invoice Date is not a valid date. I will insert todays date, which "
                                           "you can then change."),
                            QStringLiteral("Invoice Date"), MsgType::Warning);
        NewInvDate->setText(todayText());
        return;
    }
    if (!DataModule1 || m_due.isEmpty())
        return;
    // Create stays disabled after a run or a failure; only a new search enables it again.
    CreateBtn->setEnabled(false);
    // The bar counts masters: with three listed, it runs from 0 to 3 as the callback reports each
    // one done.
    ProgressBar1->setRange(0, int(m_due.size()));
    ProgressBar1->setValue(0);
    Label3->setText(QStringLiteral("Working..."));
    // Lets the status text and the bar paint before the run takes over.
    ProcessMessages();
    // Only the master numbers go to the run, in the order of the list.
    QStringList masters;
    for (const DueMaster &m : m_due)
        masters << m.number;
    const RepeatRun run{NewInvDate->text(), InvComm->text()};
    const PostingContext context{LoginID, UserID, DateOrder, QDate::currentDate()};
    RepeatRunResult result;
    try {
        result = GenerateRepeatInvoices(*DataModule1->ThisDB, masters, run, context, [this](int done) {
            ProgressBar1->setValue(done);
            ProcessMessages();
        });
    } catch (const std::exception &e) {
        // The masters before the failed one are generated: a new search lists what is still due.
        Label3->clear();
        // Clearing m_due means Create cannot act on this list again without a new search.
        m_due.clear();
        ShowStandardError(e);
        return;
    }
    // Shown as the last generated date the next time the wizard opens.
    LastRepeatDate = run.invoiceDate;
    Label3->setText(QStringLiteral("Complete."));
    // The bar is filled at the end even if the callback reported fewer.
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProcessMessages();
    qvn::ui::MessageDlg(QStringLiteral("%1 invoices were generated. %2 Monthly Setups and %3 Daily Setups.")
                            .arg(result.generated)
                            .arg(result.monthly)
                            .arg(result.daily),
                        QStringLiteral("Operation Complete!"), MsgType::Information);
    setModalResult(qvn::ui::mrOk);
}

void TSelectRepeat::CalbuttonClick()
{
    if (!CalForm)
        return;
    CalForm->SetCalendarDate(EndDate->text());
    // The calendar opens 10 units below and to the right of the wizard's top left.
    CalTop = y() + 10;
    CalLeft = x() + 10;
    if (qvn::ui::ShowModal(CalForm) != qvn::ui::mrOk)
        return;
    EndDate->setText(CalForm->NDate->text());
    // A picked date runs the search at once; a cancelled calendar leaves the date and the list
    // alone.
    SearchBtnClick();
}

void TSelectRepeat::CalButton2Click()
{
    if (!CalForm)
        return;
    CalForm->SetCalendarDate(NewInvDate->text());
    // adjustSize runs first so that height() is the calendar's current height. The calendar's
    // bottom then sits 30 above the wizard's bottom edge: a wizard at y 100 with a frame 600 high
    // and a calendar 250 high gives a top of 420 and a bottom of 670. Its left is the screen x of
    // the date box's right edge.
    CalForm->adjustSize();
    CalTop = y() + frameGeometry().height() - 30 - CalForm->height();
    CalLeft = NewInvDate->mapToGlobal(QPoint(NewInvDate->width(), 0)).x();
    if (qvn::ui::ShowModal(CalForm) == qvn::ui::mrOk) {
        NewInvDate->setText(CalForm->NDate->text());
        (CreateBtn->isEnabled() ? static_cast<QWidget *>(CreateBtn) : NewInvDate)->setFocus();
    } else {
        NewInvDate->setFocus();
    }
}

void TSelectRepeat::FormClose()
{
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

void TSelectRepeat::done(int result)
{
    // Each close that passes through done, OK after a run as well as Cancel, sets the date format
    // back before the base class closes the form.
    FormClose();
    qvn::ui::Form::done(result);
}
