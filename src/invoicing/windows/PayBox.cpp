/*
 * Runs the payment wizard. Picking a customer through the shared CustListForm (with the CustPick
 * and CustPicked globals) fills the left list from ReadOpenItems and keeps the account balance in
 * m_balance. Every move between the lists, every split and every deposit ends in SetButtons, which
 * recomputes the Posted total from the right list and enables Post through PostAllowed. Partial
 * payments and deposits borrow the shared PPmtDialog, passing their limits through its two
 * globals. Post checks the date, then writes the right list through PostPayment inside a
 * PostingScope. The company short-date format is switched on at show and switched back to
 * month-first when the form closes.
 */
#include "invoicing/windows/PayBox.h"

#include "invoicing/LineArithmetic.h"
#include "invoicing/PaymentPosting.h"
#include "invoicing/windows/PPmtDialog.h"
#include "masterdata/windows/CustListForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/session/DataModule.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TPayBox> PayBox;

namespace {

using qvn::Decimal;
using qvn::ui::MsgType;

// Today's date in the company's date pattern. It is the payment date's default, and it replaces a
// date that Post refuses.
QString todayText()
{
    return qvn::formatShortDate(QDate::currentDate(), CompanyDatePattern());
}

// Every item read from a list comes back from the UserRole data, never from the entry's shown
// text.
PaymentItem itemOf(const QListWidgetItem *entry)
{
    return entry->data(Qt::UserRole).value<PaymentItem>();
}

// ExtendedSelection lets several entries be picked for one move. The left list is sorted, while
// the right one keeps the order entries arrive in, so a new deposit lands at the bottom, where
// AccountDepClick selects it.
QListWidget *itemList(QWidget *parent, const char *name, bool sorted)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(sorted);
    list->setFont(QFont(QStringLiteral("Courier New"), 9));
    return list;
}

QPushButton *mover(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    QPushButton *b = qvn::ui::NamedButton(parent, name, caption);
    b->setToolTip(hint);
    b->setMaximumWidth(40);
    return b;
}

// The status text is set only when the customer list form exists.
void pickingHint(const QString &text)
{
    if (CustListForm)
        CustListForm->setStatusPanelText(1, text);
}

} // namespace

TPayBox::TPayBox(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("PBoxForm"))
{
    setObjectName(QStringLiteral("PayBox"));
    setWindowTitle(QStringLiteral("Payment Wizard"));

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel1"));
    Shape1 = new FrameShape(header);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->coverParent();
    BitBtn3 = new QToolButton(header);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setText(QStringLiteral("Customer..."));
    BitBtn3->setToolTip(QStringLiteral("Select Customer"));
    PCustName = qvn::ui::NamedLabel(header, "PCustName", QString());
    PCustNum = qvn::ui::NamedLabel(header, "PCustNum", QString());
    Sname = qvn::ui::NamedLabel(header, "Sname", QString());
    PCustPhone = qvn::ui::NamedLabel(header, "PCustPhone", QString());
    PCustBal = qvn::ui::NamedLabel(header, "PCustBal", QString());
    // The mask allows only digits in a fixed 99/99/9999 layout, with "_" marking each position not
    // yet typed.
    PmtDate = qvn::ui::NamedEdit(header, "PmtDate", 10);
    PmtDate->setInputMask(QStringLiteral("99/99/9999;_"));
    PmtDate->setMaximumWidth(110);
    Calbutton = qvn::ui::NamedBoxButton(PmtDate, "Calbutton");
    PNotes = qvn::ui::NamedEdit(header, "PNotes", 25);
    PAmt = qvn::ui::NamedEdit(header, "PAmt", 10);
    PAmt->setMaximumWidth(110);

    auto *top = new QGridLayout(header);
    top->addWidget(BitBtn3, 0, 0, 2, 1);
    top->addWidget(PCustName, 0, 1);
    top->addWidget(PCustNum, 0, 2);
    top->addWidget(Sname, 1, 1);
    top->addWidget(PCustPhone, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Account Balance:"), header), 0, 3);
    top->addWidget(PCustBal, 0, 4);
    top->addWidget(new QLabel(QStringLiteral("Payment Date:"), header), 2, 0);
    top->addWidget(PmtDate, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("Paid Amount:"), header), 2, 3);
    top->addWidget(PAmt, 2, 4);
    top->addWidget(new QLabel(QStringLiteral("Statement  Note:"), header), 3, 0);
    top->addWidget(PNotes, 3, 1, 1, 2);

    SrcList = itemList(this, "SrcList", true);
    DstList = itemList(this, "DstList", false);
    // These filters let Return or Enter in either list move its selection, and let the arrow and
    // paging keys on the left list update the Partial Payment button (see eventFilter).
    SrcList->installEventFilter(this);
    DstList->installEventFilter(this);
    IncludeBtn = mover(this, "IncludeBtn", QStringLiteral(">"), QStringLiteral("Move one record right"));
    IncAllBtn = mover(this, "IncAllBtn", QStringLiteral(">>"), QStringLiteral("Move all records right"));
    ExcludeBtn = mover(this, "ExcludeBtn", QStringLiteral("<"), QStringLiteral("Move one record left"));
    ExAllBtn = mover(this, "ExAllBtn", QStringLiteral("<<"), QStringLiteral("Move all records left"));
    auto *movers = new QVBoxLayout;
    movers->addStretch();
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        movers->addWidget(b);
    movers->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Open Invoices / Deposits:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Items you are posting as paid:"), this), 0, 2);
    lists->addWidget(SrcList, 1, 0);
    lists->addLayout(movers, 1, 1);
    lists->addWidget(DstList, 1, 2);

    PPmtBtn = qvn::ui::NamedButton(this, "PPmtBtn", QStringLiteral("Partial Pay&ment"));
    AccountDep = qvn::ui::NamedButton(this, "AccountDep", QStringLiteral("Add &Deposit on Account"));
    IPostedAmt = qvn::ui::NamedLabel(this, "IPostedAmt", QStringLiteral("0.00"));
    auto *note = new QLabel(
        QStringLiteral("The Post Button will activate when the PAID amount equals the right windows POSTED amount."),
        this);
    note->setStyleSheet(QStringLiteral("color: red"));
    OKBtn = qvn::ui::NamedButton(this, "OKBtn", QStringLiteral("&Post"));
    CancelBtn = qvn::ui::NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = qvn::ui::NamedButton(this, "HelpBtn", QStringLiteral("Help"));
    auto *under = new QHBoxLayout;
    under->addWidget(PPmtBtn);
    under->addWidget(AccountDep);
    under->addStretch();
    under->addWidget(new QLabel(QStringLiteral("Posted:"), this));
    under->addWidget(IPostedAmt);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto *main = new QVBoxLayout(this);
    main->addWidget(header);
    main->addLayout(lists, 1);
    main->addLayout(under);
    main->addWidget(note);
    main->addLayout(buttons);

    // Wraps a member handler in a parameterless lambda run through RunGuarded. A signal's
    // arguments, such as textChanged's string, are simply not passed on.
    auto guard = [this](void (TPayBox::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(BitBtn3, &QToolButton::clicked, this, guard(&TPayBox::BitBtn3Click));
    connect(Calbutton, &QToolButton::clicked, this, guard(&TPayBox::CalbuttonClick));
    connect(IncludeBtn, &QPushButton::clicked, this, guard(&TPayBox::IncludeBtnClick));
    connect(IncAllBtn, &QPushButton::clicked, this, guard(&TPayBox::IncAllBtnClick));
    connect(ExcludeBtn, &QPushButton::clicked, this, guard(&TPayBox::ExcludeBtnClick));
    connect(ExAllBtn, &QPushButton::clicked, this, guard(&TPayBox::ExcAllBtnClick));
    // A single click only updates the Partial Payment button. A double-click moves the entry, just
    // as the arrow buttons do.
    connect(SrcList, &QListWidget::itemClicked, this, guard(&TPayBox::SrcListClick));
    connect(SrcList, &QListWidget::itemDoubleClicked, this, guard(&TPayBox::IncludeBtnClick));
    connect(DstList, &QListWidget::itemDoubleClicked, this, guard(&TPayBox::ExcludeBtnClick));
    // This fires on every edit, including the setText of "0.00" in startEmpty, so PAmtChange also
    // runs whenever the form is reset.
    connect(PAmt, &QLineEdit::textChanged, this, guard(&TPayBox::PAmtChange));
    connect(PPmtBtn, &QPushButton::clicked, this, guard(&TPayBox::PPmtBtnClick));
    connect(AccountDep, &QPushButton::clicked, this, guard(&TPayBox::AccountDepClick));
    connect(OKBtn, &QPushButton::clicked, this, guard(&TPayBox::OKBtnClick));
    // Cancel closes without writing anything.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { qvn::sys::ShowHelpTopic(QStringLiteral("Payment Wizard")); });
}

QList<PaymentItem> TPayBox::items(const QListWidget *list) const
{
    QList<PaymentItem> all;
    for (int i = 0; i < list->count(); ++i)
        all << itemOf(list->item(i));
    return all;
}

// The entry shows PaymentItemText and carries the item itself as UserRole data. In the sorted left
// list, the entry takes its sorted place rather than the end.
void TPayBox::addItem(QListWidget *list, const PaymentItem &item)
{
    auto *entry = new QListWidgetItem(PaymentItemText(item));
    entry->setData(Qt::UserRole, QVariant::fromValue(item));
    list->addItem(entry);
}

// ---- showing --------------------------------------------------------------------------------------------------

void TPayBox::showEvent(QShowEvent *event)
{
    // The base show runs first, then the full reset, so each showing starts with no customer and
    // empty lists.
    qvn::ui::Form::showEvent(event);
    FormShow();
}

// Called on show and again after each customer pick, so a second customer never keeps the first
// one's items, balance or paid amount.
void TPayBox::startEmpty()
{
    PCustBal->setText(QStringLiteral("0.00"));
    m_balance = Decimal();
    SrcList->clear();
    DstList->clear();
    OKBtn->setEnabled(false);
    PmtDate->setText(todayText());
    PAmt->setText(QStringLiteral("0.00"));
    PNotes->clear();
}

// Partial Payment and Deposit stay disabled until a customer is picked. The date format set here
// lasts until FormClose. SetButtons after startEmpty disables all four move buttons, because both
// lists are empty.
void TPayBox::FormShow()
{
    Shape1->applyHeaderColors();
    setWindowTitle(QStringLiteral("Payment Wizard"));
    PPmtBtn->setEnabled(false);
    AccountDep->setEnabled(false);
    for (QLabel *l : {PCustName, PCustNum, Sname, PCustPhone})
        l->clear();
    qvn::setShortDateFormat(CompanyDatePattern());
    startEmpty();
    SetButtons();
    BitBtn3->setFocus();
}

void TPayBox::FormClose()
{
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

// Closing through done always restores the month-first date format before the base class finishes
// the close.
void TPayBox::done(int result)
{
    FormClose();
    qvn::ui::Form::done(result);
}

// ---- the customer and its open items --------------------------------------------------------------------------

void TPayBox::BitBtn3Click()
{
    // Returns without a word when either the customer list or the data module is missing.
    if (!CustListForm || !DataModule1)
        return;
    // CustPicked is cleared first, so a pick left over from an earlier run is not taken.
    // CustPickMode is on only while the list is shown modally.
    CustPicked = false;
    CustPickMode = true;
    pickingHint(QStringLiteral("Double-click on customer or press <enter> to select."));
    qvn::ui::ShowModal(CustListForm);
    pickingHint(QStringLiteral("Right-click mouse or select from menu bar."));
    CustPickMode = false;
    // A cancelled pick, or a customer with a blank name, leaves the wizard as it was.
    if (!CustPicked || CustPick.CustName.trimmed().isEmpty())
        return;
    PCustName->setText(CustPick.CustName);
    PCustNum->setText(CustPick.CustNo);
    Sname->setText(CustPick.CShortName);
    PCustPhone->setText(CustPick.CustPh1);
    startEmpty();
    const CustomerOpenItems open = ReadOpenItems(*DataModule1->ThisDB, CustPick.CustNo, DateOrder);
    for (const PaymentItem &item : open.items)
        addItem(SrcList, item);
    m_balance = open.balance;
    SetButtons();
    PCustBal->setText(ShownAmount(m_balance));
    // A zero or negative balance brings only a notice. Deposit is still enabled below, so a
    // deposit on account can be posted for such a customer.
    if (!(m_balance > Decimal()))
        qvn::ui::MessageDlg(QString::fromLatin1(kNoBalanceText), QStringLiteral("Please Note"), MsgType::Information);
    AccountDep->setEnabled(true);
    PmtDate->setFocus();
}

// ---- moving items ---------------------------------------------------------------------------------------------

int TPayBox::GetFirstSelection(const QListWidget *list) const
{
    // Returns -1 when nothing is selected; SetItem clamps that to row 0.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

void TPayBox::MoveSelected(QListWidget *list, QListWidget *destination)
{
    // Walks from the bottom, so taking an entry never shifts the rows still to be visited. For
    // example, with rows 1 and 3 selected, row 3 is taken, then row 1. The right list then
    // receives them bottom first. The item is copied before the entry is freed.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!list->item(i)->isSelected())
            continue;
        const PaymentItem item = itemOf(list->item(i));
        delete list->takeItem(i);
        addItem(destination, item);
    }
}

// The index is clamped to the shortened list. For example, if row 4 was the first selected and the
// list now has 3 entries, row 2 is selected, so the neighbour of the moved entries is ready for
// the next move. On an empty list only the focus and the buttons change.
void TPayBox::SetItem(QListWidget *list, int index)
{
    list->setFocus();
    if (list->count() > 0) {
        const int row = std::clamp(index, 0, list->count() - 1);
        list->clearSelection();
        list->setCurrentRow(row);
        list->item(row)->setSelected(true);
    }
    SetButtons();
}

void TPayBox::SetButtons()
{
    // The left buttons depend only on the left list having entries, and the right buttons only on
    // the right list.
    const bool left = SrcList->count() > 0, right = DstList->count() > 0;
    IncludeBtn->setEnabled(left);
    IncAllBtn->setEnabled(left);
    ExcludeBtn->setEnabled(right);
    ExAllBtn->setEnabled(right);
    UpdatePostedTotal();
}

// The total is recomputed from the whole right list each time, and Post depends on that list
// together with the typed paid amount, as PostAllowed judges them.
void TPayBox::UpdatePostedTotal()
{
    const QList<PaymentItem> paid = items(DstList);
    IPostedAmt->setText(ShownAmount(PostedTotal(paid)));
    OKBtn->setEnabled(PostAllowed(paid, PAmt->text()));
}

void TPayBox::IncludeBtnClick()
{
    // With nothing on the left, the user is told so and sent back to the customer button.
    if (SrcList->count() == 0) {
        qvn::ui::MessageDlg(QStringLiteral("There are no records to move to the right (post) box."),
                            QStringLiteral("Payment Wizard"), MsgType::Information);
        BitBtn3->setFocus();
        return;
    }
    // The first selected row is taken before the move, so the selection can stay near where the
    // moved entries were.
    const int first = GetFirstSelection(SrcList);
    MoveSelected(SrcList, DstList);
    SetItem(SrcList, first);
}

void TPayBox::ExcludeBtnClick()
{
    if (DstList->count() == 0) {
        qvn::ui::MessageDlg(QStringLiteral("There are no records to move to the left box."),
                            QStringLiteral("Payment Wizard"), MsgType::Information);
        BitBtn3->setFocus();
        return;
    }
    const int first = GetFirstSelection(DstList);
    MoveSelected(DstList, SrcList);
    SetItem(DstList, first);
}

void TPayBox::moveAll(QListWidget *from, QListWidget *to)
{
    // The items are copied before clear, because clear deletes the entries along with their data.
    const QList<PaymentItem> all = items(from);
    from->clear();
    for (const PaymentItem &item : all)
        addItem(to, item);
}

void TPayBox::IncAllBtnClick()
{
    // An empty left list goes through IncludeBtnClick only for its message.
    if (SrcList->count() == 0) {
        IncludeBtnClick();
        return;
    }
    moveAll(SrcList, DstList);
    // Once everything is on the right, no open item is left to pay partly.
    PPmtBtn->setEnabled(false);
    SetItem(SrcList, 0);
}

void TPayBox::ExcAllBtnClick()
{
    if (DstList->count() == 0) {
        ExcludeBtnClick();
        return;
    }
    moveAll(DstList, SrcList);
    // The left list has entries again, so Partial Payment is offered.
    PPmtBtn->setEnabled(true);
    SetItem(DstList, 0);
}

void TPayBox::SrcListClick()
{
    const QListWidgetItem *current = SrcList->currentItem();
    // Enabled only when the current item is one PartlyPayable accepts, and disabled when there is
    // no current item.
    PPmtBtn->setEnabled(current && PartlyPayable(itemOf(current)));
}

bool TPayBox::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == SrcList || watched == DstList) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true stops Return and Enter from going on to other handlers after they
            // have moved the selection.
            RunGuarded([this, watched] { watched == SrcList ? IncludeBtnClick() : ExcludeBtnClick(); });
            return true;
        }
    }
    // Moving through the open items with the keys picks an item as a click does.
    if (watched == SrcList && event->type() == QEvent::KeyRelease) {
        static const QList<int> moves{Qt::Key_Up,  Qt::Key_Down,   Qt::Key_Home,
                                      Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
        if (moves.contains(static_cast<QKeyEvent *>(event)->key()))
            RunGuarded([this] { SrcListClick(); });
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

// ---- amounts --------------------------------------------------------------------------------------------------

void TPayBox::PAmtChange()
{
    // An empty box is skipped, so clearing the amount to retype it brings no refusal.
    if (PAmt->text().trimmed().isEmpty())
        return;
    if (const std::optional<Notice> refusal = PaidAmountRefusal(PAmt->text())) {
        ShowNotice(*refusal);
        PAmt->setFocus();
        return;
    }
    // Once the paid amount covers the whole balance, as PaysWholeBalance judges, all remaining
    // open items move right by themselves. The caret is put back at the end so typing can
    // continue.
    if (PaysWholeBalance(PaidBoxAmount(PAmt->text()), m_balance) && SrcList->count() > 0) {
        moveAll(SrcList, DstList);
        PPmtBtn->setEnabled(false);
        SetButtons();
        PAmt->setCursorPosition(int(PAmt->text().size()));
    }
    // Runs after every accepted change, so Post follows the typed amount key by key.
    UpdatePostedTotal();
}

void TPayBox::PPmtBtnClick()
{
    // With no open items, or no amount dialog, the button turns itself off and beeps.
    if (SrcList->count() == 0 || !PPmtDialog) {
        PPmtBtn->setEnabled(false);
        QApplication::beep();
        return;
    }
    QListWidgetItem *current = SrcList->currentItem();
    // With no current entry, the top entry of the left list is the one paid partly.
    if (!current)
        current = SrcList->item(0);
    const PaymentItem item = itemOf(current);
    // An item with a blank date is refused with a beep, before the dialog is shown.
    if (item.date.trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    PPmtAmountDue = StoredAmount(item.amount);
    PPmtDialog->setWindowTitle(QStringLiteral("Partial Payment"));
    PPmtDialog->PPAmt->setText(QStringLiteral("0.00"));
    PPmtDialog->Label1->setText(QStringLiteral("Invoice: ") + item.number + QStringLiteral("   Date: ") +
                                item.date.trimmed());
    if (qvn::ui::ShowModal(PPmtDialog) != qvn::ui::mrOk)
        return;
    // An unparsable amount counts as zero. The paid part goes to the right list, while the rest
    // replaces the original entry's text and data in place, so the item stays open on the left
    // with its smaller amount.
    const PartialSplit split = SplitPartialPayment(item, PaidAmountOf(PPmtDialog->PPAmt->text()).value_or(Decimal()));
    addItem(DstList, split.paid);
    current->setText(PaymentItemText(split.rest));
    current->setData(Qt::UserRole, QVariant::fromValue(split.rest));
    SetButtons();
    SrcList->setFocus();
    SrcList->setCurrentItem(current);
}

void TPayBox::AccountDepClick()
{
    // Nothing happens without the amount dialog.
    if (!PPmtDialog)
        return;
    PPmtDialog->setWindowTitle(QStringLiteral("Deposit on Account"));
    PPmtDialog->Label1->setText(QStringLiteral("Invoice: DEPOSIT     Date: ") + PmtDate->text());
    PPmtDialog->PPAmt->setText(QStringLiteral("0.00"));
    PPmtAmountDue = QStringLiteral("0");
    PPmtDepositMode = 1;
    const int answer = qvn::ui::ShowModal(PPmtDialog);
    PPmtDepositMode = 0;
    if (answer != qvn::ui::mrOk)
        return;
    // The deposit takes the payment date as typed and goes to the bottom of the unsorted right
    // list, where the row set below selects it.
    addItem(DstList, DepositItem(PmtDate->text(), PaidAmountOf(PPmtDialog->PPAmt->text()).value_or(Decimal())));
    SetButtons();
    DstList->setFocus();
    DstList->setCurrentRow(DstList->count() - 1);
}

void TPayBox::CalbuttonClick()
{
    if (!CalForm)
        return;
    CalForm->SetCalendarDate(PmtDate->text());
    // The wizard's position is stored in CalTop and CalLeft before the calendar is shown.
    CalTop = y();
    CalLeft = x();
    // On OK the picked date is taken and focus moves on to the note. Otherwise focus returns to
    // the date.
    if (qvn::ui::ShowModal(CalForm) == qvn::ui::mrOk) {
        PmtDate->setText(CalForm->NDate->text());
        PNotes->setFocus();
    } else {
        PmtDate->setFocus();
    }
}

// ---- posting --------------------------------------------------------------------------------------------------

void TPayBox::OKBtnClick()
{
    // A refused date gets the focus and a notice, and is then replaced by today's date.
    if (const std::optional<Notice> refusal = PaymentDateRefusal(PmtDate->text())) {
        PmtDate->setFocus();
        ShowNotice(*refusal);
        PmtDate->setText(todayText());
        return;
    }
    // A blank statement note is posted as "Payment".
    if (PNotes->text().trimmed().isEmpty())
        PNotes->setText(QStringLiteral("Payment"));
    if (!DataModule1)
        return;
    // While a posting is open or the database is in a transaction, Post only beeps and nothing is
    // written.
    if (PostingIsOpen() || DataModule1->ThisDB->inTransaction()) {
        QApplication::beep();
        return;
    }
    // The scope is held until the method returns, so it covers the whole posting and its error
    // handling.
    const PostingScope posting;
    const PaymentPosting input{items(DstList), PmtDate->text(), PNotes->text(), PCustNum->text(), Sname->text()};
    try {
        PostPayment(*DataModule1->ThisDB, input, {LoginID, UserID, DateOrder, QDate::currentDate()});
    } catch (const PaymentItemError &e) {
        // After an item error's notice, control goes on to close the form with mrOk.
        ShowNotice(e.notice());
    } catch (const std::exception &e) {
        ShowStandardError(e);
        // The payment stays as typed, to be posted again once the message's question is settled.
        if (KeepsTyped(e))
            return;
    }
    // Reached after a successful posting, after an item error, and after any other standard error
    // that KeepsTyped does not claim. Exceptions of other kinds pass on to RunGuarded.
    setModalResult(qvn::ui::mrOk);
}
