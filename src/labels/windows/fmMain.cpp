/*
 * Builds the label-printer utility's window, fills its read-only memo from one record's address
 * and draws the memo as a label on a chosen system printer. OpenDymoUtility is the way in: it
 * refuses when the form or a printer is missing, stores the opener's kind in DymoAddressMode,
 * copies the record's fields into fmMain->address, ticks an address radio, fills the memo and
 * shows the form modally. Later radio clicks refill the memo from that kept address, choosing the
 * loader by DymoAddressMode. The print buttons hand the memo's lines, the bar-code radio and a
 * copy of the wizard's LabelLayout to the label printer. Printer names are read at construction,
 * to set DymoUnavailable, and again on each show, to fill the combo.
 */
#include "labels/windows/fmMain.h"

#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Cleared at the start of the constructor and set at its end from the printer list, so it reflects
// the printers present when fmMain was made.
bool DymoUnavailable = false;
QString DymoAddressMode;
QString DymoLabelDir;
qvn::ui::FormInstance<TfmMain> fmMain;

DymoAddress DymoAddressOf(qvn::db::Table &t)
{
    // Each field is read as a string by name; the loop takes fields numbered 1 to 4, so billing
    // comes from CustAdd1..CustAdd4 and shipping from CustShp1..CustShp4.
    auto f = [&t](const QString &name) { return t.fieldByName(name).asString(); };
    DymoAddress a;
    a.name = f(QStringLiteral("CustName"));
    for (int i = 0; i < 4; ++i) {
        a.billing[std::size_t(i)] = f(QStringLiteral("CustAdd%1").arg(i + 1));
        a.shipping[std::size_t(i)] = f(QStringLiteral("CustShp%1").arg(i + 1));
    }
    return a;
}

TfmMain::TfmMain(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("DymoForm"))
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("QV Stockwright Summit Dymo Label Printer Utility"));
    DymoUnavailable = false;

    gbAddressFields = new QGroupBox(this);
    gbAddressFields->setObjectName(QStringLiteral("gbAddressFields"));
    meAddressText = qvn::ui::NamedMemo(gbAddressFields, "meAddressText", 1000);
    meAddressText->setReadOnly(true);
    meAddressText->setMinimumHeight(110);
    RBBill = qvn::ui::NamedRadioButton(gbAddressFields, "RBBill", QStringLiteral("Billing Address"));
    RBShip = qvn::ui::NamedRadioButton(gbAddressFields, "RBShip", QStringLiteral("Shipping Address"));
    auto *barGroup = new QGroupBox(QStringLiteral(" Bar Code Location "), gbAddressFields);
    rbNone = qvn::ui::NamedRadioButton(barGroup, "rbNone", QStringLiteral("None"));
    rbAbove = qvn::ui::NamedRadioButton(barGroup, "rbAbove", QStringLiteral("Above address"));
    rbBelow = qvn::ui::NamedRadioButton(barGroup, "rbBelow", QStringLiteral("Below address"));
    // None is ticked from the start, so a label printed without choosing a place gets no bar code,
    // because printOn maps "neither Above nor Below ticked" to PostnetPlace::None.
    rbNone->setChecked(true);
    auto *bars = new QVBoxLayout(barGroup);
    for (QRadioButton *r : {rbNone, rbAbove, rbBelow})
        bars->addWidget(r);
    auto *which = new QVBoxLayout;
    which->addWidget(RBBill);
    which->addWidget(RBShip);
    which->addWidget(barGroup);
    which->addStretch();
    auto *ga = new QHBoxLayout(gbAddressFields);
    ga->addWidget(meAddressText, 1);
    ga->addLayout(which);

    ckHideDL = qvn::ui::NamedCheckBox(this, "ckHideDL", QStringLiteral("Hide Dymo Label Designer"));
    ckHideDL->setChecked(true);
    ckSysTray = qvn::ui::NamedCheckBox(this, "ckSysTray", QStringLiteral("System Tray"));
    auto *twin = new QGroupBox(QStringLiteral(" TwinTurbo Printing "), this);
    ComboBox1 = new QComboBox(twin);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Button3 = qvn::ui::NamedButton(twin, "Button3", QStringLiteral("Print to Left Tray"));
    Button4 = qvn::ui::NamedButton(twin, "Button4", QStringLiteral("Print To Right Tray"));
    auto *tw = new QVBoxLayout(twin);
    tw->addWidget(new QLabel(QStringLiteral("Choose a DYMO Printer"), twin));
    tw->addWidget(ComboBox1);
    auto *trays = new QHBoxLayout;
    trays->addWidget(Button3);
    trays->addWidget(Button4);
    tw->addLayout(trays);

    buPrint = qvn::ui::NamedButton(this, "buPrint", QStringLiteral("&Print"));
    buClose = qvn::ui::NamedButton(this, "buClose", QStringLiteral("&Close"));
    HlpBtn = qvn::ui::NamedButton(this, "HlpBtn", QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buPrint);
    buttons->addWidget(buClose);
    buttons->addWidget(HlpBtn);

    auto *main = new QVBoxLayout(this);
    main->addWidget(gbAddressFields, 1);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(ckHideDL);
    boxes->addWidget(ckSysTray);
    boxes->addStretch();
    main->addLayout(boxes);
    main->addWidget(twin);
    main->addLayout(buttons);

    // Wraps a member handler so it runs inside RunGuarded; every handler connected below goes
    // through it except Close and Help, which are plain lambdas.
    auto guard = [this](void (TfmMain::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(RBBill, &QRadioButton::clicked, this, guard(&TfmMain::RBBillClick));
    connect(RBShip, &QRadioButton::clicked, this, guard(&TfmMain::RBShipClick));
    for (QRadioButton *r : {rbNone, rbAbove, rbBelow})
        connect(r, &QRadioButton::clicked, this, guard(&TfmMain::buUpdateAddressClick));
    connect(ComboBox1, &QComboBox::activated, this, guard(&TfmMain::ComboBox1Change));
    connect(buPrint, &QPushButton::clicked, this, guard(&TfmMain::buPrintClick));
    connect(Button3, &QPushButton::clicked, this, guard(&TfmMain::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard(&TfmMain::Button4Click));
    // Close ends the modal run with mrCancel.
    connect(buClose, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HlpBtn, &QPushButton::clicked, this, [] { qvn::sys::ShowHelpTopic(QStringLiteral("Dymo Label Printer")); });

    // No printer at start: the managers do not open the utility (a printer added later is seen after a restart).
    DymoUnavailable = LabelPrinters().printers().isEmpty();
    // Cleared on every construction, so it stays empty whatever was stored in it before.
    DymoLabelDir.clear();
}

void TfmMain::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // FormShow refills the printer combo on each show, so it lists the printers present now, while
    // DymoUnavailable keeps the answer from construction.
    RunGuarded([this] { FormShow(); });
}

void TfmMain::FormShow()
{
    ComboBox1->clear();
    ComboBox1->addItems(LabelPrinters().printers());
    // With no printers the combo stays empty, and printOn then passes an empty printer name.
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
}

void TfmMain::fillMemo(const std::array<QString, 4> &lines)
{
    // The memo gets five lines: the name first, then the four address lines in order, blank ones
    // included, joined with newlines.
    QStringList text{address.name};
    for (const QString &l : lines)
        text << l;
    meAddressText->setPlainText(text.join(QLatin1Char('\n')));
}

void TfmMain::LoadCustomerAddressToDymo()
{
    meAddressText->clear();
    // Shipping lines are used whenever RBBill is not ticked.
    fillMemo(RBBill->isChecked() ? address.billing : address.shipping);
}

void TfmMain::LoadVendorAddressToDymo()
{
    // Vendors get only the billing address: the shipping radio is disabled and billing ticked
    // before the memo is filled.
    RBShip->setEnabled(false);
    RBBill->setChecked(true);
    meAddressText->clear();
    fillMemo(address.billing);
}

void TfmMain::buUpdateAddressClick() {}

QStringList TfmMain::labelLines() const
{
    // Splits on newline only, so blank memo lines stay as empty label lines; e.g. a name and one
    // street line followed by three blanks gives five entries.
    return meAddressText->toPlainText().split(QLatin1Char('\n'));
}

void TfmMain::RBBillClick()
{
    RBBill->setChecked(true);
    // Any mode other than "C" takes the vendor loader, which ticks billing whichever radio was
    // clicked.
    DymoAddressMode == QLatin1String("C") ? LoadCustomerAddressToDymo() : LoadVendorAddressToDymo();
    buUpdateAddressClick();
}

void TfmMain::RBShipClick()
{
    RBShip->setChecked(true);
    DymoAddressMode == QLatin1String("C") ? LoadCustomerAddressToDymo() : LoadVendorAddressToDymo();
    buUpdateAddressClick();
}

void TfmMain::ComboBox1Change() {}

void TfmMain::printOn(LabelTray tray)
{
    const QString printer = ComboBox1->currentText();
    // A tray the chosen printer does not report is replaced by Any, so a tray button still prints
    // on a printer without that tray.
    if (tray != LabelTray::Any && !LabelPrinters().hasTray(printer, tray))
        tray = LabelTray::Any;
    const PostnetPlace place = rbAbove->isChecked()   ? PostnetPlace::Above
                               : rbBelow->isChecked() ? PostnetPlace::Below
                                                      : PostnetPlace::None;
    const QStringList lines = labelLines();
    // The layout is copied here, so the drawing callback works from the values at the moment of
    // printing.
    const TLabelLayoutRec layout = LabelLayout;
    QString leftOut;
    LabelPrinters().print(printer, tray, [&](qvn::print::Canvas &canvas) {
        // The built-in address label, sized for the canvas's resolution, is used unless
        // ReadLabelSheet accepts the layout's margins, columns, rows and label size, in which case
        // its sheet replaces it.
        LabelSheet sheet = DefaultAddressLabel(canvas.resolutionX(), canvas.resolutionY());
        if (std::optional<LabelSheet> s = ReadLabelSheet({layout.topMargin,
                                                          layout.leftMargin,
                                                          layout.columns,
                                                          layout.rows,
                                                          layout.width,
                                                          layout.height,
                                                          {},
                                                          {}}))
            sheet = *s;
        // The text DrawAddressLabel returns is kept in leftOut and only shown after print returns,
        // and only when it is not empty.
        leftOut = DrawAddressLabel(canvas, lines, place, sheet, LayoutFont(layout));
    });
    // Said once the label is out, as the label wizard says it of product labels.
    if (!leftOut.isEmpty())
        qvn::ui::MessageDlg(leftOut, windowTitle(), qvn::ui::MsgType::Information);
}

void TfmMain::buPrintClick()
{
    printOn(LabelTray::Any);
}

void TfmMain::Button3Click()
{
    printOn(LabelTray::Left);
}

void TfmMain::Button4Click()
{
    printOn(LabelTray::Right);
}

void OpenDymoUtility(qvn::db::Table &parties, const QString &kind)
{
    // Reached first: the utility looks for the system's printers when it is made.
    if (!fmMain.get() || DymoUnavailable) {
        qvn::ui::ShowMessage(QString::fromLatin1(kDymoNotFound));
        return;
    }
    // Stored before the memo is filled; RBBillClick and RBShipClick read it later to choose
    // between the customer and vendor loaders.
    DymoAddressMode = kind;
    // The record's address is copied once here, so later radio clicks reuse it without reading the
    // table again.
    fmMain->address = DymoAddressOf(parties);
    if (kind == QLatin1String("C")) {
        fmMain->gbAddressFields->setTitle(QStringLiteral(" Customer Address / Postnet Address Bar Code "));
        fmMain->RBShip->setEnabled(true);
        // Customers open with shipping ticked, so the memo shows the shipping lines first.
        fmMain->RBShip->setChecked(true);
        fmMain->LoadCustomerAddressToDymo();
    } else {
        fmMain->gbAddressFields->setTitle(QStringLiteral(" Vendor Address / Postnet Address Bar Code "));
        // The vendor loader that follows disables shipping and ticks billing, so a vendor's memo
        // ends up on its billing lines despite this tick.
        fmMain->RBShip->setChecked(true);
        ProcessMessages();
        fmMain->LoadVendorAddressToDymo();
    }
    fmMain->buUpdateAddressClick();
    // Showing the form runs showEvent and so refreshes the printer combo before the user can pick
    // a printer.
    qvn::ui::ShowModal(fmMain);
}
