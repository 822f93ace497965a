/*
 * Builds and runs the forms options window from one static table. Each row of the table names a
 * tab, a column, an optional group box, a control kind and the field of FormSettingsRecord or
 * POFormSettingsRecord that it edits. The constructor walks the table to create the widgets and
 * registers each one under its object name in m_boxes. showRecords and typedRecords walk the table
 * again, look each widget up by that name and convert, by kind, between record text or flags and
 * widget state. ShowFormsOptions fills the window from the global settings before each modal
 * showing; OK reads, completes, shows back and saves the records, and closes the window only when
 * saving succeeds.
 */
#include "shell/settings/FormOpts1.h"

#include "platform/core/Blanks.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/settings/SFontOpts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <type_traits>

// The single window instance; ShowFormsOptions does nothing while it holds no window.
qvn::ui::FormInstance<TFormOpts1> FormOpts1;

using qvn::FormSettingsRecord;
using qvn::POFormSettingsRecord;
using qvn::ui::NamedButton;
using qvn::ui::NamedLabel;

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Which control edits which field, and how. One table drives building, filling and reading the dialog.

enum Page { EnvelopePage, FormsSetupPage, HeadersPage, InvoicePage, POPage, PageCount };

// Indexed by Page, so entries must stay in enum order. The constructor takes the tab captions from
// here, and helpTopic maps the current tab index to a help topic.
const char *const kPageCaptions[PageCount] = {"Envelope Settings", "Forms Setup", "Headers/Captions", "Invoice Options",
                                              "PO Options"};
const char *const kPageHelpTopics[PageCount] = {"Envelope Setup", "Form Setup Options", "Form and Column Headings",
                                                "Invoice Options", "PO Form Options"};

// Decides, in the constructor, typedRecords and showRecords alike, which widget a row gets and how
// its value converts. A new kind needs a case in all three switches.
enum class Kind {
    Flag,          // check box, a one-byte flag
    Letters,       // check box, one of two letters ("Y"/"N", "L"/"P", "S"/"N")
    Text,          // text box, shown and stored as typed
    Digits,        // text box taking digits only, shown and stored as typed
    TrimmedDigits, // the same, shown trimmed
    LineStyle,     // the shading line style list: "dots" is the first letter, "solid" the second
    Logo,          // the "Bitmap Image" button with the path label
};

// A field of one of the two records.
struct Field {
    // of() sets exactly one of these four pointers. flag() and text() test only the forms pointer
    // and otherwise dereference the PO one, so flag() may be called only on a field made from a
    // bool member, and text() only on one made from a QString member.
    bool FormSettingsRecord::*formsFlag = nullptr;
    bool POFormSettingsRecord::*poFlag = nullptr;
    QString FormSettingsRecord::*formsText = nullptr;
    QString POFormSettingsRecord::*poText = nullptr;

    // FormsRecords holds both records, as forms and po. The const overloads serve showRecords; the
    // others let typedRecords write into the record.
    bool &flag(FormsRecords &r) const { return formsFlag ? r.forms.*formsFlag : r.po.*poFlag; }
    bool flag(const FormsRecords &r) const { return formsFlag ? r.forms.*formsFlag : r.po.*poFlag; }
    QString &text(FormsRecords &r) const { return formsText ? r.forms.*formsText : r.po.*poText; }
    const QString &text(const FormsRecords &r) const { return formsText ? r.forms.*formsText : r.po.*poText; }
};

// Chooses the pointer slot from the member pointer's type at compile time, so a table row only has
// to write of(&F::x) or of(&P::x). Whatever type reaches the last branch must convert to QString
// POFormSettingsRecord::*.
template <class Member>
Field of(Member m)
{
    if constexpr (std::is_same_v<Member, bool FormSettingsRecord::*>)
        return {.formsFlag = m};
    else if constexpr (std::is_same_v<Member, bool POFormSettingsRecord::*>)
        return {.poFlag = m};
    else if constexpr (std::is_same_v<Member, QString FormSettingsRecord::*>)
        return {.formsText = m};
    else
        return {.poText = m};
}

// One row of the table. on and off are used only by Letters and LineStyle rows; rows that omit
// them get "Y" and "N".
struct Control {
    Page page;
    int column;        // 0 left, 1 right, 2 across both below them
    const char *group; // caption of the group box it stands in; nullptr: none
    const char *name;
    const char *caption;
    Kind kind;
    Field field;
    int length = 0;       // text boxes: characters the box takes (0: no limit)
    const char *on = "Y"; // letters: ticked / first item
    const char *off = "N";
};

using F = FormSettingsRecord;
using P = POFormSettingsRecord;

// Built once, on first call, and kept for the rest of the run, which is why the constructor may
// hold pointers to its rows. Row order matters: within a column it is the display order, and
// consecutive rows with the same page, column and group share one form layout. So the two "Form
// Margins:" rows end up in one group box and the three "Shading Options:" rows in the next. Names
// must be distinct, because m_boxes is keyed by them.
const QList<Control> &controls()
{
    static const QList<Control> table = {
        {EnvelopePage, 0, nullptr, "EnvLineSpacingEd", "Line Spacing:", Kind::Digits, of(&F::envelopeLineSpacing), 3},
        {EnvelopePage, 0, nullptr, "EnvLeftMarginEd", "Left Margin:", Kind::Digits, of(&F::envelopeLeftMargin), 4},
        {EnvelopePage, 0, nullptr, "EnvTopMarginEd", "Top Margin:", Kind::Digits, of(&F::envelopeTopMargin), 4},
        {EnvelopePage, 0, nullptr, "EnvSendLeftEd", "Send Address Left: ", Kind::Digits,
         of(&F::envelopeSendAddressLeft), 4},
        {EnvelopePage, 1, nullptr, "EnvLandscapeCB", "Print Envelope in Landscape Mode", Kind::Letters,
         of(&F::envelopeLandscape), 0, "L", "P"},
        {EnvelopePage, 1, nullptr, "EnvShipToCB", "Use Ship-To Address", Kind::Letters, of(&F::envelopeUseShipTo), 0,
         "S", "N"},
        {EnvelopePage, 1, nullptr, "EnvReturnCB", "Print Company Return Address", Kind::Letters,
         of(&F::envelopeReturnAddress)},

        {FormsSetupPage, 0, nullptr, "VertLinesCB", "Vertical Lines", Kind::Flag, of(&F::verticalLines)},
        {FormsSetupPage, 0, nullptr, "HorzLinesCB", "Horizontal Lines", Kind::Flag, of(&F::horizontalLines)},
        {FormsSetupPage, 0, nullptr, "LineWidthEd", "Line Widths:", Kind::Digits, of(&F::lineWidths), 1},
        {FormsSetupPage, 0, nullptr, "BoxStmtCB", "Box around statements", Kind::Flag, of(&F::boxAroundStatements)},
        {FormsSetupPage, 0, nullptr, "BoxInvCB", "Box around invoices", Kind::Flag, of(&F::boxAroundInvoices)},
        {FormsSetupPage, 0, nullptr, "AgingCB", "Customer Aging", Kind::Flag, of(&F::customerAging)},
        {FormsSetupPage, 0, nullptr, "LetterheadCB", "Letterhead Style", Kind::Flag, of(&F::letterheadStyle)},
        {FormsSetupPage, 0, nullptr, "SalesMsgCB", "Sales Message", Kind::Flag, of(&F::salesMessage)},
        {FormsSetupPage, 0, nullptr, "MoveTotalsCB", "Move down totals for blank lines", Kind::Flag,
         of(&F::moveDownTotals)},
        {FormsSetupPage, 0, nullptr, "SkipLineCB", "Skip a line between line items", Kind::Letters,
         of(&P::skipLineBetweenItems)},
        {FormsSetupPage, 0, nullptr, "BoxTopEd", "Box Top:", Kind::Digits, of(&F::boxTop), 2},
        {FormsSetupPage, 0, nullptr, "MaxLinesEd", "Max Lines:", Kind::Digits, of(&F::maxLines), 2},
        {FormsSetupPage, 0, nullptr, "MoveAddrEd", "Move Addresses to Right an Additional:", Kind::TrimmedDigits,
         of(&F::moveAddressesRight), 3},
        {FormsSetupPage, 1, "Form Margins:", "TopMarginEd", "Top Margin:", Kind::Digits, of(&F::topMargin), 2},
        {FormsSetupPage, 1, "Form Margins:", "LeftMarginEd", "Left Margin:", Kind::Digits, of(&F::leftMargin), 2},
        {FormsSetupPage, 1, "Shading Options:", "ShadingCB", "Use Shading", Kind::Flag, of(&F::useShading)},
        {FormsSetupPage, 1, "Shading Options:", "LineStyleCB", "Line Style:", Kind::LineStyle, of(&F::shadingLineStyle),
         0, "D", "L"},
        {FormsSetupPage, 1, "Shading Options:", "ShadeSpacingEd", "Line Spacing:", Kind::TrimmedDigits,
         of(&F::shadingLineSpacing), 2},
        {FormsSetupPage, 1, nullptr, "BitmapCB", "Print bitmap logo", Kind::Flag, of(&F::printBitmapLogo)},
        {FormsSetupPage, 1, nullptr, "LogoLbl", "Bitmap Image", Kind::Logo, of(&F::logoPath)},
        {FormsSetupPage, 1, nullptr, "NoCompanyCB", "Don't Print Company Name and Address", Kind::Letters,
         of(&F::dontPrintCompanyAddress)},
        {FormsSetupPage, 1, nullptr, "PrinterDlgCB", "Show Printer Selection Dialog before printing", Kind::Letters,
         of(&F::showPrinterDialog)},
        {FormsSetupPage, 1, nullptr, "ReceiptCB", "Receipt Printer Mode (receipt printer required)", Kind::Letters,
         of(&F::receiptPrinterMode)},

        {HeadersPage, 0, "Form Caption Headers:", "InvCaptionEd", "Invoices:", Kind::Text, of(&F::invoiceCaption), 25},
        {HeadersPage, 0, "Form Caption Headers:", "StmtCaptionEd", "Statements:", Kind::Text, of(&F::statementCaption),
         25},
        {HeadersPage, 0, "Form Caption Headers:", "PackCaptionEd", "Packing Slip:", Kind::Text,
         of(&F::packingSlipCaption), 25},
        {HeadersPage, 0, "Form Caption Headers:", "FileCaptionEd", "File/Remittance Copy:", Kind::Text,
         of(&F::fileCopyCaption), 25},
        // No limit in the box: the record keeps the first 20 characters.
        {HeadersPage, 0, "Form Caption Headers:", "POCaptionEd", "PO:", Kind::Text, of(&P::poCaption)},
        {HeadersPage, 0, nullptr, "ShipCaptionEd", "Shipping Caption:", Kind::Text, of(&F::shippingCaption), 25},
        {HeadersPage, 1, "Invoice Column Headers:", "ProdCodeHdEd", "Product Code:", Kind::Text,
         of(&F::productCodeHeading), 15},
        {HeadersPage, 1, "Invoice Column Headers:", "QtyHdEd", "Quantity:", Kind::Text, of(&F::quantityHeading), 15},
        {HeadersPage, 1, "Invoice Column Headers:", "DescHdEd", "Description:", Kind::Text, of(&F::descriptionHeading),
         32},
        {HeadersPage, 1, "Invoice Column Headers:", "UnitCostHdEd", "Unit Cost:", Kind::Text, of(&F::unitCostHeading),
         15},
        {HeadersPage, 1, "Invoice Column Headers:", "ExtHdEd", "Extention:", Kind::Text, of(&F::extensionHeading), 15},
        {HeadersPage, 2, nullptr, "StmtNoteEd", "Statement Note:", Kind::Text, of(&F::statementNote), 80},

        {InvoicePage, 0, nullptr, "InvProdCodesCB", "Print Product Codes on Invoices", Kind::Flag,
         of(&F::printProductCodes)},
        {InvoicePage, 0, nullptr, "DefQtyEd", "Default Invoice/PO Quantity:", Kind::Text, of(&F::defaultQuantity), 9},
        {InvoicePage, 0, nullptr, "NewInvLabelCB", "On new invoices, copy customer to label queue", Kind::Letters,
         of(&F::newInvoiceToLabelQueue)},
        {InvoicePage, 0, nullptr, "BatchLabelCB", "On batch print, copy customer to label queue", Kind::Letters,
         of(&F::batchPrintToLabelQueue)},
        {InvoicePage, 0, nullptr, "DupInvCB", "Print \"Duplicate\" on reprinted invoices", Kind::Flag,
         of(&F::printDuplicate)},
        {InvoicePage, 0, nullptr, "InvPrintFlagCB", "Set new invoice default print flag ON", Kind::Flag,
         of(&F::newInvoicePrintFlag)},
        {InvoicePage, 0, nullptr, "InvQtyTotalCB", "Print invoice quantity total on invoices", Kind::Letters,
         of(&P::printInvoiceQtyTotal)},
        {InvoicePage, 1, "Print with each invoice:", "InvCopiesEd", "Number copies:", Kind::Digits,
         of(&F::invoiceCopies), 1},
        {InvoicePage, 1, "Print with each invoice:", "PackSlipCB", "Packing Slip", Kind::Flag, of(&F::packingSlip)},
        {InvoicePage, 1, "Print with each invoice:", "FileCopyCB", "File/Remittance Copy", Kind::Flag,
         of(&F::fileCopy)},

        {POPage, 0, nullptr, "POProdCodesCB", "Print Product Codes on PO's", Kind::Letters,
         of(&F::poPrintProductCodes)},
        {POPage, 0, nullptr, "AutoRecvCB", "Auto-Receive PO's", Kind::Flag, of(&P::autoReceive)},
        {POPage, 0, nullptr, "POPrintFlagCB", "Set new PO default print flag ON", Kind::Letters,
         of(&P::newPOPrintFlag)},
        {POPage, 0, nullptr, "DupPOCB", "Print \"Duplicate\" on reprinted PO's", Kind::Flag, of(&P::printDuplicate)},
        {POPage, 0, nullptr, "NewPOLabelCB", "On new PO's, copy vendor to label queue", Kind::Flag,
         of(&P::newPOToLabelQueue)},
        {POPage, 0, nullptr, "POBatchLabelCB", "On PO batch print, copy vendor to label queue", Kind::Flag,
         of(&P::batchPrintToLabelQueue)},
        {POPage, 0, nullptr, "POQtyTotalCB", "Print PO quantity total on PO's", Kind::Letters, of(&P::printPOQtyTotal)},
        {POPage, 1, "Print with each PO:", "POFileCopyCB", "File/Duplicate Copy", Kind::Flag,
         of(&P::fileDuplicateCopy)},
        {POPage, 1, "Print with each PO:", "POCopiesEd", "Number copies:", Kind::Digits, of(&P::copies), 1},
        {POPage, 2, "Purchase Order Signature Lines/Comments:", "SigLine1Ed", "", Kind::Text, of(&P::signatureLine1),
         75},
        {POPage, 2, "Purchase Order Signature Lines/Comments:", "SigLine2Ed", "", Kind::Text, of(&P::signatureLine2),
         75},
    };
    return table;
}

// Hands back qvn::trimmedBlanks as a QString. It is used for fields shown trimmed and for the
// chosen logo path.
QString trimmed(const QString &text)
{
    return qvn::trimmedBlanks(text).toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TFormOpts1::TFormOpts1(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("FormOpts1"));
    setWindowTitle(QStringLiteral("Forms Options"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // On each page, columns 0 and 1 sit side by side with equal stretch, column 2 spans the width
    // below them, and the page's final stretch keeps all of it at the top.
    QVBoxLayout *columns[PageCount][3];
    for (int p = 0; p < PageCount; ++p) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(p + 1));
        auto *pageLayout = new QVBoxLayout(page);
        auto *sideBySide = new QHBoxLayout;
        pageLayout->addLayout(sideBySide);
        for (int c = 0; c < 2; ++c) {
            columns[p][c] = new QVBoxLayout;
            sideBySide->addLayout(columns[p][c], 1);
        }
        columns[p][2] = new QVBoxLayout;
        pageLayout->addLayout(columns[p][2]);
        pageLayout->addStretch();
        // addTab makes the tab widget the page's parent, so the page needs none when created. A
        // page's tab index equals its Page value.
        PageControl1->addTab(page, QString::fromLatin1(kPageCaptions[p]));
    }

    // Consecutive controls of one column and group share a form layout (inside their group box, if any).
    QFormLayout *form = nullptr;
    const Control *previous = nullptr;
    for (const Control &c : controls()) {
        QWidget *page = PageControl1->widget(c.page);
        // qstrcmp treats two null group captions as equal, so ungrouped rows also share a form. A
        // change of group, even back to a caption used earlier, starts a new form and a new box.
        if (!previous || previous->page != c.page || previous->column != c.column ||
            qstrcmp(previous->group, c.group) != 0) {
            form = new QFormLayout;
            if (c.group) {
                auto *box = new QGroupBox(QString::fromLatin1(c.group), page);
                box->setLayout(form);
                columns[c.page][c.column]->addWidget(box);
            } else {
                columns[c.page][c.column]->addLayout(form);
            }
        }
        // Points into the static table, so it stays valid across iterations.
        previous = &c;

        const QString name = QString::fromLatin1(c.name);
        const QString caption = QString::fromLatin1(c.caption);
        QWidget *box = nullptr;
        switch (c.kind) {
        case Kind::Flag:
        case Kind::Letters: {
            // Flag and Letters rows look the same on screen; they differ only in how typedRecords
            // and showRecords convert the tick.
            box = new QCheckBox(caption, page);
            form->addRow(box);
            break;
        }
        case Kind::Text:
        case Kind::Digits:
        case Kind::TrimmedDigits: {
            auto *edit = new QLineEdit(page);
            if (c.length > 0)
                edit->setMaxLength(c.length);
            // Only Digits and TrimmedDigits rows get the validator and a narrow box.
            if (c.kind != Kind::Text) {
                // Digits only as typed; a text set from the record is shown as it stands.
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
                // The width grows with the allowed length: a 4-character margin box is at most 12
                // * (4 + 2) = 72 pixels wide.
                edit->setMaximumWidth(12 * (c.length + 2));
            }
            box = edit;
            // Rows with an empty caption, the PO signature lines, span the whole form with no
            // label.
            if (caption.isEmpty())
                form->addRow(edit);
            else
                form->addRow(caption, edit);
            break;
        }
        case Kind::LineStyle: {
            // Also kept as a member. Item 0, dots, stands for the row's on letter and item 1,
            // solid, for its off letter.
            LineStyleCB = new QComboBox(page);
            LineStyleCB->addItems({QStringLiteral("dots"), QStringLiteral("solid")});
            box = LineStyleCB;
            form->addRow(caption, box);
            break;
        }
        case Kind::Logo: {
            BitmapBtn = NamedButton(page, "BitmapBtn", caption);
            LogoLbl = new QLabel(page);
            // Plain text, so a path is shown as typed and never read as markup; word wrap keeps a
            // long path from widening the column.
            LogoLbl->setTextFormat(Qt::PlainText);
            LogoLbl->setWordWrap(true);
            box = LogoLbl;
            // The button takes the label slot and the path label takes the field slot. BitmapBtn
            // is connected after the loop, which needs this row to be in the table.
            form->addRow(BitmapBtn, LogoLbl);
            break;
        }
        }
        // Every kind sets box, and all later lookups in m_boxes use this same name.
        box->setObjectName(name);
        m_boxes.insert(name, box);
    }

    // Added to the Envelope page's right column before that column's stretch, so it stands below
    // the column's check boxes.
    FontBtn = NamedButton(PageControl1->widget(EnvelopePage), "FontBtn", QStringLiteral("Font Settings"));
    columns[EnvelopePage][1]->addWidget(FontBtn, 0, Qt::AlignLeft);
    // Stretch goes only under columns 0 and 1, after all their rows and the font button, so those
    // rows stay at the top; column 2 relies on the page's own stretch.
    for (auto &pageColumns : columns) {
        pageColumns[0]->addStretch();
        pageColumns[1]->addStretch();
    }

    NoteLbl = NamedLabel(this, "NoteLbl", QString::fromLatin1(kFormsNote));
    NoteLbl->setWordWrap(true);

    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("&Ok"));
    OkBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = NamedButton(this, "HelpBtn", QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    // The note takes all spare width of the button row and wraps, so the three buttons keep their
    // natural size at the right.
    buttons->addWidget(NoteLbl, 1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    // Wide enough for the captions of tabs a sixth of the page wide.
    resize(820, 500);

    connect(BitmapBtn, &QPushButton::clicked, this, [this] { BitmapBtnClick(); });
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    // The window opens on the Headers/Captions tab.
    PageControl1->setCurrentIndex(HeadersPage);
}

FormsRecords TFormOpts1::typedRecords() const
{
    // Starts from a default FormsRecords; fields that no row names keep those defaults in the
    // result.
    FormsRecords r;
    for (const Control &c : controls()) {
        QWidget *box = m_boxes.value(QString::fromLatin1(c.name));
        // The static_casts rely on each kind having built, in the constructor, the widget type
        // named in its case.
        switch (c.kind) {
        case Kind::Flag: c.field.flag(r) = static_cast<QCheckBox *>(box)->isChecked(); break;
        case Kind::Letters:
            // A ticked box stores its on letter and an unticked one its off letter. EnvLandscapeCB
            // gives "L" when ticked and "P" when not, while EnvReturnCB uses the default "Y"/"N".
            c.field.text(r) = QString::fromLatin1(static_cast<QCheckBox *>(box)->isChecked() ? c.on : c.off);
            break;
        case Kind::Text:
        case Kind::Digits:
        // Stored exactly as typed, TrimmedDigits included: trimming applies only when a value is
        // shown.
        case Kind::TrimmedDigits: c.field.text(r) = static_cast<QLineEdit *>(box)->text(); break;
        case Kind::LineStyle:
            // Dots stores the on letter, "D", and solid stores the off letter, "L".
            c.field.text(r) = QString::fromLatin1(static_cast<QComboBox *>(box)->currentIndex() == 0 ? c.on : c.off);
            break;
        case Kind::Logo: c.field.text(r) = static_cast<QLabel *>(box)->text(); break;
        }
    }
    return r;
}

void TFormOpts1::showRecords(const FormsRecords &r)
{
    for (const Control &c : controls()) {
        QWidget *box = m_boxes.value(QString::fromLatin1(c.name));
        switch (c.kind) {
        case Kind::Flag: static_cast<QCheckBox *>(box)->setChecked(c.field.flag(r)); break;
        case Kind::Letters:
            // The box is ticked only when the text equals the on letter exactly. For
            // EnvLandscapeCB, "L" ticks it, while "P", an empty text or any other text leaves it
            // clear.
            static_cast<QCheckBox *>(box)->setChecked(c.field.text(r) == QString::fromLatin1(c.on));
            break;
        case Kind::Text:
        case Kind::Digits: static_cast<QLineEdit *>(box)->setText(c.field.text(r)); break;
        case Kind::TrimmedDigits: static_cast<QLineEdit *>(box)->setText(trimmed(c.field.text(r))); break;
        case Kind::Logo: static_cast<QLabel *>(box)->setText(trimmed(c.field.text(r))); break;
        case Kind::LineStyle:
            // "D" selects dots; any other text, the empty one included, selects solid.
            static_cast<QComboBox *>(box)->setCurrentIndex(c.field.text(r) == QString::fromLatin1(c.on) ? 0 : 1);
            break;
        }
    }
}

void TFormOpts1::FillFromSettings()
{
    // A blank value is replaced by "0" in the global FormSettings itself, not only in the box,
    // before the records are shown.
    if (trimmed(FormSettings.moveAddressesRight).isEmpty())
        FormSettings.moveAddressesRight = QStringLiteral("0");
    // Each call overwrites every control, dropping edits left over from an earlier showing.
    showRecords(FormsRecords{FormSettings, POFormSettings});
}

void TFormOpts1::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // The tab width is set to a sixth of the tab widget on each showing, not on resize: a tab
    // widget 810 pixels wide gives tabs of 810 / 6 = 135 pixels.
    PageControl1->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; }").arg(PageControl1->width() / 6));
}

QFileDialog *TFormOpts1::openDialog1()
{
    // Made when first used and kept: a file dialog costs more than the whole window, and most showings pick no
    // logo.
    if (!OpenDialog1) {
        OpenDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("OpenDialog1"), QString(),
                                              qvn::ui::FileDialogKind::Open);
        // Only .bmp files are offered.
        OpenDialog1->setNameFilter(QStringLiteral("Bitmap files (*.bmp)"));
    }
    return OpenDialog1;
}

void TFormOpts1::BitmapBtnClick()
{
    openDialog1();
    // Preselects the path currently shown, which may be blank.
    OpenDialog1->selectFile(LogoLbl->text());
    // Cancel leaves the shown path unchanged.
    if (qvn::ui::ShowModal(OpenDialog1) != qvn::ui::mrOk)
        return;
    // value(0) yields an empty path when no file is selected. The path is then trimmed and cut to
    // its first 250 characters, so a 300-character path keeps 250.
    const QString chosen = OpenDialog1->selectedFiles().value(0);
    // Kept in the dialog only: "&Ok" saves it, "&Cancel" forgets it.
    LogoLbl->setText(trimmed(chosen).left(250));
}

void TFormOpts1::FontBtnClick()
{
    // While SFontOpts is null the button does nothing.
    if (SFontOpts)
        qvn::ui::ShowModal(SFontOpts);
}

void TFormOpts1::OkBtnClick()
{
    // Order matters: read the boxes, complete the records against the current FormSettings, show
    // the completed values back, then save. The boxes therefore show the completed records even
    // when saving fails.
    FormsRecords records = typedRecords();
    CompleteFormsSettings(&records, FormSettings);
    showRecords(records);
    const FormsSaveResult saved = SaveFormsSettings(UlsFolder(), records);
    // Every message is shown in turn: error messages in an error box titled with the application
    // title, the others as plain messages.
    for (const FormsMessage &m : saved.messages) {
        if (m.error)
            qvn::ui::MessageDlg(m.text, qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        else
            qvn::ui::ShowMessage(m.text);
    }
    // Only a successful save closes the window; otherwise it stays open with the completed values
    // still shown.
    if (saved.ok())
        setModalResult(qvn::ui::mrOk);
}

void TFormOpts1::CancelBtnClick()
{
    setModalResult(qvn::ui::mrCancel);
}

QString TFormOpts1::helpTopic() const
{
    // currentIndex is -1 when there is no tab; for an index out of range the help topic is empty.
    const int page = PageControl1->currentIndex();
    return page >= 0 && page < PageCount ? QString::fromLatin1(kPageHelpTopics[page]) : QString();
}

void TFormOpts1::HelpBtnClick()
{
    qvn::sys::ShowHelpTopic(helpTopic());
}

void LoadFormsOptionsAtStart()
{
    // Each load message is shown as a plain message, whatever its error flag.
    for (const FormsMessage &m : LoadFormsSettings(UlsFolder()))
        qvn::ui::ShowMessage(m.text);
}

void ShowFormsOptions()
{
    if (!FormOpts1)
        return;
    // Refreshed from the globals before every showing, so the window always starts from the stored
    // settings.
    FormOpts1->FillFromSettings();
    qvn::ui::ShowModal(FormOpts1);
}
