/*
 * Builds and runs the purchase order editor window. The constructor creates the controls, the grid
 * and the menus in that order. Each showing runs FormShow, which either resets the header for a
 * new order or keeps what prepareNew or loadStored filled in. The vendor pick exchanges
 * VendPickMode, VendPicked and VendPick with VenListForm. RecalcPOTotals recomputes the totals
 * from the grid through ComputePOTotals and caches the tax percent in m_taxRate. OKButtonClick
 * runs its checks in a fixed sequence and sets mrOk only after all of them pass; draft then
 * collects the boxes into a PODraft.
 */
#include "purchasing/windows/EditPO.h"

// The purchase order editor's window: its controls and menus, its showing, the vendor pick, the dialogs of its
// dates, terms and ship-to address, the totals and OK.

#include "masterdata/windows/VenListForm.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/NamedControls.h"
#include "platform/ui/Refusal.h"
#include "purchasing/PurchaseOrders.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/NumberBoxes.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TEditPO> EditPO;

namespace {

using qvn::ui::MsgType;

EditorTraits poTraits()
{
    EditorTraits t;
    t.lineEditMode = QChar(u'P');
    t.partyCaption = QStringLiteral("Vendor:");
    t.helpTopic = QStringLiteral("PO - Add New PO");
    t.rowHeight = 20;
    t.labelPicksWhenHidden = true;
    return t;
}

// The mask requires two, two and four digits separated by slashes, which together fill the box's
// 10-character limit.
QLineEdit *dateBox(QWidget *parent, const char *name)
{
    QLineEdit *box = qvn::ui::NamedEdit(parent, name, 10);
    box->setInputMask(QStringLiteral("99/99/9999"));
    box->setMaximumWidth(110);
    return box;
}

} // namespace

// buildMenus must follow buildControls, because it installs the menu bar on the layout that
// buildControls creates for this window.
TEditPO::TEditPO(QWidget *parent) : TDocumentEditor(parent, QStringLiteral("POedForm"), poTraits())
{
    setObjectName(QStringLiteral("EditPO"));
    setWindowTitle(QStringLiteral("Edit PO"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(728, 542);
    buildControls();
    buildGrid();
    buildMenus();
}

void TEditPO::buildControls()
{
    using qvn::ui::NamedEdit;
    using qvn::ui::NamedLabel;
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel1"));
    POHeaderShape = new FrameShape(header);
    POHeaderShape->setObjectName(QStringLiteral("POHeaderShape"));
    POHeaderShape->coverParent();
    BitBtn3 = toolButton(header, "BitBtn3", QStringLiteral("Vendors"));
    // Strong focus lets the vendor button take focus by click as well as Tab; focusRefusal sends a
    // missing-vendor refusal here.
    BitBtn3->setFocusPolicy(Qt::StrongFocus);
    Label12 = NamedLabel(header, "Label12", QStringLiteral("Vendor:"));
    QFont bold = Label12->font();
    bold.setBold(true);
    Label12->setFont(bold);
    Label12->installEventFilter(this);
    ICustName = valueLabel(header, "ICustName");
    ICustName->setMinimumWidth(300);
    ICustNo = valueLabel(header, "ICustNo");
    EBSName = NamedEdit(header, "EBSName", 10);
    INum = NamedEdit(header, "INum", 9);
    INum->setMaximumWidth(110);
    IDate = dateBox(header, "IDate");
    calbutton = qvn::ui::NamedBoxButton(IDate, "calbutton");
    calbutton->setToolTip(QStringLiteral("Calendar"));
    Label7 = NamedLabel(header, "Label7", QStringLiteral("Mo/Dy/Year"));
    INVNOTES = NamedEdit(header, "INVNOTES", 80);
    KeyCode = NamedEdit(header, "KeyCode", 8);
    KeyCode->setMaximumWidth(110);
    TermsBtn = qvn::ui::NamedButton(header, "TermsBtn", QStringLiteral("Ter&ms"));
    ITerms = valueLabel(header, "ITerms");
    // Shows "none" until prepareNew, a vendor pick or a stored order supplies terms.
    ITerms->setText(QStringLiteral("none"));
    ITerms->setMinimumWidth(257);
    MEDateReq = dateBox(header, "MEDateReq");
    DateReq = qvn::ui::NamedBoxButton(MEDateReq, "DateReq");
    DateReq->setToolTip(QStringLiteral("Calendar"));
    Button1 = qvn::ui::NamedButton(header, "Button1", QStringLiteral("&Ship To"));
    // Despite its caption, prepareNew reuses this label to show the login ID.
    Label4 = NamedLabel(header, "Label4", QStringLiteral("&Invoice#:"));

    auto *top = new QGridLayout(header);
    auto *vendorRow = new QHBoxLayout;
    vendorRow->addWidget(BitBtn3);
    vendorRow->addWidget(Label12);
    vendorRow->addWidget(ICustName, 1);
    vendorRow->addWidget(ICustNo);
    vendorRow->addWidget(NamedLabel(header, "Label2", QStringLiteral("SN:")));
    vendorRow->addWidget(EBSName);
    // The vendor row spans all six grid columns; column 5 stretches, so extra width goes to the
    // right.
    top->addLayout(vendorRow, 0, 0, 1, 6);
    QLabel *numberLabel = NamedLabel(header, "Label1", QStringLiteral("&PO#:"));
    numberLabel->setBuddy(INum);
    top->addWidget(numberLabel, 1, 0);
    top->addWidget(INum, 1, 1);
    top->addWidget(NamedLabel(header, "Label3", QStringLiteral("Date:")), 1, 2);
    top->addWidget(IDate, 1, 3);
    top->addWidget(Label7, 1, 4);
    top->addWidget(Label4, 1, 5);
    QLabel *notesLabel = NamedLabel(header, "Label5", QStringLiteral("Notes/Comments/Reference:"));
    notesLabel->setBuddy(INVNOTES);
    top->addWidget(notesLabel, 2, 0);
    top->addWidget(INVNOTES, 2, 1, 1, 5);
    top->addWidget(NamedLabel(header, "Label6", QStringLiteral("Key Code:")), 3, 0);
    top->addWidget(KeyCode, 3, 1);
    top->addWidget(TermsBtn, 3, 2);
    top->addWidget(ITerms, 3, 3, 1, 3);
    top->addWidget(NamedLabel(header, "Label8", QStringLiteral("Date Required:")), 4, 0);
    top->addWidget(MEDateReq, 4, 1);
    top->addWidget(Button1, 4, 2);
    top->setColumnStretch(5, 1);

    auto *tools = new QWidget(this);
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(4, 0, 4, 0);
    SpeedButton1 = toolButton(tools, "SpeedButton1", QStringLiteral("Line Item#1"));
    SpeedButton2 = toolButton(tools, "SpeedButton2", QStringLiteral("Line Item#50"));
    SpeedButton3 = toolButton(tools, "SpeedButton3", QStringLiteral("Line Item#99"));
    POSBSortLines = toolButton(tools, "POSBSortLines", QStringLiteral("Sort"));
    POSBSortLines->setToolTip(QStringLiteral("Sort Line Items by Product Code"));
    GetProdSB = toolButton(tools, "GetProdSB", QStringLiteral("Find Product"));
    EditLineSB = toolButton(tools, "EditLineSB", QStringLiteral("Edit Line Item"));
    DeleteSB = toolButton(tools, "DeleteSB", QStringLiteral("Delete Line"));
    InsertSB = toolButton(tools, "InsertSB", QStringLiteral("Insert Line"));
    UndoAll = toolButton(tools, "UndoAll", QStringLiteral("Erase All Lines"));
    SpeedButton8 = toolButton(tools, "SpeedButton8", QStringLiteral("Calculator"));
    ImportButn = toolButton(tools, "ImportButn", QStringLiteral("Loads Saved Lines"));
    ExportButn = toolButton(tools, "ExportButn", QStringLiteral("Save Line Items To File"));
    InvClose = toolButton(tools, "InvClose", QStringLiteral("Close"));
    // InvClose is left out here and added after the stretch, so it sits at the right end of the
    // row.
    for (QToolButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, POSBSortLines, GetProdSB, EditLineSB, DeleteSB,
                           InsertSB, UndoAll, SpeedButton8, ImportButn, ExportButn})
        toolRow->addWidget(b);
    toolRow->addStretch(1);
    toolRow->addWidget(InvClose);

    InvGrid = new QTableWidget(kInvoiceLines, kInvoiceColumns, this);
    InvGrid->setObjectName(QStringLiteral("InvGrid"));

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("Panel2"));
    POHeaderShape2 = new FrameShape(footer);
    POHeaderShape2->setObjectName(QStringLiteral("POHeaderShape2"));
    POHeaderShape2->coverParent();
    CheckBox2 = qvn::ui::NamedCheckBox(footer, "CheckBox2", QStringLiteral("Calculate &Tax"));
    // Tax calculation starts on; FormShow turns it off when the computed tax is zero.
    CheckBox2->setChecked(true);
    CTaxRate = NamedEdit(footer, "CTaxRate", 6);
    CTaxRate->setText(QStringLiteral("0"));
    CTaxRate->setMaximumWidth(60);
    Inet = valueLabel(footer, "Inet");
    ITax = valueLabel(footer, "ITax");
    ITotal = valueLabel(footer, "ITotal");
    for (QLabel *l : {Inet, ITax, ITotal})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MarkRecd = qvn::ui::NamedCheckBox(footer, "MarkRecd", QStringLiteral("Mar&k PO Received on:"));
    ARecDate = dateBox(footer, "ARecDate");
    ARecCal = qvn::ui::NamedBoxButton(ARecDate, "ARecCal");
    ARecCal->setToolTip(QStringLiteral("Calendar"));
    PrintFlag = qvn::ui::NamedCheckBox(footer, "PrintFlag", QStringLiteral("P&rint PO when complete."));
    Sig1 = NamedEdit(footer, "Sig1", 75);
    Sig2 = NamedEdit(footer, "Sig2", 75);
    QFont sigFont(QStringLiteral("Arial"));
    sigFont.setPixelSize(11);
    Sig1->setFont(sigFont);
    Sig2->setFont(sigFont);
    // This must run before the buttons column below, which places OKButton, BitBtn1 and BitBtn2.
    makeOkCancelHelp(footer);

    auto *bottom = new QGridLayout(footer);
    QLabel *sigLabel = NamedLabel(footer, "Label9", QStringLiteral("Not&es / Signature Lines:"));
    sigLabel->setBuddy(Sig1);
    bottom->addWidget(sigLabel, 0, 0, 1, 2);
    bottom->addWidget(Sig1, 1, 0, 1, 2);
    bottom->addWidget(Sig2, 2, 0, 1, 2);
    bottom->addWidget(MarkRecd, 3, 0);
    bottom->addWidget(ARecDate, 3, 1, Qt::AlignLeft);
    bottom->addWidget(PrintFlag, 4, 0, 1, 2);
    auto *totals = new QGridLayout;
    totals->addWidget(CheckBox2, 0, 0, 1, 2);
    QLabel *rateLabel = NamedLabel(footer, "Label10", QStringLiteral("T&ax Rate:"));
    rateLabel->setBuddy(CTaxRate);
    totals->addWidget(rateLabel, 1, 0);
    totals->addWidget(CTaxRate, 1, 1);
    totals->addWidget(NamedLabel(footer, "Label13", QStringLiteral("Net:")), 2, 0);
    totals->addWidget(Inet, 2, 1);
    totals->addWidget(NamedLabel(footer, "Label14", QStringLiteral("Tax:")), 3, 0);
    totals->addWidget(ITax, 3, 1);
    totals->addWidget(NamedLabel(footer, "Label15", QStringLiteral("Total:")), 4, 0);
    totals->addWidget(ITotal, 4, 1);
    bottom->addLayout(totals, 0, 2, 5, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    bottom->addLayout(buttons, 0, 3, 5, 1);
    bottom->setColumnStretch(1, 1);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    main->addWidget(header);
    main->addWidget(tools);
    main->addWidget(InvGrid, 1);
    main->addWidget(footer);

    connectCommonButtons();
    connect(Button1, &QPushButton::clicked, this, guarded(&TEditPO::Button1Click));
    connect(calbutton, &QToolButton::clicked, this, guarded(&TEditPO::CalbuttonClick));
    connect(DateReq, &QToolButton::clicked, this, guarded(&TEditPO::DateReqClick));
    connect(ARecCal, &QToolButton::clicked, this, guarded(&TEditPO::ARecCalClick));
    connect(MarkRecd, &QCheckBox::clicked, this, guarded(&TEditPO::MarkRecdClick));
    connect(POSBSortLines, &QToolButton::clicked, this, guarded(&TEditPO::POSBSortLinesClick));
    connect(InvClose, &QToolButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    // Toggling the tax box recalculates at once, and this also runs when FormShow unchecks the
    // box.
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { RunGuarded([this] { RecalcPOTotals(); }); });
    // A typed rate triggers a recalculation only when RateBoxReworksTotals accepts the text.
    // keepRateBox is true here, so the box the user is typing in is not rewritten.
    connect(CTaxRate, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (RateBoxReworksTotals(text))
            RunGuarded([this] { RecalcPOTotals(true); });
    });
}

void TEditPO::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // This needs the layout that buildControls set on this window; before that call, layout()
    // would be null.
    layout()->setMenuBar(MainMenu1);
    PurchaseOrder1 = MainMenu1->addMenu(QStringLiteral("Purchase Order"));
    PurchaseOrder1->setObjectName(QStringLiteral("PurchaseOrder1"));
    SelectVendor1 = addCommand(PurchaseOrder1, "SelectVendor1", QStringLiteral("Select Vendor"),
                               [this] { BitBtn3Click(); });
    addCommand(PurchaseOrder1, "ShipToAddress1", QStringLiteral("Ship To Address"), [this] { Button1Click(); });
    addCommand(PurchaseOrder1, "POTerms1", QStringLiteral("PO Terms"), [this] { TermsBtnClick(); });
    PurchaseOrder1->addSeparator();
    addCommand(PurchaseOrder1, "PODate1", QStringLiteral("PO Date"), [this] { CalbuttonClick(); });
    addCommand(PurchaseOrder1, "PODateRequired1", QStringLiteral("PO Date Required"), [this] { DateReqClick(); });
    addCommand(PurchaseOrder1, "PODateReceived1", QStringLiteral("PO Date Received"), [this] { ARecCalClick(); });
    PurchaseOrder1->addSeparator();
    addCommand(PurchaseOrder1, "Exit1", QStringLiteral("Exit"), [this] { setModalResult(qvn::ui::mrCancel); });
    LineItems1 = MainMenu1->addMenu(QStringLiteral("Line Items"));
    LineItems1->setObjectName(QStringLiteral("LineItems1"));
    fillLineItemsMenu([this] { POSBSortLinesClick(); });
    Tools1 = MainMenu1->addMenu(QStringLiteral("Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    addCommand(Tools1, "Calculator1", QStringLiteral("Calculator"), [this] { SpeedButton8Click(); });
}

// ---- filling and showing --------------------------------------------------------------------------------------

void TEditPO::prepareNew()
{
    // All three date boxes start at POTodayDate. The received-date box and its calendar are
    // enabled only when auto-receive is set, mirroring MarkRecdClick.
    setWindowTitle(QStringLiteral("New Purchase Order"));
    for (QLineEdit *box : {IDate, MEDateReq, ARecDate})
        box->setText(POTodayDate);
    CTaxRate->setText(TaxRate);
    ITerms->setText(DefaultTerms);
    Label4->setText(QStringLiteral("Login ID: ") + LoginID);
    INVNOTES->clear();
    KeyCode->clear();
    Sig1->setText(POFormSettings.signatureLine1);
    Sig2->setText(POFormSettings.signatureLine2);
    MarkRecd->setChecked(POFormSettings.autoReceive);
    ARecDate->setEnabled(MarkRecd->isChecked());
    ARecCal->setEnabled(MarkRecd->isChecked());
    setShipToLines({POShipTo1.trimmed(), POShipTo2.trimmed(), POShipTo3.trimmed(), POShipTo4.trimmed()});
}

void TEditPO::loadStored(const StoredPO &s, const POVendor &vendor)
{
    setWindowTitle(QStringLiteral("Edit PO"));
    // The grid is cleared before showLines, so no line of an earlier order remains below the
    // stored ones.
    ClearPOGrid();
    INum->setText(s.ivNum);
    IDate->setText(s.date);
    INVNOTES->setText(s.notes);
    ITerms->setText(s.terms);
    MEDateReq->setText(s.dateRequired);
    ARecDate->setText(s.receivedDate);
    ICustNo->setText(s.vendNo);
    EBSName->setText(s.shortName);
    KeyCode->setText(s.keyCode);
    setShipToLines(s.ship);
    MarkRecd->setChecked(s.autoReceived);
    ARecDate->setEnabled(s.autoReceived);
    ARecCal->setEnabled(s.autoReceived);
    Sig1->setText(s.sig1);
    Sig2->setText(s.sig2);
    Inet->setText(s.net);
    ITax->setText(s.tax);
    ITotal->setText(s.total);
    CTaxRate->setText(s.taxRate);
    ICustName->setText(vendor.name);
    // Taxable follows the stored vendor: "N" for a tax-exempt vendor, otherwise "Y".
    Taxable = vendor.taxExempt ? QStringLiteral("N") : QStringLiteral("Y");
    m_hint = false;
    showLines(s.lines);
}

void TEditPO::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TEditPO::FormShow()
{
    // The keep flag is read and reset together, so it applies to this one showing only.
    const bool keep = m_keepContents;
    m_keepContents = false;
    const std::optional<TypedSwitches> typed = typedSwitches(keep);
    POHeaderShape->applyHeaderColors();
    POHeaderShape2->applyHeaderColors();
    showEditorSettings();
    // Switches typed in by the caller, when present, decide the print box; otherwise the new-PO
    // print setting does.
    PrintFlag->setChecked(typed ? typed->print : POFormSettings.newPOPrintFlag == QLatin1String("Y"));
    // A new order that is not being kept gets a clean header and grid. Its number becomes
    // "*AUTO*", which OKButtonClick recognises and skips in its duplicate check.
    if (POEditMode == 0 && !keep) {
        ICustName->clear();
        ICustNo->clear();
        EBSName->clear();
        for (QLabel *l : {Inet, ITax, ITotal})
            l->setText(QStringLiteral("0.00"));
        INum->setEnabled(true);
        INum->setText(QStringLiteral("*AUTO*"));
        Label12->setText(QStringLiteral("Vendor:"));
        Taxable = QStringLiteral("Y");
        ClearPOGrid();
    }
    applyTaxSwitch(QStringLiteral("Tax Exempt"), typed);
    // Cleared before the recalculation, so no tax percent of an earlier order reaches
    // ComputePOTotals.
    m_taxRate = qvn::Decimal();
    ProcessMessages();
    RecalcPOTotals();
    // Without typed switches, a zero tax turns the tax box off; its toggled signal then
    // recalculates the totals once more.
    if (!typed && ITax->text() == QLatin1String("0.00"))
        CheckBox2->setChecked(false);
    VendPickMode = false;
    // Puts the cursor on the code cell of the first line, then shows the window in edit or new
    // mode.
    setCurrentLine(1, kColCode);
    showForMode(POEditMode == 1);
}

PODraft TEditPO::draft() const
{
    PODraft d;
    d.number = INum->text();
    d.date = IDate->text();
    d.dateRequired = MEDateReq->text();
    d.markReceived = MarkRecd->isChecked();
    d.receivedDate = ARecDate->text();
    d.notes = INVNOTES->text();
    d.terms = ITerms->text();
    d.vendNo = ICustNo->text();
    d.shortName = EBSName->text();
    d.keyCode = KeyCode->text();
    d.net = Inet->text();
    d.tax = ITax->text();
    d.total = ITotal->text();
    d.taxRate = CTaxRate->text();
    d.sig1 = Sig1->text();
    d.sig2 = Sig2->text();
    // Printing is requested only for a new order; in edit mode the draft never asks for it,
    // whatever the checkbox shows.
    d.print = PrintFlag->isChecked() && POEditMode == 0;
    d.ship = shipToLines();
    d.lines = lines();
    return d;
}

// ---- vendor and dialogs ---------------------------------------------------------------------------------------

void TEditPO::BitBtn3Click()
{
    if (!VenListForm)
        return;
    // VendPicked is reset before the list opens, so closing the list without a pick leaves every
    // vendor field unchanged. VendPickMode stays set until the next FormShow.
    VendPicked = false;
    VendPickMode = true;
    VenListForm->setStatusPanelText(
        1, QStringLiteral("Double-click on a vendor to select or highlight vendor and press the <enter> key... "));
    qvn::ui::ShowModal(VenListForm);
    if (!VendPicked)
        return;
    EBSName->setText(VendPick.CShortName);
    ICustNo->setText(VendPick.CustNo);
    VendGotoNo = VendPick.CustNo.trimmed();
    ICustName->setText(VendPick.CustName);
    ITerms->setText(VendPick.CPayTerms);
    // Taxable is set before applyTaxSwitch and the recalculation, so the totals reflect the picked
    // vendor's tax status.
    Taxable = VendPick.Taxable;
    applyTaxSwitch(QStringLiteral("(Tax Exempt)"));
    RecalcPOTotals();
    ProcessMessages();
    // The credit-hold warning is shown after the vendor is filled in; it does not undo the pick.
    if (VendPick.CreditHold == QLatin1String("Y"))
        qvn::ui::MessageDlg(QStringLiteral("PLEASE NOTE: This vendor is currently placed on credit hold/inactive "
                                           "status in their vendor setup."),
                            QStringLiteral("Credit Hold/Inactive Status"), MsgType::Warning);
}

void TEditPO::Button1Click()
{
    showShipTo(Button1);
}

void TEditPO::CalbuttonClick()
{
    // The calendar opens 7 pixels past the date box's right edge, at the window's top.
    runCalendar(IDate, QPoint(IDate->mapToGlobal(QPoint(IDate->width() + 7, 0)).x(), y()), QString(), INVNOTES);
}

void TEditPO::DateReqClick()
{
    runCalendar(MEDateReq, INVNOTES->mapToGlobal(QPoint(0, 0)), QStringLiteral("Date Required"), InvGrid);
}

void TEditPO::ARecCalClick()
{
    // Does nothing when the received date is disabled, that is, when Mark Received is off.
    if (!CalForm || !ARecDate->isEnabled())
        return;
    // The calendar's bottom is aligned with the window's bottom, and the top is clamped at 0. For
    // example, y 100, height 542 and a 300-pixel calendar give 342.
    const int top = std::max(0, y() + height() - CalForm->height());
    runCalendar(ARecDate, QPoint(ARecDate->mapToGlobal(QPoint(0, 0)).x(), top), QStringLiteral("Received Date"),
                OKButton);
}

QString TEditPO::todayText() const
{
    // Sets the process-wide short date format on every call: "D" gives day first, anything else
    // month first.
    qvn::setShortDateFormat(DateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                            : qvn::ShortDatePattern::MonthFirst);
    return qvn::formatShortDate(QDate::currentDate());
}

void TEditPO::MarkRecdClick()
{
    const bool on = MarkRecd->isChecked();
    ARecDate->setEnabled(on);
    ARecCal->setEnabled(on);
    // Checking the box replaces a received date that is invalid or shorter than 10 characters,
    // such as an empty mask, with today's date.
    if (on && (!IsValidDate(ARecDate->text()) || ARecDate->text().trimmed().size() < 10))
        ARecDate->setText(todayText());
}

// ---- totals and OK --------------------------------------------------------------------------------------------

void TEditPO::RecalcPOTotals(bool keepRateBox)
{
    InvoiceLines l = lines();
    // The previous percent is passed in and the new one kept in m_taxRate for the next call.
    const POTotals t = ComputePOTotals(l, CTaxRate->text(), CheckBox2->isChecked(), m_taxRate);
    m_taxRate = t.taxRate.percent;
    // The rate box is rewritten only when its text differs and the caller is not typing in it.
    if (t.taxRate.box != CTaxRate->text() && !keepRateBox)
        CTaxRate->setText(t.taxRate.box);
    for (int n = 1; n <= kInvoiceLines; ++n)
        if (l[std::size_t(n)].cell(kColExtension).isEmpty())
            showLine(n, l[std::size_t(n)]);
    Inet->setText(t.net);
    ITax->setText(t.tax);
    ITotal->setText(t.total);
}

void TEditPO::focusRefusal(const POOkRefusal &r)
{
    // Focus moves first, then the message is shown, then today's date is filled in, so the date
    // lands in the box that was refused.
    switch (r.focus) {
    case POFocus::Vendor: BitBtn3->setFocus(); break;
    case POFocus::Number: INum->setFocus(); break;
    case POFocus::Date: IDate->setFocus(); break;
    case POFocus::RequiredDate: MEDateReq->setFocus(); break;
    case POFocus::ReceivedDate:
        if (ARecDate->isEnabled())
            ARecDate->setFocus();
        break;
    case POFocus::Cell:
        InvGrid->setFocus();
        setCurrentLine(r.line, r.column);
        break;
    case POFocus::None: break;
    }
    // A refusal without a caption uses the plain message box.
    if (r.caption.isEmpty())
        qvn::ui::ShowMessage(r.text);
    else
        qvn::ui::MessageDlg(r.text, r.caption, r.type);
    if (r.insertToday) {
        // Any refusal asking for today's date whose focus is neither Date nor RequiredDate writes
        // it into the received-date box.
        QLineEdit *box = r.focus == POFocus::Date ? IDate : r.focus == POFocus::RequiredDate ? MEDateReq : ARecDate;
        box->setText(todayText());
    }
}

void TEditPO::OKButtonClick()
{
    // Set before the checks, so a blank key code becomes "*none*" even when OK is refused.
    if (KeyCode->text().trimmed().isEmpty())
        KeyCode->setText(QStringLiteral("*none*"));
    // The checks read this copy through a pointer, so it must outlive every use of in within this
    // call.
    const InvoiceLines current = lines();
    POOkInput in;
    in.vendNo = ICustNo->text();
    in.lines = &current;
    in.date = IDate->text();
    in.dateRequired = MEDateReq->text();
    in.receivedDate = ARecDate->text();
    in.markReceived = MarkRecd->isChecked();
    in.dateOrder = DateOrder;
    // The checks run in order: required boxes, tax rate, zero-total confirmation, recalculation,
    // duplicate number and date order. Each refusal returns and leaves the window open.
    if (const std::optional<POOkRefusal> r = CheckPOBoxes(in)) {
        focusRefusal(*r);
        return;
    }
    // The rate is stored as typed: one that reads as no number is refused, not taken as 0.
    if (const std::optional<NumberRefusal> bad = CheckNumberBoxes(
            {{CTaxRate->text(), QStringLiteral("Tax Rate"), CTaxRate->objectName(), NumberKind::Plain}})) {
        qvn::ui::ShowRefusal(this, bad->text, bad->caption, bad->focus);
        return;
    }
    // A total that reads as no number gives nullopt and skips the confirmation.
    const std::optional<qvn::Decimal> total = AmountOf(ITotal->text());
    if (total && total->isZero() &&
        qvn::ui::MessageDlg(QString::fromLatin1(kPONoChargeQuestion), QStringLiteral("Please Confirm"),
                            MsgType::Confirmation, qvn::ui::MsgButtons::YesNo) != qvn::ui::mrYes)
        return;
    // Recalculated before the remaining checks and the close, so the stored totals match the grid.
    RecalcPOTotals();
    // Only new orders with a typed number are checked. "*AUTO*" contains "UTO" and is skipped. The
    // key is UserID plus the trimmed number, cut to 10 and uppercased; for example, "AB" and
    // "p100" give "ABP100".
    if (POEditMode == 0 && !INum->text().trimmed().isEmpty() && DataModule1 &&
        !INum->text().contains(QLatin1String("UTO")) &&
        PONumberInUse(*DataModule1->ThisDB, (UserID + INum->text().trimmed()).left(10).toUpper())) {
        POOkRefusal r;
        r.text = QString::fromLatin1(kDuplicatePONumberText);
        r.caption = QString::fromLatin1(kDuplicatePONumberCaption);
        r.type = MsgType::Warning;
        r.focus = POFocus::Number;
        focusRefusal(r);
        return;
    }
    // The date order is checked last, after the totals are final.
    if (const std::optional<POOkRefusal> r = CheckPODateOrder(in)) {
        focusRefusal(*r);
        return;
    }
    setModalResult(qvn::ui::mrOk);
}
