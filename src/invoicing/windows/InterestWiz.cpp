#include "invoicing/windows/InterestWiz.h"

#include "invoicing/LineArithmetic.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

bool NoInterestItems = false;
qvn::ui::FormInstance<TInterestWiz> InterestWiz;

namespace {

using qvn::ui::MsgType;

constexpr int kInvoiceColumn = 4;

QString todayText()
{
    return qvn::formatShortDate(QDate::currentDate(), CompanyDatePattern());
}

QWidget *panel(QWidget *parent, const char *shapeName, FrameShape *&shape)
{
    auto *p = new QWidget(parent);
    shape = new FrameShape(p);
    shape->setObjectName(QString::fromLatin1(shapeName));
    shape->coverParent();
    return p;
}

} // namespace

TInterestWiz::TInterestWiz(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("InterestWiz"));
    setWindowTitle(QStringLiteral("Interest Wizard"));

    QWidget *options = panel(this, "Shape1", Shape1);
    auto *ages = new QGroupBox(QStringLiteral(" Calculate for Accounts Over "), options);
    days30 = qvn::ui::NamedRadioButton(ages, "days30", QString());
    days60 = qvn::ui::NamedRadioButton(ages, "days60", QString());
    days90 = qvn::ui::NamedRadioButton(ages, "days90", QString());
    auto *ageRows = new QVBoxLayout(ages);
    for (QRadioButton *r : {days30, days60, days90})
        ageRows->addWidget(r);
    IPct = qvn::ui::NamedEdit(options, "IPct", 5);
    IPct->setInputMask(QStringLiteral("0.000; "));
    MinChg = qvn::ui::NamedEdit(options, "MinChg", 4);
    MinChg->setInputMask(QStringLiteral("0.99; "));
    FlatCB = qvn::ui::NamedCheckBox(options, "FlatCB", QStringLiteral("Use Flat Fee for Charges"));
    FlatRate = qvn::ui::NamedEdit(options, "FlatRate", 6);
    FlatRate->setText(QStringLiteral("0.00"));
    FlatRate->setEnabled(false);
    Button1 = qvn::ui::NamedButton(options, "Button1", QStringLiteral("Scan File"));
    auto *rates = new QFormLayout;
    rates->addRow(QStringLiteral("Monthly Percentage Rate:"), IPct);
    rates->addRow(QStringLiteral("Minimum Interest Charge:"), MinChg);
    rates->addRow(FlatCB, new QLabel(QStringLiteral("(flat fee overrides above settings)"), options));
    rates->addRow(QStringLiteral("Flat Fee:"), FlatRate);
    auto *top = new QHBoxLayout(options);
    top->addWidget(ages);
    top->addLayout(rates);
    top->addWidget(Button1, 0, Qt::AlignBottom);

    Label3 = qvn::ui::NamedLabel(this, "Label3", QString());
    CustGrid = new QTableWidget(1, 4, this);
    CustGrid->setObjectName(QStringLiteral("CustGrid"));
    CustGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CustGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CustGrid->verticalHeader()->hide();
    CustGrid->setMinimumSize(560, 180);
    OpenInv = new QTableWidget(0, 3, this);
    OpenInv->setObjectName(QStringLiteral("OpenInv"));
    OpenInv->hide();

    QWidget *invoices = panel(this, "Shape2", Shape2);
    IDate = qvn::ui::NamedEdit(invoices, "IDate", 10);
    IDate->setInputMask(QStringLiteral("99/99/9999; "));
    IDate->setMaximumWidth(110);
    Calbutton = qvn::ui::NamedBoxButton(IDate, "Calbutton");
    InvComm = qvn::ui::NamedEdit(invoices, "InvComm", 80);
    InvComm->setText(QStringLiteral("Interest Charges"));
    StmntNote = qvn::ui::NamedEdit(invoices, "StmntNote", 35);
    StmntNote->setText(QStringLiteral("Interest Charges"));
    TermsBtn = qvn::ui::NamedButton(invoices, "TermsBtn", QStringLiteral("Ter&ms"));
    ITerms = qvn::ui::NamedLabel(invoices, "ITerms", QString());
    IPrin = qvn::ui::NamedCheckBox(invoices, "IPrin", QStringLiteral("Mark Invoices as Printed"));
    LastRun = qvn::ui::NamedLabel(invoices, "LastRun", QString());
    auto *terms = new QHBoxLayout;
    terms->addWidget(TermsBtn);
    terms->addWidget(ITerms, 1);
    auto *form = new QFormLayout(invoices);
    form->addRow(QStringLiteral("Invoice Date:"), IDate);
    form->addRow(QStringLiteral("Invoice Comments/Reference:"), InvComm);
    form->addRow(QStringLiteral("Statement Note:"), StmntNote);
    form->addRow(terms);
    form->addRow(IPrin, LastRun);

    GenInv = qvn::ui::NamedButton(this, "GenInv", QStringLiteral("Generate Invoices"));
    CanButn = qvn::ui::NamedButton(this, "CanButn", QStringLiteral("&Cancel"));
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(GenInv);
    buttons->addWidget(CanButn);
    buttons->addWidget(Button2);

    auto *main = new QVBoxLayout(this);
    main->addWidget(options);
    main->addWidget(Label3);
    main->addWidget(CustGrid, 1);
    main->addWidget(invoices);
    main->addLayout(buttons);

    auto guard = [this](void (TInterestWiz::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    for (QRadioButton *r : {days30, days60, days90})
        connect(r, &QRadioButton::clicked, this, guard(&TInterestWiz::OptionChanged));
    connect(IPct, &QLineEdit::textEdited, this, guard(&TInterestWiz::OptionChanged));
    connect(FlatCB, &QCheckBox::clicked, this, guard(&TInterestWiz::FlatCBClick));
    connect(FlatRate, &QLineEdit::textEdited, this, guard(&TInterestWiz::FlatRateChange));
    connect(Button1, &QPushButton::clicked, this, guard(&TInterestWiz::Button1Click));
    connect(GenInv, &QPushButton::clicked, this, guard(&TInterestWiz::GenInvClick));
    connect(Calbutton, &QToolButton::clicked, this, guard(&TInterestWiz::CalbuttonClick));
    connect(TermsBtn, &QPushButton::clicked, this, guard(&TInterestWiz::TermsBtnClick));
    connect(CanButn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(Button2, &QPushButton::clicked, this, [] { qvn::sys::ShowHelpTopic(QStringLiteral("Interest Wizard")); });
}

QRadioButton *TInterestWiz::checkedAge() const
{
    return days90->isChecked() ? days90 : days60->isChecked() ? days60 : days30;
}

InterestOptions TInterestWiz::options() const
{
    InterestOptions o;
    o.over = days90->isChecked() ? 3 : days60->isChecked() ? 2 : 1;
    o.rate = IPct->text();
    o.minimum = MinChg->text();
    o.flat = FlatCB->isChecked();
    o.flatFee = FlatRate->text().trimmed().isEmpty() ? QStringLiteral("0.00") : FlatRate->text();
    return o;
}

void TInterestWiz::setCell(int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    if (column >= 2 && text.contains(QLatin1Char('.')))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CustGrid->setItem(row, column, item);
}

void TInterestWiz::emptyGrid()
{
    CustGrid->setColumnCount(4);
    CustGrid->setRowCount(1);
    CustGrid->clearContents();
    CustGrid->setHorizontalHeaderLabels({QStringLiteral("Customer Name"), QStringLiteral("Customer#"),
                                         checkedAge()->text(), QStringLiteral("Interest Chg.")});
}

// ---- showing --------------------------------------------------------------------------------------------------

void TInterestWiz::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TInterestWiz::FormShow()
{
    Shape1->applyHeaderColors();
    Shape2->applyHeaderColors();
    days30->setText(QStringLiteral("Over ") + AgingDays1.trimmed() + QStringLiteral(" Days"));
    days60->setText(QStringLiteral("Over ") + AgingDays2.trimmed() + QStringLiteral(" Days"));
    days90->setText(QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(" Days"));
    const QFontMetrics metrics(font());
    CustGrid->setColumnWidth(0, metrics.horizontalAdvance(QString(34, QLatin1Char('X'))));
    CustGrid->setColumnWidth(1, metrics.horizontalAdvance(QString(13, QLatin1Char('X'))));
    CustGrid->setColumnWidth(2, metrics.horizontalAdvance(QString(13, QLatin1Char('X'))));
    CustGrid->horizontalHeader()->setStretchLastSection(true);

    QString age, rate, minimum, printed, terms, lastRun;
    if (DataModule1) {
        qvn::db::Table global(DataModule1->ThisDB, QStringLiteral("Global"));
        global.open();
        auto get = [&](const char *field) { return global.fieldByName(QString::fromLatin1(field)).asString(); };
        age = get("TCIntrAge");
        rate = get("TCIntMRate").trimmed();
        minimum = get("TCMinIntCg").trimmed();
        printed = get("TCMrkIvPrn");
        terms = get("TCDfIntTrm").trimmed();
        lastRun = get("TCLstIntRun");
    }
    days30->setChecked(true);
    if (age == QLatin1String("6"))
        days60->setChecked(true);
    if (age == QLatin1String("9"))
        days90->setChecked(true);
    IPct->setText(rate);
    MinChg->setText(minimum);
    if (IPct->text().trimmed().size() < 2)
        IPct->setText(QStringLiteral("1.50"));
    if (MinChg->text().trimmed().size() < 2)
        MinChg->setText(QStringLiteral(".10"));
    IPrin->setChecked(printed == QLatin1String("Y"));
    ITerms->setText(terms);

    emptyGrid();
    m_scan = {};
    Button1->setEnabled(true);
    GenInv->setEnabled(false);
    Label3->setText(QStringLiteral("Enter above options then select scan button..."));
    NoInterestItems = false;
    m_items.clear();
    OpenInv->setRowCount(0);
    const std::optional<AgingLimits> limits = ReadAgingLimits(AgingDays1, AgingDays2, AgingDays3);
    if (!limits)
        throw qvn::ConversionError(QStringLiteral("There is a bad value in your aging days (Global Settings)."));
    if (DataModule1)
        m_items = ScanOpenItems(*DataModule1->ThisDB, *limits, QDate::currentDate());
    if (m_items.isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNoOpenItemsText), QStringLiteral("Interest Wizard"),
                            MsgType::Information);
        NoInterestItems = true;
    }
    OpenInv->setRowCount(int(m_items.size()));
    for (int r = 0; r < int(m_items.size()); ++r) {
        const InterestItem &item = m_items[r];
        OpenInv->setItem(r, 0, new QTableWidgetItem(item.custNo));
        OpenInv->setItem(r, 1, new QTableWidgetItem(QString::number(item.category)));
        OpenInv->setItem(r, 2, new QTableWidgetItem(item.balance));
    }

    if (DateOrder != QLatin1String("M")) {
        qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
        lastRun = SwapDayMonth(lastRun);
    }
    LastRun->setText(QStringLiteral("Last Interest Invoices: ") + lastRun);
    IDate->setText(todayText());
}

// ---- scan -----------------------------------------------------------------------------------------------------

void TInterestWiz::Button1Click()
{
    if (NoInterestItems) {
        qvn::ui::MessageDlg(QStringLiteral("There are no items to calculate interest for."),
                            QStringLiteral("Interest Wizard"), MsgType::Information);
        setModalResult(qvn::ui::mrCancel);
        return;
    }
    Label3->setText(QStringLiteral("Scanning..."));
    Button1->setEnabled(false);
    GenInv->setEnabled(false);
    emptyGrid();
    m_scan = {};
    const InterestOptions o = options();
    if (o.flat && FlatRate->text().trimmed().isEmpty())
        FlatRate->setText(QStringLiteral("0.00"));
    if (const std::optional<Notice> refusal = FlatFeeRefusal(o)) {
        FlatRate->setFocus();
        ShowNotice(*refusal);
        return;
    }
    if (!DataModule1)
        return;
    m_scan = ComputeInterestCharges(*DataModule1->ThisDB, m_items, o);
    const int rows = int(m_scan.charges.size());
    // Totals of nothing would only look like a customer charged 0.00: without a customer the grid stays empty.
    CustGrid->setRowCount(rows > 0 ? rows + 1 : 0);
    for (int r = 0; r < rows; ++r) {
        const InterestCharge &c = m_scan.charges[r];
        setCell(r, 0, c.name);
        setCell(r, 1, c.custNo);
        setCell(r, 2, ShownAmount(c.sum));
        setCell(r, 3, ShownAmount(c.charge));
    }
    if (rows > 0) {
        setCell(rows, 1, QStringLiteral("Totals:"));
        setCell(rows, 2, ShownAmount(m_scan.totalSum));
        setCell(rows, 3, ShownAmount(m_scan.totalCharge));
    }
    if (const std::optional<Notice> missing = MissingCustomersNotice(m_scan.missing))
        ShowNotice(*missing);
    if (rows > 0) {
        GenInv->setEnabled(true);
        Label3->setText(QStringLiteral("%1 found. Complete data below then select generate button...").arg(rows));
    } else {
        Label3->setText(QStringLiteral("No records found."));
        qvn::ui::MessageDlg(QStringLiteral("No records were found."), QStringLiteral("Interest Wizard"),
                            MsgType::Information);
    }
}

void TInterestWiz::OptionChanged()
{
    Button1->setEnabled(true);
}

void TInterestWiz::FlatCBClick()
{
    const bool flat = FlatCB->isChecked();
    FlatRate->setEnabled(flat);
    IPct->setEnabled(!flat);
    MinChg->setEnabled(!flat);
    Button1->setEnabled(true);
}

void TInterestWiz::FlatRateChange()
{
    if (FlatRate->text().trimmed().isEmpty())
        return;
    if (const std::optional<Notice> refusal = FlatRateRefusal(FlatRate->text())) {
        ShowNotice(*refusal);
        return;
    }
    Button1->setEnabled(true);
}

// ---- generate -------------------------------------------------------------------------------------------------

void TInterestWiz::GenInvClick()
{
    if (!IsValidDate(IDate->text())) {
        IDate->setFocus();
        qvn::ui::MessageDlg(QStringLiteral("You have an invalid invoice date. I will insert todays date which you "
                                           "can then change."),
                            QStringLiteral("Invoice Date"), MsgType::Warning);
        IDate->setText(todayText());
        return;
    }
    if (!DataModule1)
        return;
    GenInv->setEnabled(false);
    CustGrid->setColumnCount(kInvoiceColumn + 1);
    CustGrid->setHorizontalHeaderItem(kInvoiceColumn, new QTableWidgetItem(QStringLiteral("Invoice#")));
    InterestRun run;
    run.invoiceDate = IDate->text();
    run.comment = InvComm->text();
    run.statementNote = StmntNote->text();
    run.terms = ITerms->text();
    run.markPrinted = IPrin->isChecked();
    run.options = options();
    QStringList numbers;
    try {
        numbers = GenerateInterestInvoices(*DataModule1->ThisDB, m_scan.charges, run,
                                           {LoginID, UserID, DateOrder, QDate::currentDate()});
    } catch (const std::exception &e) {
        CustGrid->setColumnCount(kInvoiceColumn);
        // A run that may have been stored is not offered again: a second one would charge the same interest twice.
        // Every other failure stored nothing, and the run can be generated again.
        GenInv->setEnabled(qvn::db::OutcomeOf(e) != qvn::db::DbError::Outcome::Unknown);
        ShowStandardError(e);
        return;
    }
    for (int r = 0; r < numbers.size(); ++r)
        setCell(r, kInvoiceColumn, numbers[r]);
    setModalResult(qvn::ui::mrOk);
    if (parentWidget())
        parentWidget()->activateWindow();
    if (qvn::ui::MessageDlg(QStringLiteral("%1 invoices were created. Would you like to send a report to the printer?")
                                .arg(numbers.size()),
                            QStringLiteral("Operation Complete"), MsgType::Confirmation,
                            qvn::ui::MsgButtons::YesNo) == qvn::ui::mrYes)
        PrintInterestReport();
}

void TInterestWiz::PrintInterestReport()
{
    InterestReport report;
    report.company = CompanyName;
    report.createdLine = InterestCreatedLine(IDate->text(), options());
    QStringList header;
    for (int c = 0; c < CustGrid->columnCount(); ++c)
        header << (CustGrid->horizontalHeaderItem(c) ? CustGrid->horizontalHeaderItem(c)->text() : QString());
    report.grid << header;
    for (int r = 0; r < CustGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < CustGrid->columnCount(); ++c)
            cells << (CustGrid->item(r, c) ? CustGrid->item(r, c)->text() : QString());
        report.grid << cells;
    }
    qvn::print::CanvasFont font;
    font.name = CustGrid->font().family();
    font.size = std::max(1, CustGrid->font().pointSize());
    const int x0 = qvn::toInteger(FormSettings.leftMargin.trimmed());
    const int y0 = qvn::toInteger(FormSettings.topMargin.trimmed());
    PrintOnSharedPrinter(false, [&](qvn::print::Canvas &canvas) {
        DrawInterestReport(canvas, report, font, x0, y0, QDateTime::currentDateTime());
    });
    if (ShowMainStatusText)
        ShowMainStatusText(QStringLiteral("Interest Report sent to ") + PrintDestination() + QLatin1Char('.'));
}

// ---- small handlers -------------------------------------------------------------------------------------------

void TInterestWiz::CalbuttonClick()
{
    if (!CalForm)
        return;
    CalForm->SetCalendarDate(IDate->text());
    CalTop = CustGrid->mapToGlobal(QPoint(0, 0)).y();
    CalLeft = InvComm->mapToGlobal(QPoint(0, 0)).x();
    if (qvn::ui::ShowModal(CalForm) == qvn::ui::mrOk) {
        IDate->setText(CalForm->NDate->text());
        InvComm->setFocus();
    } else {
        IDate->setFocus();
    }
}

void TInterestWiz::TermsBtnClick()
{
    if (!SelTerms)
        return;
    if (qvn::ui::ShowModal(SelTerms) == qvn::ui::mrOk && !SelTerms->selectedTerm().isEmpty())
        ITerms->setText(SelTerms->selectedTerm());
}
