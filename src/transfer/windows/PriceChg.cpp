/*
 * Runs the price change wizard. The user picks a pricing method, a batch from 1 to 9 and a
 * percentage; Search lists the products with their proposed prices from SearchPrices, and Change
 * Prices writes them through ChangePrices. The method and percentage of a successful search are
 * kept with its rows, and any change to the method, batch or percentage disables Change Prices
 * until a new search, so the change applies the prices the list shows. Each show resets the window
 * and reads the date of the last change from the Global table.
 */
#include "transfer/windows/PriceChg.h"

#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/Helpers.h"
#include "shell/session/DataModule.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

qvn::ui::FormInstance<TPriceChg> PriceChg;

namespace {

using qvn::ui::MsgType;

} // namespace

TPriceChg::TPriceChg(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("PriceChg"));
    setWindowTitle(QStringLiteral("Price Change Wizard"));

    auto *types = new QGroupBox(this);
    MarkupRB = qvn::ui::NamedRadioButton(types, "MarkupRB", QStringLiteral("% Markup from cost"));
    DiscountRB = qvn::ui::NamedRadioButton(types, "DiscountRB", QStringLiteral("% Discount from list"));
    MarginRB = qvn::ui::NamedRadioButton(types, "MarginRB", QStringLiteral("Margin from cost"));
    // Markup is checked at the start, and method() also returns Markup when neither of the other
    // two is checked.
    MarkupRB->setChecked(true);
    auto *typeRows = new QVBoxLayout(types);
    for (QRadioButton *r : {MarkupRB, DiscountRB, MarginRB})
        typeRows->addWidget(r);

    PBatchNum = new QComboBox(this);
    PBatchNum->setObjectName(QStringLiteral("PBatchNum"));
    // Batches 1 to 9; the item's text goes to SearchPrices as it is.
    for (int i = 1; i <= 9; ++i)
        PBatchNum->addItem(QString::number(i));
    PSPct = qvn::ui::NamedEdit(this, "PSPct", 10);
    PSPct->setText(QStringLiteral("0.00"));
    SearchBut = qvn::ui::NamedButton(this, "SearchBut", QStringLiteral("&Search"));
    SearchBut->setDefault(true);
    ChgPrices = qvn::ui::NamedButton(this, "ChgPrices", QStringLiteral("&Change Prices"));
    InvClose = new QToolButton(this);
    InvClose->setObjectName(QStringLiteral("InvClose"));
    InvClose->setText(QStringLiteral("Close"));
    InvClose->setToolTip(QStringLiteral("Close"));
    SpeedButton14 = new QToolButton(this);
    SpeedButton14->setObjectName(QStringLiteral("SpeedButton14"));
    SpeedButton14->setText(QStringLiteral("Help"));
    SpeedButton14->setToolTip(QStringLiteral("Help"));
    LastChange = qvn::ui::NamedLabel(this, "LastChange", QString());

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Product#"), QStringLiteral("List price"), QStringLiteral("Your Cost"),
                                QStringLiteral("Price Now"), QStringLiteral("New Price"),
                                QStringLiteral("Markup Profit"), QStringLiteral("B")});
    // The seven column widths in header order; columns 1–5 (the prices and the profit) are
    // right-aligned, and the product code and the batch column are not.
    const int widths[] = {100, 80, 80, 80, 80, 90, 25};
    for (int c = 0; c < 7; ++c) {
        ListView1->setColumnWidth(c, widths[c]);
        if (c >= 1 && c <= 5)
            ListView1->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // A header click sorts the list through ListView1ColumnClick; ChgPricesClick then follows the
    // sorted order.
    ListView1->header()->setSectionsClickable(true);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Status text goes to this stretched label through setStatus and statusText, not to the status
    // bar's temporary messages.
    m_status = new QLabel(StatusBar1);
    StatusBar1->addWidget(m_status, 1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Modify prices in batch#:"), PBatchNum);
    form->addRow(QStringLiteral("New Percentage:"), PSPct);
    auto *actions = new QVBoxLayout;
    actions->addWidget(SearchBut);
    actions->addWidget(ChgPrices);
    actions->addStretch();
    auto *tools = new QHBoxLayout;
    tools->addWidget(LastChange, 1);
    tools->addWidget(InvClose);
    tools->addWidget(SpeedButton14);
    auto *top = new QHBoxLayout;
    top->addWidget(types);
    top->addLayout(form);
    top->addLayout(actions);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(top);
    layout->addWidget(ListView1, 1);
    layout->addWidget(StatusBar1);
    resize(620, 460);

    connect(SearchBut, &QPushButton::clicked, this, [this] { RunGuarded([this] { SearchButClick(); }); });
    connect(ChgPrices, &QPushButton::clicked, this, [this] { RunGuarded([this] { ChgPricesClick(); }); });
    connect(InvClose, &QToolButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(SpeedButton14, &QToolButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Price Change Wizard")); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1ColumnClick(c); });
    // Every change of method, batch or percentage disables Change Prices. textEdited fires only on
    // typing, not on setText, so the reformatting in SearchButClick does not disable the button.
    for (QRadioButton *r : {MarkupRB, DiscountRB, MarginRB})
        connect(r, &QRadioButton::toggled, this, [this] { searchChanged(); });
    connect(PBatchNum, &QComboBox::currentIndexChanged, this, [this] { searchChanged(); });
    connect(PSPct, &QLineEdit::textEdited, this, [this] { searchChanged(); });
}

void TPriceChg::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TPriceChg::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString TPriceChg::statusText() const
{
    return m_status->text();
}

// Runs on every show: reads the last change date, clears the list and the kept rows, and disables
// Change Prices.
void TPriceChg::FormShow()
{
    QString last;
    // Without an open database, or with an empty Global table, the label shows no date.
    if (DataModule1 && DataModule1->ThisDB) {
        qvn::db::Table global(DataModule1->ThisDB, QStringLiteral("Global"));
        global.open();
        global.first();
        const QString stored = global.eof() ? QString()
                                            : global.fieldByName(QStringLiteral("TcLstPriceChg")).asString();
        // Only a trimmed value of exactly 10 characters is converted; ChangePrices is given dates
        // in that "yyyy/MM/dd" form. Any other value leaves the date blank.
        if (stored.trimmed().size() == 10)
            last = SortDateToDisplayDate(stored.trimmed());
    }
    LastChange->setText(QStringLiteral("Last Price Change: ") + last);
    setStatus(QStringLiteral("Enter pricing changes and select the Search button..."));
    ListView1->clear();
    m_rows.clear();
    ChgPrices->setEnabled(false);
}

PriceMethod TPriceChg::method() const
{
    if (DiscountRB->isChecked())
        return PriceMethod::Discount;
    if (MarginRB->isChecked())
        return PriceMethod::Margin;
    return PriceMethod::Markup;
}

void TPriceChg::searchChanged()
{
    // The listed prices belong to the search that made them: another choice needs a new search.
    ChgPrices->setEnabled(false);
}

void TPriceChg::SearchButClick()
{
    // The field's text goes through CheckPercentage and is written back to the field whether or
    // not it is refused.
    QString box = PSPct->text();
    const std::optional<PartyText> refusal = CheckPercentage(box, method());
    PSPct->setText(box);
    if (refusal) {
        qvn::ui::MessageDlg(refusal->text, refusal->caption, MsgType::Information);
        PSPct->setFocus();
        return;
    }
    // Old results are cleared before searching, so a refused or empty search leaves nothing that
    // Change Prices could apply.
    ListView1->clear();
    m_rows.clear();
    ChgPrices->setEnabled(false);
    setStatus(QStringLiteral("Searching..."));
    ProcessMessages();
    const PriceSearch search = SearchPrices(*DataModule1->ThisDB, method(), box, PBatchNum->currentText());
    for (const PriceRow &row : search.rows) {
        auto *item = new QTreeWidgetItem(ListView1,
                                         {row.code, row.list, row.cost, row.now, row.newPrice, row.profit, row.batch});
        for (int c = 1; c <= 5; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The count is shown even when the search is refused afterwards.
    setStatus(QString::number(search.rows.size()) + QStringLiteral(" records were found."));
    // The rows stay listed for viewing, but m_rows remains empty, so Change Prices stays off.
    if (search.refusal) {
        qvn::ui::MessageDlg(search.refusal->text, search.refusal->caption, MsgType::Information);
        PSPct->setFocus();
        return;
    }
    if (search.rows.isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNoPriceRecordsText), QStringLiteral("No Records Found"),
                            MsgType::Information);
        return;
    }
    // Keeps the method and percentage as they were at this search; ChgPricesClick uses these, not
    // the controls' current state.
    m_rows = search.rows;
    m_searchedMethod = method();
    m_searchedPercentage = box;
    ChgPrices->setEnabled(true);
}

// Disables itself first, so one search can be applied only once; only a new search enables the
// button again.
void TPriceChg::ChgPricesClick()
{
    if (m_rows.isEmpty())
        return;
    ChgPrices->setEnabled(false);
    setStatus(QStringLiteral("Updating Product Prices..."));
    ProcessMessages();
    // The rows in the order the list shows them now.
    QList<PriceRow> rows;
    // Each listed item is matched by its product code to a row of the search, so the rows are sent
    // in the order the list is sorted in now.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QString code = ListView1->topLevelItem(i)->text(0);
        for (const PriceRow &row : m_rows)
            if (row.code == code) {
                rows << row;
                break;
            }
    }
    // Today's date goes as "yyyy/MM/dd", the 10-character form FormShow reads back as the last
    // change.
    ChangePrices(*DataModule1->ThisDB, rows, m_searchedMethod, m_searchedPercentage,
                 QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // An open product table is refreshed so that it shows the new prices.
    if (DataModule1->ProdTbl && DataModule1->ProdTbl->isOpen())
        DataModule1->ProdTbl->refresh();
    setStatus(QStringLiteral("Updates complete."));
    qvn::ui::MessageDlg(QStringLiteral("The prices changes have been made."), QStringLiteral("Operation Complete"),
                        MsgType::Information);
    // After the confirmation message, the window closes with mrOk.
    setModalResult(qvn::ui::mrOk);
}

void TPriceChg::ListView1ColumnClick(int column)
{
    // Sorts the listed items by the clicked column; the kept rows keep their search order.
    SortListViewByColumn(ListView1, column);
}
