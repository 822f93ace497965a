/*
 * Provides the window for entering a new invoice or quote, or editing a stored one, on top of the
 * shared document editor. The module globals InvEditMode and InvQuoteMode carry the mode into
 * FormShow, which either clears the form or keeps its contents, then applies the quote switch and
 * the tax switch and recomputes the totals. loadStored fills the controls from a stored invoice,
 * and draft reads them back into an InvoiceDraft. The header commands pick the customer, ship-to
 * address, date and timer through shared dialogs and globals.
 */
#include "invoicing/windows/EditInvoice.h"

#include "documents/windows/EditLine.h"
#include "invoicing/Numbering.h"
#include "invoicing/SavedLines.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/Session.h"
#include "shell/common/StockFlags.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"
#include "shell/start/RunProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// In FormShow, 0 clears the form for a new document unless contents are kept. 1 marks an edit:
// "Edit" titles, ship-to enabled, and stock refreshed as an edit.
int InvEditMode = 0;
// FormShow reads this to set Aquote, and applyQuoteSwitch writes it back, so the next showing
// keeps the last choice.
bool InvQuoteMode = false;
QString InvOrigNumber;
QString InvOrigTotal = QStringLiteral("0");
qvn::ui::FormInstance<TEditInvoice> EditInvoice;

using qvn::ui::MsgType;

namespace {

// 'I' is the line editor's mode for this editor; the help topic is opened by the shared Help
// button.
EditorTraits invoiceTraits()
{
    EditorTraits t;
    t.lineEditMode = QChar(u'I');
    t.partyCaption = QStringLiteral("Customer:");
    t.helpTopic = QStringLiteral("Creating a New Invoice");
    return t;
}

} // namespace

// buildMenus must run after buildControls, because it adds to MainMenu1, which buildControls
// creates.
TEditInvoice::TEditInvoice(QWidget *parent) : TDocumentEditor(parent, QStringLiteral("IvedForm"), invoiceTraits())
{
    setObjectName(QStringLiteral("EditInvoice"));
    setWindowTitle(QStringLiteral("New Invoice"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    buildControls();
    buildInvoiceGrid();
    buildMenus();
    // There may be no timer form. Any label text other than "Timer Off" shows as "Timer
    // running...".
    if (TimerForm)
        connect(TimerForm, &TTimerForm::timerLabelChanged, this, [this](const QString &text) {
            Label11->setText(text == QLatin1String("Timer Off") ? text : QStringLiteral("Timer running..."));
        });
}

void TEditInvoice::buildControls()
{
    using qvn::ui::NamedEdit;
    using qvn::ui::NamedLabel;
    auto *header = new QWidget(this);
    Shape1 = new FrameShape(header);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The frame shape fills the header as its background; FormShow recolours it with
    // applyHeaderColors.
    Shape1->coverParent();
    BitBtn3 = toolButton(header, "BitBtn3", QStringLiteral("Customers"));
    BitBtn3->setFocusPolicy(Qt::StrongFocus);
    Label12 = NamedLabel(header, "Label12", QStringLiteral("Customer:"));
    Label12->installEventFilter(this);
    ICustName = valueLabel(header, "ICustName");
    ICustName->setMinimumWidth(220);
    ICustNo = valueLabel(header, "ICustNo");
    ICredLimit = valueLabel(header, "ICredLimit");
    EBSName = NamedEdit(header, "EBSName", 10);
    ShipBtn = qvn::ui::NamedButton(header, "ShipBtn", QStringLiteral("Ship To"));
    INum = NamedEdit(header, "INum", 9);
    IDate = NamedEdit(header, "IDate", 10);
    // The mask requires digits in the month/day/year order shown by Label7.
    IDate->setInputMask(QStringLiteral("99/99/9999"));
    IDate->setMaximumWidth(100);
    calbutton = qvn::ui::NamedBoxButton(IDate, "calbutton");
    Label7 = NamedLabel(header, "Label7", QStringLiteral("Mo/Dy/Year"));
    INVNOTES = NamedEdit(header, "INVNOTES", 80);
    KeyCode = NamedEdit(header, "KeyCode", 8);
    TermsBtn = qvn::ui::NamedButton(header, "TermsBtn", QStringLiteral("Ter&ms"));
    ITerms = valueLabel(header, "ITerms");
    // The terms show "none" until a customer is picked or a stored invoice is loaded.
    ITerms->setText(QStringLiteral("none"));
    IStmntNote = NamedEdit(header, "IStmntNote", 35);
    Label4 = NamedLabel(header, "Label4", QString());
    Label11 = NamedLabel(header, "Label11", QStringLiteral("Timer Off"));

    // Header rows: customer and credit limit; number, date, short name and ship-to; notes and key
    // code; terms and statement note; then the status and timer labels.
    auto *grid = new QGridLayout(header);
    grid->addWidget(BitBtn3, 0, 0);
    grid->addWidget(Label12, 0, 1);
    grid->addWidget(ICustName, 0, 2, 1, 3);
    grid->addWidget(ICustNo, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("Credit Limit:"), header), 0, 6);
    grid->addWidget(ICredLimit, 0, 7);
    auto *numberLabel = new QLabel(QStringLiteral("Invoice #:"), header);
    numberLabel->setBuddy(INum);
    grid->addWidget(numberLabel, 1, 0);
    grid->addWidget(INum, 1, 1);
    auto *dateLabel = new QLabel(QStringLiteral("Date:"), header);
    dateLabel->setBuddy(IDate);
    grid->addWidget(dateLabel, 1, 2);
    grid->addWidget(IDate, 1, 3);
    grid->addWidget(Label7, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Short Name:"), header), 1, 5);
    grid->addWidget(EBSName, 1, 6);
    grid->addWidget(ShipBtn, 1, 7);
    grid->addWidget(new QLabel(QStringLiteral("Notes:"), header), 2, 0);
    grid->addWidget(INVNOTES, 2, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Key Code:"), header), 2, 5);
    grid->addWidget(KeyCode, 2, 6);
    grid->addWidget(TermsBtn, 3, 0);
    grid->addWidget(ITerms, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Statement Note:"), header), 3, 3);
    grid->addWidget(IStmntNote, 3, 4, 1, 3);
    grid->addWidget(Label4, 4, 0, 1, 4);
    grid->addWidget(Label11, 4, 5, 1, 2);

    auto *stock = new QWidget(this);
    StkName = NamedLabel(stock, "StkName", QStringLiteral("Product#:"));
    StockData = NamedLabel(stock, "StockData", QString());
    StkBal = NamedLabel(stock, "StkBal", QString());
    OldLineQuan = NamedLabel(stock, "OldLineQuan", QString());
    Label19 = NamedLabel(stock, "Label19", QStringLiteral("Line 1 Cost:"));
    CurCost = NamedEdit(stock, "CurCost", 10);
    CurCost->setMaximumWidth(90);
    auto *stockRow = new QHBoxLayout(stock);
    stockRow->setContentsMargins(4, 0, 4, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{StkName, StockData, StkBal, OldLineQuan})
        stockRow->addWidget(w);
    stockRow->addStretch();
    stockRow->addWidget(Label19);
    stockRow->addWidget(CurCost);

    auto *tools = new QWidget(this);
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(4, 0, 4, 0);
    GetProdSB = toolButton(tools, "GetProdSB", QStringLiteral("Find Product"));
    DeleteSB = toolButton(tools, "DeleteSB", QStringLiteral("Delete Line"));
    InsertSB = toolButton(tools, "InsertSB", QStringLiteral("Insert Line"));
    SpeedButton1 = toolButton(tools, "SpeedButton1", QStringLiteral("Line 1"));
    SpeedButton2 = toolButton(tools, "SpeedButton2", QStringLiteral("Line 50"));
    SpeedButton3 = toolButton(tools, "SpeedButton3", QStringLiteral("Line 99"));
    EditLineSB = toolButton(tools, "EditLineSB", QStringLiteral("Edit Line Item"));
    SBSortLines = toolButton(tools, "SBSortLines", QStringLiteral("Sort"));
    UndoAll = toolButton(tools, "UndoAll", QStringLiteral("Erase All Lines"));
    ExportButn = toolButton(tools, "ExportButn", QStringLiteral("Save To File"));
    ImportButn = toolButton(tools, "ImportButn", QStringLiteral("Load Saved Lines"));
    SpeedButton8 = toolButton(tools, "SpeedButton8", QStringLiteral("Calculator"));
    TimerBtn = toolButton(tools, "TimerBtn", QStringLiteral("QV Timer"));
    for (QToolButton *b : {GetProdSB, DeleteSB, InsertSB, SpeedButton1, SpeedButton2, SpeedButton3, EditLineSB,
                           SBSortLines, UndoAll, ExportButn, ImportButn, SpeedButton8, TimerBtn})
        toolRow->addWidget(b);
    toolRow->addStretch();

    // The grid's size is fixed by kInvoiceLines and kInvoiceColumns. Lines are numbered from 1, as
    // in loadStored's loop.
    InvGrid = new QTableWidget(kInvoiceLines, kInvoiceColumns, this);
    InvGrid->setObjectName(QStringLiteral("InvGrid"));

    auto *footer = new QWidget(this);
    Shape2 = new FrameShape(footer);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->coverParent();
    CTaxRate = NamedEdit(footer, "CTaxRate", 6);
    CTaxRate->setMaximumWidth(60);
    CheckBox2 = qvn::ui::NamedCheckBox(footer, "CheckBox2", QStringLiteral("Calculate &Tax"));
    Aquote = qvn::ui::NamedCheckBox(footer, "Aquote", QStringLiteral("Make this a &QUOTE"));
    Inet = valueLabel(footer, "Inet");
    ITax = valueLabel(footer, "ITax");
    ITotal = valueLabel(footer, "ITotal");
    BalDue = valueLabel(footer, "BalDue");
    for (QLabel *l : {Inet, ITax, ITotal, BalDue})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The validator below accepts "1,250.50" and rejects "-5" and "1.234".
    IPaid = NamedEdit(footer, "IPaid", 10);
    IPaid->setMaximumWidth(90);
    // Only a non-negative amount of at most two decimals can be typed.
    IPaid->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*(\\.[0-9]{0,2})?")), IPaid));
    // Alt+P moves focus to IPaid. For a quote, applyQuoteSwitch replaces this text, and the
    // accelerator goes with it.
    Label1 = NamedLabel(footer, "Label1", QStringLiteral("&Paid Amount:"));
    Label1->setBuddy(IPaid);
    Label9 = NamedLabel(footer, "Label9", QStringLiteral("Balance Due:"));
    PrintFlag = qvn::ui::NamedCheckBox(footer, "PrintFlag", QStringLiteral("P&rint when complete."));
    // This runs before the button row below, which places OKButton, BitBtn1 and BitBtn2.
    makeOkCancelHelp(footer);
    auto *foot = new QGridLayout(footer);
    foot->addWidget(new QLabel(QStringLiteral("Tax Rate %:"), footer), 0, 0);
    foot->addWidget(CTaxRate, 0, 1);
    foot->addWidget(CheckBox2, 0, 2);
    foot->addWidget(Aquote, 1, 0, 1, 3);
    foot->addWidget(PrintFlag, 2, 0, 1, 3);
    foot->addWidget(new QLabel(QStringLiteral("Net:"), footer), 0, 3);
    foot->addWidget(Inet, 0, 4);
    foot->addWidget(new QLabel(QStringLiteral("Tax:"), footer), 1, 3);
    foot->addWidget(ITax, 1, 4);
    foot->addWidget(new QLabel(QStringLiteral("Total:"), footer), 2, 3);
    foot->addWidget(ITotal, 2, 4);
    foot->addWidget(Label1, 0, 5);
    foot->addWidget(IPaid, 0, 6);
    foot->addWidget(Label9, 1, 5);
    foot->addWidget(BalDue, 1, 6);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    foot->addLayout(buttons, 2, 5, 1, 2);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    main->setMenuBar(MainMenu1);
    main->addWidget(header);
    main->addWidget(tools);
    main->addWidget(stock);
    // A stretch of 1 gives the grid all the extra height when the window grows.
    main->addWidget(InvGrid, 1);
    main->addWidget(footer);

    connectCommonButtons();
    connect(ShipBtn, &QPushButton::clicked, this, guarded(&TEditInvoice::ShipBtnClick));
    connect(calbutton, &QToolButton::clicked, this, guarded(&TEditInvoice::calbuttonClick));
    connect(SBSortLines, &QToolButton::clicked, this, guarded(&TEditInvoice::SBSortLinesClick));
    connect(TimerBtn, &QToolButton::clicked, this, guarded(&TEditInvoice::TimerBtnClick));
    // textChanged also fires on setText, so FormShow and loadStored block IPaid's signals while
    // they write it.
    connect(IPaid, &QLineEdit::textChanged, this, guarded(&TEditInvoice::IPaidChange));
    connect(CTaxRate, &QLineEdit::textChanged, this, guarded(&TEditInvoice::CTaxRateChange));
    connect(CheckBox2, &QCheckBox::clicked, this, guarded(&TEditInvoice::CheckBox2Click));
    // textEdited fires only on typing, so filling CurCost from code does not run CurCostChange.
    connect(CurCost, &QLineEdit::textEdited, this, guarded(&TEditInvoice::CurCostChange));
    // clicked is not emitted by setChecked, so only the user's click runs AquoteClick.
    connect(Aquote, &QCheckBox::clicked, this, guarded(&TEditInvoice::AquoteClick));
}

void TEditInvoice::buildMenus()
{
    Invoice1 = MainMenu1->addMenu(QStringLiteral("&Invoice"));
    Invoice1->setObjectName(QStringLiteral("Invoice1"));
    addCommand(Invoice1, "SelectCustomer1", QStringLiteral("Select Customer"), [this] { BitBtn3Click(); });
    ShipToAddress1 = addCommand(Invoice1, "ShipToAddress1", QStringLiteral("Ship To Address"),
                                [this] { ShipBtnClick(); });
    addCommand(Invoice1, "InvoiceDate1", QStringLiteral("Invoice Date"), [this] { calbuttonClick(); });
    addCommand(Invoice1, "InvoiceTerms1", QStringLiteral("Invoice Terms"), [this] { TermsBtnClick(); });
    Invoice1->addSeparator();
    // Exit closes the window the same way Cancel does.
    addCommand(Invoice1, "Exit1", QStringLiteral("Exit"), [this] { setModalResult(qvn::ui::mrCancel); });
    LineItems1 = MainMenu1->addMenu(QStringLiteral("&Line Items"));
    LineItems1->setObjectName(QStringLiteral("LineItems1"));
    // The Line Items menu receives the sort handler as its sort command.
    fillLineItemsMenu([this] { SBSortLinesClick(); });
    Tools1 = MainMenu1->addMenu(QStringLiteral("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    addCommand(Tools1, "Calculator1", QStringLiteral("Calculator"), [this] { SpeedButton8Click(); });
    addCommand(Tools1, "Timer1", QStringLiteral("Timer"), [this] { TimerBtnClick(); });
}

// ---- showing --------------------------------------------------------------------------------------------------

void TEditInvoice::showEvent(QShowEvent *event)
{
    // The base show runs first; FormShow then runs guarded, so an error there does not escape the
    // event.
    qvn::ui::Form::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TEditInvoice::FormShow()
{
    // m_keepContents holds for one showing only: it is read, then cleared, so the next showing
    // resets unless it is set again.
    const bool keep = m_keepContents;
    m_keepContents = false;
    const std::optional<TypedSwitches> typed = typedSwitches(keep);
    if (!keep)
        m_deleted.clear();
    Shape1->applyHeaderColors();
    Shape2->applyHeaderColors();
    {
        // The blocker keeps the programmatic check silent; the switch is applied directly on the
        // next line.
        const QSignalBlocker quiet(Aquote);
        Aquote->setChecked(InvQuoteMode);
    }
    applyQuoteSwitch(InvQuoteMode);
    showEditorSettings();
    // Typed switches take precedence; otherwise the new-invoice setting decides.
    PrintFlag->setChecked(typed ? typed->print : FormSettings.newInvoicePrintFlag);
    // A new document starts with "*AUTO*" as its number, taxable, with zero totals and an empty
    // grid. IPaid's blocker stays in force to the end of this block.
    if (InvEditMode == 0 && !keep) {
        ShipBtn->setEnabled(false);
        ShipToAddress1->setEnabled(false);
        for (QLabel *l : {ICustName, ICustNo, ICredLimit})
            l->clear();
        EBSName->clear();
        const QSignalBlocker quiet(IPaid);
        for (QLabel *l : {Inet, ITax, ITotal, BalDue})
            l->setText(QStringLiteral("0.00"));
        IPaid->setText(QStringLiteral("0.00"));
        INum->setEnabled(true);
        INum->setText(QStringLiteral("*AUTO*"));
        Label12->setText(QStringLiteral("Customer:"));
        Taxable = QStringLiteral("Y");
        ClearInvoiceGrid();
        clearStockLabels();
    }
    applyTaxSwitch(QStringLiteral("Tax Exempt"), typed);
    m_taxRate = qvn::Decimal();
    if (const int line = std::max(1, currentLine())) {
        showStock(RefreshLine(m_lines[std::size_t(line)], line, InvEditMode == 1));
        showLine(line);
    }
    ComputeInvoiceTotals();
    // Without typed switches, a tax total of "0.00" unchecks Calculate Tax.
    if (!typed && ITax->text() == QLatin1String("0.00"))
        CheckBox2->setChecked(false);
    CustPickMode = false;
    setCurrentLine(1, kColCode);
    if (InvEditMode == 1) {
        ShipBtn->setEnabled(true);
        ShipToAddress1->setEnabled(true);
    }
    showForMode(InvEditMode == 1);
}

void TEditInvoice::applyQuoteSwitch(bool quote)
{
    // The global is stored so that the choice carries over. A quote hides paid and balance, and
    // the title depends on both switches: "New Invoice", "Edit Invoice", "New QUOTE" or "Edit
    // QUOTE".
    InvQuoteMode = quote;
    IPaid->setVisible(!quote);
    Label9->setVisible(!quote);
    BalDue->setVisible(!quote);
    const bool editing = InvEditMode == 1;
    if (quote) {
        Label1->setText(QStringLiteral("This is a QUOTE only. Uncheck Quote to turn it into an invoice."));
        setWindowTitle(editing ? QStringLiteral("Edit QUOTE") : QStringLiteral("New QUOTE"));
    } else {
        Label1->setText(QStringLiteral("&Paid Amount:"));
        setWindowTitle(editing ? QStringLiteral("Edit Invoice") : QStringLiteral("New Invoice"));
    }
}

void TEditInvoice::loadStored(const StoredInvoice &s)
{
    INum->setText(s.ivNum);
    IDate->setText(s.date);
    INVNOTES->setText(s.notes);
    ITerms->setText(s.terms);
    IStmntNote->setText(s.statementNote);
    ICustNo->setText(s.custNo);
    EBSName->setText(s.shortName);
    KeyCode->setText(s.keyCode);
    ICustName->setText(s.custName);
    ICredLimit->setText(s.creditLimit);
    Taxable = s.taxable;
    {
        // Signals are blocked so the paid and rate handlers do not recompute while the stored net,
        // tax, total and balance are still being filled in just below.
        const QSignalBlocker quietPaid(IPaid);
        const QSignalBlocker quietRate(CTaxRate);
        IPaid->setText(s.paid);
        CTaxRate->setText(s.taxRate);
    }
    Inet->setText(s.net);
    ITax->setText(s.tax);
    ITotal->setText(s.total);
    BalDue->setText(s.balance);
    ClearInvoiceGrid();
    m_hint = false;
    for (int k = 1; k <= s.storedLines; ++k)
        m_lines[std::size_t(k)] = s.lines[std::size_t(k)];
    showLines();
    setShipToLines(s.ship);
}

// The draft is the controls' texts as shown, with the lines and deleted lines copied.
InvoiceDraft TEditInvoice::draft() const
{
    InvoiceDraft d;
    d.number = INum->text();
    d.date = IDate->text();
    d.notes = INVNOTES->text();
    d.terms = ITerms->text();
    d.statementNote = IStmntNote->text();
    d.custNo = ICustNo->text();
    d.shortName = EBSName->text();
    d.keyCode = KeyCode->text();
    d.net = Inet->text();
    d.tax = ITax->text();
    d.total = ITotal->text();
    d.paid = IPaid->text();
    d.balance = BalDue->text();
    d.taxRate = CTaxRate->text();
    d.creditLimit = ICredLimit->text();
    d.quote = Aquote->isChecked();
    // Printing is requested only when PrintFlag is both checked and enabled.
    d.print = PrintFlag->isChecked() && PrintFlag->isEnabled();
    d.ship = shipToLines();
    d.lines = m_lines;
    d.deleted = m_deleted;
    return d;
}

// ---- header commands ------------------------------------------------------------------------------------------

void TEditInvoice::BitBtn3Click()
{
    // The picker works through globals: CustPickMode and CustGotoNo set up the list, and
    // CustPicked and CustPick carry the result back. If nothing is picked, the form is left
    // unchanged.
    if (!CustListForm)
        return;
    CustPicked = false;
    CustPickMode = true;
    // With no customer on the form, CustGotoNo keeps whatever value it held before.
    if (!ICustNo->text().isEmpty())
        CustGotoNo = ICustNo->text();
    qvn::ui::ShowModal(CustListForm);
    if (!CustPicked) {
        CustPickMode = false;
        return;
    }
    EBSName->setText(CustPick.CShortName);
    ICustNo->setText(CustPick.CustNo);
    CustGotoNo = CustPick.CustNo;
    ICustName->setText(CustPick.CustName);
    ICredLimit->setText(CustPick.CCreditL);
    ITerms->setText(CustPick.CPayTerms);
    ShipBtn->setEnabled(true);
    ShipToAddress1->setEnabled(true);
    // The customer's taxability replaces the form's, and the totals are then recomputed with the
    // tax switch that follows from it.
    Taxable = CustPick.Taxable;
    applyTaxSwitch(QStringLiteral("(Tax Exempt)"));
    ComputeInvoiceTotals();
    // The credit-hold warning comes after the customer is filled in and does not undo the pick.
    if (CustPick.CreditHold == QLatin1String("Y"))
        qvn::ui::MessageDlg(QStringLiteral("PLEASE NOTE: This customer is currently placed on credit hold/inactive "
                                           "status in their customer setup."),
                            QStringLiteral("Credit Hold/Inactive Status"), MsgType::Warning);
}

void TEditInvoice::ShipBtnClick()
{
    // The check matters because the Ship To menu command also calls this handler.
    if (ShipBtn->isEnabled())
        showShipTo(ShipBtn);
}

void TEditInvoice::calbuttonClick()
{
    runCalendar(IDate, pos(), QString(), INVNOTES);
}

void TEditInvoice::TimerBtnClick()
{
    // There may be no timer form; when there is one, it is shown without blocking this window.
    if (TimerForm)
        qvn::ui::Show(TimerForm);
}
