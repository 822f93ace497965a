/*
 * Receiving Wizard dialog: a PO number is found, its lines fill a grid where only In Today can be
 * typed in, and Post records those quantities as a receipt under a receiver number and date.
 * LoadBtnClick reads the lines through LoadReceiving and fills the grid and the three totals. The
 * itemChanged handler recomputes a row's balance after each In Today edit. PostBtnClick checks the
 * entry, refuses with a focused control and a message, or posts through PostReceipt and clears the
 * grid. m_filling is on while code fills cells, so that filling does not re-enter the balance
 * calculation. The tables opened on show and on load are closed when the dialog ends.
 */
#include "purchasing/windows/RecvWiz.h"

#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TRecvWiz> RecvWiz;

namespace {

using qvn::ui::MsgType;

// The grid's column order; ColCount is the column count, and setRow's cell list and gridRows
// follow the same order.
enum Column { ColDescription, ColCode, ColCost, ColOrdered, ColType, ColToDate, ColInToday, ColBalance, ColCount };

QString todayText()
{
    // Today in the company's short date pattern, used as the default and reset receiver date.
    return qvn::formatShortDate(QDate::currentDate(), CompanyDatePattern());
}

// The In Today editor: digits, "-" and "." only, at most ten characters.
class InTodayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *box = qobject_cast<QLineEdit *>(editor)) {
            // Only typing in the editor is limited; texts set by code (All, None, refuse) do not
            // pass through this validator.
            box->setMaxLength(10);
            box->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-.0-9]{0,10}")), box));
        }
        return editor;
    }
};

// A panel with a FrameShape covering it as its backdrop. The shape comes back through the
// reference so FormShow can recolour it.
QWidget *panel(QWidget *parent, const char *shapeName, FrameShape *&shape)
{
    auto *p = new QWidget(parent);
    shape = new FrameShape(p);
    shape->setObjectName(QString::fromLatin1(shapeName));
    shape->coverParent();
    return p;
}

QToolButton *speedButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

} // namespace

TRecvWiz::TRecvWiz(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("RcvrForm"))
{
    setObjectName(QStringLiteral("RecvWiz"));
    setWindowTitle(QString::fromLatin1(kReceivingCaption));

    QWidget *top = panel(this, "RecvShape1", RecvShape1);
    top->setObjectName(QStringLiteral("Panel1"));
    PONum = qvn::ui::NamedEdit(top, "PONum", 10);
    LoadBtn = qvn::ui::NamedButton(top, "LoadBtn", QStringLiteral("&Find"));
    LoadBtn->setDefault(true);
    CBFilter = qvn::ui::NamedCheckBox(top, "CBFilter", QStringLiteral("&Show Open Items Only"));
    Label7 = qvn::ui::NamedLabel(top, "Label7", QStringLiteral(" "));
    QFont bold = Label7->font();
    bold.setBold(true);
    Label7->setFont(bold);
    Label7->setAlignment(Qt::AlignCenter);
    RDate = qvn::ui::NamedEdit(top, "RDate", 10);
    // The mask fills unfilled places with blanks, so FormShow and CalbuttonClick judge how much of
    // a date was typed by its trimmed length.
    RDate->setInputMask(QStringLiteral("99/99/9999; "));
    RDate->setMaximumWidth(110);
    Calbutton = qvn::ui::NamedBoxButton(RDate, "Calbutton");
    Calbutton->setToolTip(QStringLiteral("Calendar"));
    RNum = qvn::ui::NamedEdit(top, "RNum", 9);
    RecAllBtn = qvn::ui::NamedButton(top, "RecAllBtn", QStringLiteral("&All"));
    NoneBtn = qvn::ui::NamedButton(top, "NoneBtn", QStringLiteral("&None"));
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("Enter PO Number:"), top));
    find->addWidget(PONum);
    find->addWidget(LoadBtn);
    find->addWidget(CBFilter);
    find->addWidget(Label7, 1);
    auto *receiver = new QHBoxLayout;
    receiver->addWidget(new QLabel(QStringLiteral("Receiver Date:"), top));
    receiver->addWidget(RDate);
    receiver->addWidget(new QLabel(QStringLiteral("Receiver #:"), top));
    receiver->addWidget(RNum);
    receiver->addStretch();
    receiver->addWidget(RecAllBtn);
    receiver->addWidget(NoneBtn);
    auto *topRows = new QVBoxLayout(top);
    topRows->addLayout(find);
    topRows->addLayout(receiver);

    // Starts with one row; emptyGrid and LoadBtnClick keep at least one row at all times.
    StringGrid1 = new QTableWidget(1, ColCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setObjectName(QStringLiteral("HeaderControl1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Product Description"), QStringLiteral("Product#"),
                                            QStringLiteral("Unit Cost"), QStringLiteral("Ordered"), QStringLiteral("T"),
                                            QStringLiteral("To Date"), QStringLiteral("In Today"),
                                            QStringLiteral("Bal. Due")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger starts editing, but setRow makes only the In Today items editable, so the other
    // columns stay read-only.
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setItemDelegateForColumn(ColInToday, new InTodayDelegate(StringGrid1));
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // The heading of the current column keeps the font of the others.
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setMinimumSize(600, 200);

    QWidget *bottom = panel(this, "RecvShape2", RecvShape2);
    bottom->setObjectName(QStringLiteral("Panel2"));
    TotOrder = qvn::ui::NamedLabel(bottom, "TotOrder", QString());
    RecToDate = qvn::ui::NamedLabel(bottom, "RecToDate", QString());
    OpenAmt = qvn::ui::NamedLabel(bottom, "OpenAmt", QString());
    Label8 = qvn::ui::NamedLabel(bottom, "Label8", QString());
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignCenter);
    Label8->setMinimumHeight(33);
    PostBtn = qvn::ui::NamedButton(bottom, "PostBtn", QStringLiteral("&Post"));
    SpeedButton14 = speedButton(bottom, "SpeedButton14", QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    InvClose = speedButton(bottom, "InvClose", QStringLiteral("Close"), QStyle::SP_DialogCloseButton);
    auto *totals = new QHBoxLayout;
    for (auto [caption, label] : {std::pair{"Ordered:", TotOrder}, {"Received:", RecToDate}, {"Due:", OpenAmt}}) {
        totals->addWidget(new QLabel(QString::fromLatin1(caption), bottom));
        totals->addWidget(label);
        totals->addSpacing(12);
    }
    totals->addStretch();
    totals->addWidget(PostBtn);
    totals->addWidget(SpeedButton14);
    totals->addWidget(InvClose);
    auto *bottomRows = new QVBoxLayout(bottom);
    bottomRows->addLayout(totals);
    bottomRows->addWidget(Label8);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *main = new QVBoxLayout(this);
    main->addWidget(top);
    main->addWidget(StringGrid1, 1);
    main->addWidget(bottom);
    main->addWidget(StatusBar1);

    StringGrid1->setFont(FontFromRecord(BodyFont));
    const QFontMetrics metrics(font());
    // width(n) is the width of n 'X' characters measured in the form's font; the grid's font was
    // set to the body font just above.
    const auto width = [&](int x) { return metrics.horizontalAdvance(QString(x, QLatin1Char('X'))); };
    StringGrid1->setColumnWidth(ColDescription, width(22));
    StringGrid1->setColumnWidth(ColCode, width(21));
    for (int c : {int(ColCost), int(ColToDate), int(ColInToday)})
        StringGrid1->setColumnWidth(c, width(9));
    StringGrid1->setColumnWidth(ColOrdered, width(8));
    StringGrid1->setColumnWidth(ColType, metrics.horizontalAdvance(QStringLiteral("Xx")));
    CBFilter->setChecked(false);

    // Wraps a member handler in a slot that calls it through RunGuarded; show and done go through
    // RunGuarded the same way.
    auto guard = [this](void (TRecvWiz::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(PONum, &QLineEdit::textChanged, this, guard(&TRecvWiz::PONumChange));
    connect(LoadBtn, &QPushButton::clicked, this, guard(&TRecvWiz::LoadBtnClick));
    connect(CBFilter, &QCheckBox::clicked, this, guard(&TRecvWiz::CBFilterClick));
    connect(Calbutton, &QToolButton::clicked, this, guard(&TRecvWiz::CalbuttonClick));
    connect(RecAllBtn, &QPushButton::clicked, this, guard(&TRecvWiz::RecAllBtnClick));
    connect(NoneBtn, &QPushButton::clicked, this, guard(&TRecvWiz::NoneBtnClick));
    connect(PostBtn, &QPushButton::clicked, this, guard(&TRecvWiz::PostBtnClick));
    connect(InvClose, &QToolButton::clicked, this, guard(&TRecvWiz::InvCloseClick));
    connect(SpeedButton14, &QToolButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Receiving Wizard")); });
    // Recomputes the balance after an In Today change. Fills done inside m_filling are skipped.
    // Texts set by code outside it, as in All, None and refuse, also pass through here.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == ColInToday)
            StringGrid1SetEditText(item->row());
    });
}

// ---- grid -----------------------------------------------------------------------------------------------------

void TRecvWiz::emptyGrid()
{
    // clearContents removes every item and one row is kept. That row has no items, so gridRows
    // skips it and the loops over In Today find nothing.
    m_filling = true;
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    m_filling = false;
    StringGrid1->setCurrentCell(0, ColInToday);
}

// Writes one loaded line as eight fresh items under m_filling; the In Today item alone is editable
// and is marked yellow.
void TRecvWiz::setRow(int row, const ReceivingRow &line)
{
    m_filling = true;
    const QStringList cells{line.description, line.code,   line.unitCost, line.ordered,
                            line.type,        line.toDate, line.inToday,  line.balance};
    for (int c = 0; c < ColCount; ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        // Only In Today is picked and typed in.
        item->setFlags(c == ColInToday ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                       : Qt::ItemIsEnabled);
        if (c == ColInToday)
            item->setBackground(QColor(Qt::yellow));
        StringGrid1->setItem(row, c, item);
    }
    m_filling = false;
}

std::vector<ReceivingRow> TRecvWiz::gridRows() const
{
    // Rows with no Type item are left out, which is only the blank row of an empty grid. Each kept
    // row copies all eight texts, with an empty text for a missing item.
    std::vector<ReceivingRow> rows;
    const auto cell = [this](int r, int c) {
        const QTableWidgetItem *item = StringGrid1->item(r, c);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        if (!StringGrid1->item(r, ColType))
            continue;
        rows.push_back({cell(r, ColDescription), cell(r, ColCode), cell(r, ColCost), cell(r, ColOrdered),
                        cell(r, ColType), cell(r, ColToDate), cell(r, ColInToday), cell(r, ColBalance)});
    }
    return rows;
}

void TRecvWiz::focusCell(int row)
{
    StringGrid1->setFocus();
    StringGrid1->setCurrentCell(row, ColInToday);
}

void TRecvWiz::StringGrid1SetEditText(int row)
{
    // The balance is computed from the Ordered, To Date and In Today texts. It is written under
    // m_filling, and nothing is done on a row with no balance item.
    const auto cell = [this, row](int c) {
        return StringGrid1->item(row, c) ? StringGrid1->item(row, c)->text() : QString();
    };
    if (QTableWidgetItem *balance = StringGrid1->item(row, ColBalance)) {
        m_filling = true;
        balance->setText(ReceivingBalance(cell(ColOrdered), cell(ColToDate), cell(ColInToday)));
        m_filling = false;
    }
}

void TRecvWiz::RecAllBtnClick()
{
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (QTableWidgetItem *today = StringGrid1->item(r, ColInToday)) {
            // Ordered and To Date are dereferenced directly because only setRow makes items, and
            // it makes all eight, so any row with an In Today item has them. In Today gets the
            // quantity still outstanding.
            today->setText(ReceivingOutstanding(StringGrid1->item(r, ColOrdered)->text(),
                                                StringGrid1->item(r, ColToDate)->text()));
            StringGrid1SetEditText(r);
        }
    // After All, Post is enabled and focused so the receipt can be posted straight away.
    PostBtn->setEnabled(true);
    PostBtn->setFocus();
}

void TRecvWiz::NoneBtnClick()
{
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (QTableWidgetItem *today = StringGrid1->item(r, ColInToday)) {
            // Each filled row is set to "0" and its balance recomputed, so the balance returns to
            // Ordered against To Date.
            today->setText(QStringLiteral("0"));
            StringGrid1SetEditText(r);
        }
    StringGrid1->setFocus();
}

// ---- showing --------------------------------------------------------------------------------------------------

void TRecvWiz::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // FormShow runs after the base class's show handling, each time the dialog is shown.
    RunGuarded([this] { FormShow(); });
}

void TRecvWiz::setNote(const QString &text, bool red)
{
    Label8->setStyleSheet(red ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    Label8->setText(text);
}

void TRecvWiz::setStatus(const QString &text)
{
    StatusBar1->showMessage(text);
}

QString TRecvWiz::statusText() const
{
    return StatusBar1->currentMessage();
}

void TRecvWiz::FormShow()
{
    // Each show resets the note, totals, PO number, receiver number, grid and buttons, so nothing
    // from the last use carries over.
    setNote(QString::fromLatin1(kReceivingNote), false);
    RecvShape1->applyHeaderColors();
    RecvShape2->applyHeaderColors();
    TotOrder->clear();
    RecToDate->clear();
    OpenAmt->clear();
    LoadBtn->setEnabled(false);
    setStatus(QStringLiteral("Enter a PO number and select the Find button..."));
    qvn::setShortDateFormat(CompanyDatePattern());
    // A date shorter than 7 characters after trimming counts as not entered and becomes today; a
    // longer one from the last use is kept.
    if (RDate->text().trimmed().size() < 7)
        RDate->setText(todayText());
    if (DataModule1) {
        // These two tables, with PODtlTbl opened on load, are the ones closeTables closes.
        DataModule1->NxtRecvNumbTbl->open();
        if (!DataModule1->ProdTbl->isOpen())
            DataModule1->ProdTbl->open();
    }
    PONum->clear();
    LoadBtn->setEnabled(false);
    RNum->setText(QString::fromLatin1(kAutoReceiver));
    emptyGrid();
    PostBtn->setEnabled(false);
    PONum->setFocus();
}

void TRecvWiz::PONumChange()
{
    // Find is enabled only while the PO number is not blank.
    LoadBtn->setEnabled(!PONum->text().trimmed().isEmpty());
}

void TRecvWiz::CBFilterClick()
{
    // With a number typed, turning the filter on or off reloads the order at once.
    if (!PONum->text().trimmed().isEmpty())
        LoadBtnClick();
    else
        PONum->setFocus();
}

// ---- load -----------------------------------------------------------------------------------------------------

void TRecvWiz::LoadBtnClick()
{
    setNote(QString::fromLatin1(kReceivingNote), false);
    Label7->setText(QStringLiteral(" "));
    emptyGrid();
    ProcessMessages();
    if (!DataModule1)
        return;
    // Opened on first use; the grid is emptied before this, so a failed load leaves the blank row.
    qvn::db::Table &lines = *DataModule1->PODtlTbl;
    if (!lines.isOpen())
        lines.open();
    const bool openOnly = CBFilter->isChecked();
    const ReceivingList list = LoadReceiving(lines, PONum->text(), openOnly);
    // At least one row stays: a list of zero rows leaves the blank row from emptyGrid.
    StringGrid1->setRowCount(std::max<int>(1, int(list.rows.size())));
    for (int r = 0; r < int(list.rows.size()); ++r)
        setRow(r, list.rows[std::size_t(r)]);
    RecToDate->setText(list.received.toShortest());
    TotOrder->setText(list.ordered.toShortest());
    OpenAmt->setText(list.open().toShortest());
    // All is offered only while something is still open (list.open() above zero), and then focus
    // goes to the first In Today cell.
    RecAllBtn->setEnabled(list.open() > qvn::Decimal());
    if (RecAllBtn->isEnabled())
        focusCell(0);
    switch (ReceivingStateOf(list, openOnly)) {
    case ReceivingLoadState::Open:
    case ReceivingLoadState::Closed:
        // The line count is the grid's row count; Find is disabled until the PO number is changed
        // again.
        Label7->setText(QStringLiteral("%1 line(s)").arg(StringGrid1->rowCount()));
        LoadBtn->setEnabled(false);
        if (ReceivingStateOf(list, openOnly) == ReceivingLoadState::Open) {
            setStatus(QStringLiteral("For each item, enter the amount received in the \"In Today\" column, then "
                                     "select Post button..."));
            PostBtn->setEnabled(true);
        } else {
            setStatus(QStringLiteral("This PO has been received (Closed). Another PO is needed to make any "
                                     "adjustments to this PO."));
            PostBtn->setEnabled(false);
            qvn::ui::ShowMessage(QStringLiteral("Please Note: This PO is fully received (closed)."));
        }
        break;
    // Both states show a message and the status to try again. Find is not disabled here, so a
    // corrected number can be found again.
    case ReceivingLoadState::NoOpenItems:
    case ReceivingLoadState::NotFound:
        qvn::ui::MessageDlg(ReceivingStateOf(list, openOnly) == ReceivingLoadState::NoOpenItems
                                ? QStringLiteral("That PO number does not have any open items to display.")
                                : QStringLiteral("That PO number does not exist."),
                            QString::fromLatin1(kReceivingCaption), MsgType::Information);
        setStatus(QStringLiteral("PO not found. Enter a PO number and select the Find button..."));
        break;
    }
}

// ---- post -----------------------------------------------------------------------------------------------------

void TRecvWiz::refuse(const ReceiptRefusal &r)
{
    // The control is focused first, then the message is shown, and the receiver date is reset last
    // when the refusal asks for it.
    switch (r.focus) {
    case ReceiptFocus::PONum: PONum->setFocus(); break;
    case ReceiptFocus::RNum:
        if (r.resetRNum)
            RNum->setText(QString::fromLatin1(kAutoReceiver));
        RNum->setFocus();
        break;
    case ReceiptFocus::RDate: RDate->setFocus(); break;
    case ReceiptFocus::Grid:
        if (r.row >= 0) {
            // When the refusal asks, the In Today cell of the refused row is set to "0" before
            // focus goes there.
            if (r.zeroInToday && StringGrid1->item(r.row, ColInToday))
                StringGrid1->item(r.row, ColInToday)->setText(QStringLiteral("0"));
            focusCell(r.row);
        }
        break;
    }
    qvn::ui::MessageDlg(r.notice.text, r.notice.caption, r.notice.type);
    if (r.resetRDate)
        RDate->setText(todayText());
}

void TRecvWiz::PostBtnClick()
{
    // Nothing happens without the data module or while another posting is open.
    if (!DataModule1 || PostingIsOpen())
        return;
    // The PO number and receiver number and date as typed, the grid rows from gridRows, and the
    // Due total's text as shown.
    ReceiptEntry entry{PONum->text(), RNum->text(), RDate->text(), gridRows(), OpenAmt->text()};
    // The check reads the rows as gridRows took them, before blank In Today cells are written as
    // "0".
    const std::optional<ReceiptRefusal> refusal = CheckReceiptEntry(entry, UserID);
    // Empty In Today cells read as "0" from here on.
    for (int r = 0; r < int(entry.rows.size()); ++r)
        if (QTableWidgetItem *today = StringGrid1->item(r, ColInToday); today && today->text().trimmed().isEmpty())
            today->setText(QStringLiteral("0"));
    if (refusal) {
        refuse(*refusal);
        return;
    }
    qvn::db::Table &lines = *DataModule1->PODtlTbl;
    if (!lines.isOpen())
        lines.open();
    // The duplicate receiver check needs the detail table, so it runs only after the entry passed
    // the first checks and the table is open.
    if (const std::optional<ReceiptRefusal> duplicate = DuplicateReceiverRefusal(lines, entry, UserID)) {
        refuse(*duplicate);
        return;
    }
    // A receiver date after today goes on only with Yes; otherwise focus returns to the date.
    if (ReceiverDateAfterToday(entry.receiverDate, DateOrder, QDate::currentDate()) &&
        qvn::ui::MessageDlg(QString::fromLatin1(kFutureReceiverDateText), QStringLiteral("Please Confirm"),
                            MsgType::Confirmation, qvn::ui::MsgButtons::YesNo) != qvn::ui::mrYes) {
        RDate->setFocus();
        return;
    }
    // Held until the function returns, so it covers the post and the clearing after it.
    const PostingScope posting;
    const QString poKey = ReceivingKey(entry.poBox);
    // Disabled for the post; every catch below enables it again before returning or rethrowing.
    PostBtn->setEnabled(false);
    ReceiptResult result;
    try {
        result = PostReceipt(
            {DataModule1->POTbl, &lines, DataModule1->ProdTbl, DataModule1->NxtRecvNumbTbl},
            {poKey, RNum->text().trimmed(), UserID, entry.receiverDate, DateOrder, entry.rows, entry.openAmt});
    } catch (const ReceiptChangedError &e) {
        // When the order changed under the receipt, its message is shown and the order is loaded
        // afresh.
        PostBtn->setEnabled(true);
        qvn::ui::MessageDlg(QString::fromStdString(e.what()), QString::fromLatin1(kReceivingCaption), MsgType::Warning);
        LoadBtnClick();
        return;
    } catch (const qvn::db::DbError &e) {
        PostBtn->setEnabled(true);
        // Only a lock with no outcome becomes a message here; any other database error is
        // rethrown.
        if (e.kind() != qvn::db::DbError::Kind::Locked || e.outcome() != qvn::db::DbError::Outcome::None)
            throw;
        qvn::ui::ShowMessage(QStringLiteral("Unable to edit. This record is currently locked by another user."));
        return;
    } catch (...) {
        PostBtn->setEnabled(true);
        throw;
    }
    // The red note names the order whose receipt found a product missing.
    if (result.missingProduct)
        setNote(ReceivingMissingProductText(poKey), true);
    // The totals of the load went out of date with the receipt, and the list they added up is gone.
    for (QLabel *total : {TotOrder, RecToDate, OpenAmt})
        total->clear();
    // The grid is cleared and the receiver number goes back to kAutoReceiver, ready for the next
    // receipt.
    emptyGrid();
    setStatus(ReceivingPostedText(poKey));
    RNum->setText(QString::fromLatin1(kAutoReceiver));
    Label7->setText(QStringLiteral(" "));
    PONum->setFocus();
}

// ---- date and closing -----------------------------------------------------------------------------------------

void TRecvWiz::CalbuttonClick()
{
    if (!CalForm)
        return;
    // An invalid date, or one shorter than 10 characters, becomes today, so the calendar starts
    // from a full date.
    if (!IsValidDate(RDate->text()) || RDate->text().trimmed().size() < 10)
        RDate->setText(todayText());
    CalForm->SetCalendarDate(RDate->text());
    // The calendar is placed through the globals CalTop and CalLeft at this form's top-left.
    CalTop = y();
    CalLeft = x();
    CalForm->setWindowTitle(QStringLiteral("Receiving Date"));
    const int answer = qvn::ui::ShowModal(CalForm);
    // The calendar's title is put back whatever the answer; only OK copies its date and moves on
    // to the receiver number.
    CalForm->setWindowTitle(QStringLiteral("Date Selection"));
    if (answer == qvn::ui::mrOk) {
        RDate->setText(CalForm->NDate->text());
        RNum->setFocus();
    } else {
        RDate->setFocus();
    }
}

void TRecvWiz::InvCloseClick()
{
    // Close ends the dialog with Cancel; done then closes the tables.
    setModalResult(qvn::ui::mrCancel);
}

void TRecvWiz::closeTables()
{
    if (!DataModule1)
        return;
    // Closes whichever of the three are open, including ProdTbl even when it was already open
    // before the wizard showed.
    for (qvn::db::Table *t : {DataModule1->NxtRecvNumbTbl, DataModule1->ProdTbl, DataModule1->PODtlTbl})
        if (t->isOpen())
            t->close();
}

void TRecvWiz::done(int result)
{
    // The tables are closed before the base class ends the dialog.
    RunGuarded([this] { closeTables(); });
    qvn::ui::Form::done(result);
}
