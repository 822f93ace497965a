/*
 * Runs the report wizard, which offers a list of report types, a date range with presets and
 * calendars, a filter and a stock-only box, and shows the chosen report's description. Each
 * showing resets the form from the company settings and sets the shared date order, and closing or
 * finishing puts that order back. View checks the dates, records the report's name, disables the
 * buttons and calls RunReport. RunReport finds a generator through a replaceable hook, feeds it
 * the wizard's settings and then either opens the viewer or explains why nothing was found. The
 * wizard and the status box are each made once and shared.
 */
#include "reports/windows/RptSelect.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "reports/ReportDates.h"
#include "reports/ReportList.h"
#include "reports/windows/ReportEntry.h"
#include "reports/windows/rtreport.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

QString ReportCompanyName;
// FormShow stores only "D" or "M" here, taken from the company's order.
QString ReportDateOrder = QStringLiteral("M");
// This is a replaceable lookup from a report name to its generator; RunReport treats an empty hook
// like an unknown name.
std::function<ReportGenerator(const QString &name)> FindReportGeneratorHook = FindReportGenerator;
TRptSelect *RptSelect = nullptr;

namespace {

// A group of controls framed by a coloured shape laid under them.
QWidget *framed(QWidget *parent, FrameShape **shape, const char *name)
{
    auto *box = new QWidget(parent);
    *shape = new FrameShape(box);
    (*shape)->setObjectName(QString::fromLatin1(name));
    (*shape)->coverParent(2);
    return box;
}

// The mask takes two-digit, two-digit and four-digit groups split by slashes, and unfilled places
// show as spaces.
QLineEdit *dateBox(QWidget *parent, const char *name)
{
    QLineEdit *e = qvn::ui::NamedEdit(parent, name, 10);
    e->setInputMask(QStringLiteral("99/99/9999; "));
    return e;
}

QToolButton *calendarButton(QLineEdit *box, const char *name)
{
    QToolButton *b = qvn::ui::NamedBoxButton(box, name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Calendar"));
    return b;
}

} // namespace

TRptSelect::TRptSelect(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("RptSForm"))
{
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("RptSelect"));
    setWindowTitle(QStringLiteral("Report Wizard"));

    QWidget *listBox = framed(this, &RptShape1, "RptShape1");
    Label4 = NamedLabel(listBox, "Label4", QStringLiteral("&Select a Report Type:"));
    ListBox1 = new QListWidget(listBox);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The list's texts are the report names that ListBox1Click later looks up again.
    for (const ReportListItem &item : ReportListItems())
        ListBox1->addItem(item.name);
    Label4->setBuddy(ListBox1);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(Label4);
    listLayout->addWidget(ListBox1);

    QWidget *dateGroup = framed(this, &RptShape2, "RptShape2");
    Label3 = NamedLabel(dateGroup, "Label3", QStringLiteral("Date Selection:"));
    ComboBox1 = new QComboBox(dateGroup);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The box is editable, so text that names no preset can be typed; ComboBox1Change then leaves
    // the dates alone.
    ComboBox1->setEditable(true);
    ComboBox1->addItems(ReportDatePresets());
    ComboBox1->setMaxVisibleItems(11);
    Label1 = NamedLabel(dateGroup, "Label1", QStringLiteral("F&rom:"));
    IDate = dateBox(dateGroup, "IDate");
    Label1->setBuddy(IDate);
    Cal1But = calendarButton(IDate, "Cal1But");
    Label2 = NamedLabel(dateGroup, "Label2", QStringLiteral("&To:"));
    EndDt = dateBox(dateGroup, "EndDt");
    Label2->setBuddy(EndDt);
    Cal2But = calendarButton(EndDt, "Cal2But");
    auto *dates = new QGridLayout(dateGroup);
    dates->addWidget(Label3, 0, 0);
    dates->addWidget(ComboBox1, 0, 1, 1, 3);
    dates->addWidget(Label1, 1, 0);
    dates->addWidget(IDate, 1, 1);
    dates->addWidget(Label2, 1, 2);
    dates->addWidget(EndDt, 1, 3);

    QWidget *filterGroup = framed(this, &RptShape3, "RptShape3");
    Label5 = NamedLabel(filterGroup, "Label5", QStringLiteral("Re&port Filter: "));
    EBrptfilter = qvn::ui::NamedEdit(filterGroup, "EBrptfilter", 20);
    Label5->setBuddy(EBrptfilter);
    Button2 = qvn::ui::NamedButton(filterGroup, "Button2", QStringLiteral("Cle&ar"));
    SpeedButton14 = new QToolButton(filterGroup);
    SpeedButton14->setObjectName(QStringLiteral("SpeedButton14"));
    SpeedButton14->setText(QStringLiteral("?"));
    SpeedButton14->setToolTip(QStringLiteral("Help"));
    Label6 = NamedLabel(filterGroup, "Label6", QStringLiteral("Inventory Report Detail"));
    CBStockOnly = qvn::ui::NamedCheckBox(filterGroup, "CBStockOnly", QStringLiteral("List Stock Items Only"));
    auto *filter = new QGridLayout(filterGroup);
    filter->addWidget(Label5, 0, 0);
    filter->addWidget(EBrptfilter, 0, 1);
    filter->addWidget(Button2, 0, 2);
    filter->addWidget(SpeedButton14, 0, 3);
    filter->addWidget(Label6, 1, 0);
    filter->addWidget(CBStockOnly, 1, 1, 1, 3);

    QWidget *describeGroup = framed(this, &RptShape4, "RptShape4");
    RType = NamedLabel(describeGroup, "RType", QString());
    RType->setWordWrap(true);
    RType->setMinimumHeight(65);
    RType->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *describe = new QVBoxLayout(describeGroup);
    describe->addWidget(RType);

    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&View"));
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    CancelBut = qvn::ui::NamedButton(this, "CancelBut", QStringLiteral("&Cancel"));
    HelpBut = qvn::ui::NamedButton(this, "HelpBut", QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {Button1, CancelBut, HelpBut})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listBox, 1);
    layout->addWidget(dateGroup);
    layout->addWidget(filterGroup);
    layout->addWidget(describeGroup);
    layout->addLayout(buttons);

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // Double-clicking a report acts like View.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ComboBox1Change(); });
    connect(Cal1But, &QToolButton::clicked, this, [this] { Cal1ButClick(); });
    connect(Cal2But, &QToolButton::clicked, this, [this] { Cal2ButClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Cancel sets the result before closing, so a modal caller sees the wizard as cancelled.
    connect(CancelBut, &QPushButton::clicked, this, [this] {
        setModalResult(qvn::ui::mrCancel);
        close();
    });
    connect(HelpBut, &QPushButton::clicked, this, [] { qvn::sys::ShowHelpTopic(QStringLiteral("Report Wizard")); });
    connect(SpeedButton14, &QToolButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Report Filter")); });
}

void TRptSelect::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // Runs after the base class, so the reset happens each time the form shows.
    FormShow();
}

// This path and done both restore the company's date order, whether the window is closed or a
// modal result ends it.
void TRptSelect::closeEvent(QCloseEvent *event)
{
    FormClose();
    qvn::ui::Form::closeEvent(event);
}

void TRptSelect::done(int result)
{
    FormClose();
    qvn::ui::Form::done(result);
}

// A valid m_today takes the place of the system date for the presets and for reset dates.
QDate TRptSelect::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void TRptSelect::FormShow()
{
    for (FrameShape *s : {RptShape1, RptShape2, RptShape3, RptShape4})
        s->applyHeaderColors();
    EBrptfilter->clear();
    // Any company order other than "D" is treated as month-first.
    ReportDateOrder = DateOrder == QLatin1String("D") ? QStringLiteral("D") : QStringLiteral("M");
    UseReportDateOrder(ReportDateOrder);
    ReportCompanyName = CompanyName.left(40);
    Label3->setText(ReportDateOrder == QLatin1String("D") ? QStringLiteral("Date Selection (Dy/Mo/Year):")
                                                          : QStringLiteral("Date Selection:"));
    {
        // Signals are blocked and the handler is called directly, so the dates are filled exactly
        // once, even when the text already was the initial preset and no change would fire.
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentText(QString::fromLatin1(kInitialDatePreset));
    }
    ComboBox1Change();
    ListBox1->setFocus();
    {
        // Row 0 likewise fires nothing if it was already current, so the direct call sets the
        // description and the date range.
        const QSignalBlocker block(ListBox1);
        ListBox1->setCurrentRow(0);
    }
    ListBox1Click();
}

void TRptSelect::FormClose()
{
    // The company's own order, as the calendar leaves it: a fixed month-first format here would have every
    // day-first window after the wizard read its dates the wrong way round.
    UseReportDateOrder(DateOrder);
}

void TRptSelect::HideDateRange()
{
    // Label1 stays visible to say that all dates are searched, while Label2 and the date controls
    // are hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox1, IDate, EndDt, Cal1But, Cal2But, Label2})
        w->hide();
    Label3->setText(ReportDateOrder == QLatin1String("D") ? QStringLiteral("Date Selection (Dy/Mo/Year):")
                                                          : QStringLiteral("Date Selection:"));
    Label1->setText(QStringLiteral("Searches all dates..."));
}

void TRptSelect::ShowDateRange()
{
    Label1->setText(QStringLiteral("F&rom:"));
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, ComboBox1, IDate, EndDt, Cal1But, Cal2But})
        w->show();
}

void TRptSelect::ListBox1Click()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    const ReportListItem *report = item ? FindReportListItem(item->text()) : nullptr;
    // No current item, or a name missing from the report list, leaves the form as it was.
    if (!report)
        return;
    if (report->dated)
        ShowDateRange();
    else
        HideDateRange();
    RType->setText(report->description);
    // Only the inventory report can use the stock-only box; its check state stays while the box is
    // disabled and still goes into the request.
    CBStockOnly->setEnabled(report->name == QLatin1String("Inventory Report"));
}

void TRptSelect::ComboBox1Change()
{
    const std::optional<ReportDateRange> range = ReportDatePreset(ComboBox1->currentText(), today(), ReportDateOrder);
    // Text that names no known preset, such as typed text, leaves both boxes as they are.
    if (!range)
        return;
    IDate->setText(range->from);
    EndDt->setText(range->to);
}

void TRptSelect::calendar(QLineEdit *box, const QString &caption, QWidget *focusOnOk)
{
    SetCalendarDate(box->text());
    CalForm->setWindowTitle(caption);
    // CalTop and CalLeft are set 25 pixels past the wizard's own position before the calendar
    // opens.
    CalTop = y() + 25;
    CalLeft = x() + 25;
    const int result = qvn::ui::ShowModal(CalForm);
    CalForm->setWindowTitle(QStringLiteral("Date Selection"));
    if (result == qvn::ui::mrOk) {
        box->setText(CalForm->NDate->text());
        // The preset switches to the custom one with signals blocked, so ComboBox1Change does not
        // run and the picked date stays.
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentText(QString::fromLatin1(kCustomDatesPreset));
        // OK moves on to the next field, from From to To and from To to View; cancelling returns
        // to the same box.
        focusOnOk->setFocus();
    } else {
        box->setFocus();
    }
}

void TRptSelect::Cal1ButClick()
{
    calendar(IDate, QStringLiteral("Select FROM Date"), EndDt);
}

void TRptSelect::Cal2ButClick()
{
    calendar(EndDt, QStringLiteral("Select Ending Date"), Button1);
}

void TRptSelect::Button2Click()
{
    EBrptfilter->clear();
}

// The request is a snapshot of the controls and the shared settings, with the time read at the
// moment it is taken.
ReportRequest TRptSelect::request() const
{
    ReportRequest r;
    r.filterText = EBrptfilter->text();
    r.fromText = IDate->text();
    r.toText = EndDt->text();
    r.stockOnly = CBStockOnly->isChecked();
    r.companyName = ReportCompanyName;
    r.dateOrder = ReportDateOrder;
    r.now = QDateTime::currentDateTime();
    return r;
}

void TRptSelect::Button1Click()
{
    // Dates are checked against the company's order, and the check runs even when the range is
    // hidden for an undated report.
    const ReportDateCheck check = CheckReportDates(IDate->text(), EndDt->text(), DateOrder);
    if (check != ReportDateCheck::Ok) {
        const ReportDateMessage m = ReportDateCheckMessage(check);
        qvn::ui::MessageDlg(m.text, m.caption, qvn::ui::MsgType::Warning);
        // The To box is chosen only for an invalid To date; a From date after the To date keeps
        // both texts, and any other failure resets the chosen box to today.
        QLineEdit *box = check == ReportDateCheck::InvalidTo ? EndDt : IDate;
        if (check != ReportDateCheck::FromAfterTo)
            box->setText(ReportToday(today(), DateOrder));
        // Hidden boxes, as with undated reports, do not take focus.
        if (box->isVisible())
            box->setFocus();
        return;
    }
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item)
        return;
    // At most 25 characters are kept, and that is the name the viewer builds.
    SelectedReport = item->text().left(25);
    // The buttons stay disabled while the report runs, so it cannot be started twice or cancelled
    // midway; the guard re-enables them and closes the status box even if RunReport throws.
    for (QPushButton *b : {Button1, CancelBut, HelpBut})
        b->setEnabled(false);
    auto restore = qScopeGuard([this] {
        if (MyMsgBx && MyMsgBx->isVisible())
            MyMsgBx->close();
        for (QPushButton *b : {Button1, CancelBut, HelpBut})
            b->setEnabled(true);
        ListBox1->setFocus();
        ProcessMessages();
    });
    RunReport(SelectedReport);
}

// The wizard is made without a parent on the first call; RunReport also reaches it for the
// request, so a report can be built without the wizard ever being shown.
TRptSelect *ReportWizard()
{
    if (!RptSelect)
        RptSelect = new TRptSelect;
    return RptSelect;
}

void RunReport(const QString &name, bool statusBox)
{
    // An empty hook counts as no generator.
    const ReportGenerator generator = FindReportGeneratorHook ? FindReportGeneratorHook(name) : nullptr;
    if (!generator) {
        // A status box left open by an earlier step is closed before the report is reported as not
        // available.
        if (MyMsgBx && MyMsgBx->isVisible())
            MyMsgBx->close();
        ShowNotAvailable(name);
        return;
    }
    if (statusBox) {
        if (!MyMsgBx)
            MyMsgBx = new TMyMsgBx;
        MyMsgBx->setWindowTitle(QStringLiteral("Report Wizard"));
        MyMsgBx->Lbl1->setText(QStringLiteral("Creating Report..."));
        qvn::ui::Show(MyMsgBx);
        // Lets the status box paint before the generator holds the thread.
        ProcessMessages();
    }
    ReportOutcome outcome;
    {
        // Closes the status box whether the generator returns or throws, so the box is gone before
        // any message or the viewer appears.
        auto closeBox = qScopeGuard([] {
            if (MyMsgBx && MyMsgBx->isVisible())
                MyMsgBx->close();
        });
        outcome = generator(*DataModule1->ThisDB, ReportWizard()->request());
    }
    // With no data, the generator's own text and caption are shown, and the From box gets focus
    // when the outcome asks for it and the wizard is showing that box.
    if (!outcome.data) {
        qvn::ui::MessageDlg(outcome.emptyText, outcome.emptyCaption, qvn::ui::MsgType::Information);
        if (outcome.focusFromDate && RptSelect && RptSelect->IDate->isVisible())
            RptSelect->IDate->setFocus();
        return;
    }
    // The data are moved into the viewer together with the report's name.
    ShowReportViewer(std::move(*outcome.data), name);
}
