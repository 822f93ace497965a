/*
 * Builds the product editor dialog and keeps its price boxes in step while the user types. The
 * constructor creates and lays out the code and description boxes, the check boxes, the pricing,
 * update-pricing and reorder groups, the buttons and a two-panel status bar, and connects the
 * price boxes and radio buttons to their handlers. The list window fills it with setFields and
 * setStatusTexts and shows it modally; FormShow then reads ProdEditMode, ProdOrigCode,
 * EditPriceType and EditUpdateMethod to choose the price type, lock or free the code box and place
 * the focus. The change handlers ask RecalcSalesPrice or SellPriceTyped for the calculated price,
 * profit and red captions, and m_filling is raised whenever the code itself writes the boxes. Ok
 * runs CheckProductEntry, writes the values it filled back into the boxes and closes with mrOk
 * only when nothing was refused; the caller then reads fields().
 */
#include "masterdata/windows/UpdProd.h"

#include "masterdata/ProductEntry.h"
#include "masterdata/windows/ProdList.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/DataModule.h"
#include "shell/start/RunProgram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

// The price type and update method letters of the product being edited, set by the list window
// before the editor is shown; FormShow reads them only in Edit mode.
QString EditPriceType;
QString EditUpdateMethod;
qvn::ui::FormInstance<TUpdProd> UpdProd;

namespace {

// Sets both the WindowText role, used by labels, and the Text role, used by edit boxes, so one
// call colours either a caption or a line edit; false paints it black.
void setRed(QWidget *w, bool red)
{
    QPalette pal = w->palette();
    const QColor colour = red ? QColor(Qt::red) : QColor(Qt::black);
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    w->setPalette(pal);
}

// A memo in which Enter does not break the line but works the dialog's default button.
class EnterToDefault : public QObject {
public:
    EnterToDefault(QPushButton *button, QObject *parent) : QObject(parent), m_button(button) {}

protected:
    // Return and keypad Enter both click the button and are consumed, so the memo never receives a
    // line break from them; every other event goes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *m_button;
};

} // namespace

// findChild in OkBtnClick matches widgets by object name, so the focus a refusal names must be one
// of the widget names given here.
TUpdProd::TUpdProd(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("PrdEForm"))
{
    using qvn::ui::NamedEdit;
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("UpdProd"));
    setWindowTitle(QStringLiteral("Edit Product"));

    PNum = NamedEdit(this, "PNum", 20);
    ListPR = NamedEdit(this, "ListPR", 10);
    EBPCost = NamedEdit(this, "EBPCost", 10);
    BalOnHand = NamedEdit(this, "BalOnHand", 10);
    EBWeight = NamedEdit(this, "EBWeight", 10);
    PDesc = qvn::ui::NamedMemo(this, "PDesc", 250);
    PODesc = qvn::ui::NamedMemo(this, "PODesc", 250);
    PNote = qvn::ui::NamedMemo(this, "PNote", 225);
    // The three memos are kept to a height of 56 pixels so the dialog does not grow with their
    // text.
    for (QPlainTextEdit *memo : {PDesc, PODesc, PNote})
        memo->setMaximumHeight(56);
    CheckBox1 = qvn::ui::NamedCheckBox(this, "CheckBox1", QStringLiteral("&Tax on Invoice"));
    POTaxed = qvn::ui::NamedCheckBox(this, "POTaxed", QStringLiteral("Ta&x on PO"));
    CBNoStock = qvn::ui::NamedCheckBox(this, "CBNoStock", QStringLiteral("Non-Stock"));
    CBNoDeplete = qvn::ui::NamedCheckBox(this, "CBNoDeplete", QStringLiteral("Non-Depleting"));
    HoldSale = qvn::ui::NamedCheckBox(this, "HoldSale", QStringLiteral("Hold Sales"));
    EBLocation = NamedEdit(this, "EBLocation", 20);
    EBKeyCode = NamedEdit(this, "EBKeyCode", 10);
    PrefVndor = NamedEdit(this, "PrefVndor", 20);
    PSell = NamedEdit(this, "PSell", 10);
    PCTMarkup = NamedEdit(this, "PCTMarkup", 10);
    MaxQuan = NamedEdit(this, "MaxQuan", 10);
    MinQuan = NamedEdit(this, "MinQuan", 10);
    TargetQ = NamedEdit(this, "TargetQ", 10);
    AuditCap = NamedLabel(this, "AuditCap", QString());
    // Room for the ten characters the amount and quantity boxes take.
    for (QLineEdit *box : {ListPR, EBPCost, BalOnHand, EBWeight, PSell, PCTMarkup, MaxQuan, MinQuan, TargetQ})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(11, QLatin1Char('0'))));

    auto *pricing = new QGroupBox(QStringLiteral("Sales Pricing Options:"), this);
    pricing->setObjectName(QStringLiteral("GroupBox1"));
    CBFixed = qvn::ui::NamedRadioButton(pricing, "CBFixed", QStringLiteral("&Fixed"));
    RBMarkUp = qvn::ui::NamedRadioButton(pricing, "RBMarkUp", QStringLiteral("% markup from COST"));
    RBMargin = qvn::ui::NamedRadioButton(pricing, "RBMargin", QStringLiteral("Margin from COST"));
    RBDiscCost = qvn::ui::NamedRadioButton(pricing, "RBDiscCost", QStringLiteral("% Discount from LIST"));
    Label14 = NamedLabel(pricing, "Label14", QStringLiteral("&Your Cost:"));
    Label15 = NamedLabel(pricing, "Label15", QStringLiteral("&List Price:"));
    Label8 = NamedLabel(pricing, "Label8", QStringLiteral("Perce&ntage:"));
    Label9 = NamedLabel(pricing, "Label9", QStringLiteral("Sales P&rice:"));
    Label10 = NamedLabel(pricing, "Label10", QStringLiteral("Calculated Sales Price:"));
    SalesLBL = NamedLabel(pricing, "SalesLBL", QString());
    ProfLBL = NamedLabel(pricing, "ProfLBL", QString());
    // Sized for a price as wide as 0,000,000,000.00, so the label does not resize as the
    // calculated price changes.
    SalesLBL->setMinimumWidth(SalesLBL->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000.00")));
    // The caption changes between the fixed and the calculated price; the boxes beside it stay where they are.
    Label10->setMinimumWidth(Label10->fontMetrics().horizontalAdvance(Label10->text()));
    Label14->setBuddy(EBPCost);
    Label15->setBuddy(ListPR);
    Label8->setBuddy(PCTMarkup);
    Label9->setBuddy(PSell);
    auto *pricingGrid = new QGridLayout(pricing);
    pricingGrid->addWidget(CBFixed, 0, 0);
    pricingGrid->addWidget(RBMarkUp, 1, 0);
    pricingGrid->addWidget(RBMargin, 2, 0);
    pricingGrid->addWidget(RBDiscCost, 3, 0);
    // Each pricing row puts its caption in column 1 and its box in column 2 beside the radio
    // button of the same row in column 0; the calculated price and the profit then take rows 4 and
    // 5.
    const std::pair<QLabel *, QLineEdit *> priceRows[] = {
        {Label14, EBPCost}, {Label15, ListPR}, {Label8, PCTMarkup}, {Label9, PSell}};
    for (int row = 0; row < 4; ++row) {
        pricingGrid->addWidget(priceRows[row].first, row, 1);
        pricingGrid->addWidget(priceRows[row].second, row, 2);
    }
    pricingGrid->addWidget(Label10, 4, 1);
    pricingGrid->addWidget(SalesLBL, 4, 2);
    pricingGrid->addWidget(new QLabel(QStringLiteral("Your Profit:"), pricing), 5, 1);
    pricingGrid->addWidget(ProfLBL, 5, 2);

    auto *update = new QGroupBox(QStringLiteral(" Update Pricing "), this);
    update->setObjectName(QStringLiteral("GroupBox2"));
    RBAutoPrice = qvn::ui::NamedRadioButton(update, "RBAutoPrice", QStringLiteral("&Automatic"));
    RBManualPr = qvn::ui::NamedRadioButton(update, "RBManualPr", QStringLiteral("&Manual on batch#"));
    // Editable but limited to one character; items 1 to 9 offer the batch numbers, and the current
    // text becomes the batch in fields().
    CBManNum = new QComboBox(update);
    CBManNum->setObjectName(QStringLiteral("CBManNum"));
    CBManNum->setEditable(true);
    CBManNum->addItems({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    CBManNum->lineEdit()->setMaxLength(1);
    auto *updateRow = new QHBoxLayout(update);
    updateRow->addWidget(RBAutoPrice);
    updateRow->addWidget(RBManualPr);
    updateRow->addWidget(CBManNum);
    updateRow->addStretch();

    auto *watches = new QGroupBox(QStringLiteral("Stock Level / Reorder Watches:"), this);
    watches->setObjectName(QStringLiteral("GroupBox3"));
    auto *watchGrid = new QGridLayout(watches);
    // The three reorder boxes get captions built here, with the box as buddy, one grid row each.
    const std::pair<const char *, QLineEdit *> watchRows[] = {
        {"Maximum Q&uantity:", MaxQuan}, {"Minimum Quantity:", MinQuan}, {"Target Quantity:", TargetQ}};
    for (int row = 0; row < 3; ++row) {
        auto *l = new QLabel(QString::fromLatin1(watchRows[row].first), watches);
        l->setBuddy(watchRows[row].second);
        watchGrid->addWidget(l, row, 0);
        watchGrid->addWidget(watchRows[row].second, row, 1);
    }

    CalcButn = qvn::ui::NamedButton(this, "CalcButn", QStringLiteral("Calculator"));
    OkBtn = qvn::ui::NamedButton(this, "OkBtn", QStringLiteral("&Ok"));
    OkBtn->setDefault(true);
    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&Cancel"));
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("&Help"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 has a fixed width of 175 pixels and no stretch; panel 1 gets stretch 1 and takes the
    // rest of the bar.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(StatusBar1);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
        // The last panel of a status bar reaches to its end, so "Last Changed: " and its date are never cut.
        if (i == 0)
            m_statusPanels[i]->setFixedWidth(175);
        else
            m_statusPanels[i]->setMinimumWidth(100);
        StatusBar1->addWidget(m_statusPanels[i], i == 0 ? 0 : 1);
    }

    // Makes a caption owned by the dialog with its buddy set, so an '&' shortcut in the caption
    // moves focus to that box.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *top = new QGridLayout;
    top->addWidget(label(QStringLiteral("Product Code:"), PNum), 0, 0);
    top->addWidget(PNum, 0, 1);
    top->addWidget(AuditCap, 0, 2, 1, 2);
    top->addWidget(label(QStringLiteral("Product Description (prints on invoices):"), PDesc), 1, 0, 1, 4);
    top->addWidget(PDesc, 2, 0, 1, 4);
    top->addWidget(label(QStringLiteral("PO &Description:"), PODesc), 3, 0, 1, 4);
    top->addWidget(PODesc, 4, 0, 1, 4);
    auto *ticks = new QHBoxLayout;
    for (QCheckBox *c : {CheckBox1, POTaxed, CBNoStock, CBNoDeplete, HoldSale})
        ticks->addWidget(c);
    ticks->addStretch();

    auto *stock = new QGridLayout;
    stock->addWidget(label(QStringLiteral("Stock &Balance:"), BalOnHand), 0, 0);
    stock->addWidget(BalOnHand, 0, 1);
    stock->addWidget(label(QStringLiteral("Weight:"), EBWeight), 0, 2);
    stock->addWidget(EBWeight, 0, 3);
    stock->addWidget(label(QStringLiteral("Storage Location:"), EBLocation), 1, 0);
    stock->addWidget(EBLocation, 1, 1);
    stock->addWidget(label(QStringLiteral("Key Code:"), EBKeyCode), 1, 2);
    stock->addWidget(EBKeyCode, 1, 3);
    stock->addWidget(label(QStringLiteral("Preferred Vendor:"), PrefVndor), 2, 0);
    stock->addWidget(PrefVndor, 2, 1);

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(pricing);
    left->addWidget(update);
    auto *right = new QVBoxLayout;
    right->addLayout(stock);
    right->addWidget(watches);
    right->addStretch();
    middle->addLayout(left);
    middle->addLayout(right);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CalcButn);
    buttons->addStretch();
    for (QPushButton *b : {OkBtn, Button1, Button2})
        buttons->addWidget(b);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(ticks);
    main->addLayout(middle);
    main->addWidget(label(QStringLiteral("Note&s/Comments:"), PNote));
    main->addWidget(PNote);
    main->addLayout(buttons);
    main->addWidget(StatusBar1);

    // Only the two descriptions get the Enter filter; Enter in the notes memo still breaks lines.
    // Each filter is a child of its memo.
    for (QPlainTextEdit *memo : {PDesc, PODesc})
        memo->installEventFilter(new EnterToDefault(OkBtn, memo));
    connect(OkBtn, &QPushButton::clicked, this, &TUpdProd::OkBtnClick);
    connect(Button1, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(Button2, &QPushButton::clicked, this, &TUpdProd::Button2Click);
    connect(CalcButn, &QPushButton::clicked, this, &TUpdProd::CalcButnClick);
    // The amount boxes react to textChanged, which fires for programmatic writes too; the writes
    // in setFields, RecalcSalesPrice and OkBtnClick raise m_filling around them.
    connect(EBPCost, &QLineEdit::textChanged, this, &TUpdProd::EBPCostChange);
    connect(ListPR, &QLineEdit::textChanged, this, &TUpdProd::ListPRChange);
    connect(PCTMarkup, &QLineEdit::textChanged, this, &TUpdProd::PCTMarkupChange);
    connect(BalOnHand, &QLineEdit::textChanged, this, &TUpdProd::BalOnHandChange);
    connect(PSell, &QLineEdit::textChanged, this, &TUpdProd::PSellChange);
    // The radio buttons use clicked, which setChecked does not emit, so the choices made in
    // setFields and FormShow do not run these handlers.
    connect(CBFixed, &QRadioButton::clicked, this, &TUpdProd::CBFixedClick);
    connect(RBMarkUp, &QRadioButton::clicked, this, &TUpdProd::RBMarkUpClick);
    connect(RBMargin, &QRadioButton::clicked, this, &TUpdProd::RBMarginClick);
    connect(RBDiscCost, &QRadioButton::clicked, this, &TUpdProd::RBDiscCostClick);
    // Defaults for a dialog that has not been filled yet: fixed price, automatic pricing, and
    // taxed on both invoice and PO.
    CBFixed->setChecked(true);
    RBAutoPrice->setChecked(true);
    CheckBox1->setChecked(true);
    POTaxed->setChecked(true);
}

// ---- the boxes ------------------------------------------------------------------------------------------------

ProductFields TUpdProd::fields() const
{
    // Reads every box as text; the price type falls to kFixedPrice when none of markup, margin or
    // discount is checked.
    ProductFields f;
    f.code = PNum->text();
    f.description = PDesc->toPlainText();
    f.poDescription = PODesc->toPlainText();
    f.notes = PNote->toPlainText();
    f.location = EBLocation->text();
    f.keyCode = EBKeyCode->text();
    f.preferredVendor = PrefVndor->text();
    f.sellPrice = PSell->text();
    f.listPrice = ListPR->text();
    f.cost = EBPCost->text();
    f.onHand = BalOnHand->text();
    f.weight = EBWeight->text();
    f.maxQuantity = MaxQuan->text();
    f.minQuantity = MinQuan->text();
    f.targetQuantity = TargetQ->text();
    f.percentage = PCTMarkup->text();
    f.batch = CBManNum->currentText();
    f.priceType = RBMarkUp->isChecked()     ? kMarkupPrice
                  : RBMargin->isChecked()   ? kMarginPrice
                  : RBDiscCost->isChecked() ? kDiscountPrice
                                            : kFixedPrice;
    f.manualPricing = RBManualPr->isChecked();
    f.taxed = CheckBox1->isChecked();
    f.poTaxed = POTaxed->isChecked();
    f.noStock = CBNoStock->isChecked();
    f.noDeplete = CBNoDeplete->isChecked();
    f.holdSale = HoldSale->isChecked();
    // The calculated price is taken from SalesLBL only for a calculated type; for a fixed price it
    // is not set here.
    if (f.priceType != kFixedPrice)
        f.calculatedPrice = SalesLBL->text();
    return f;
}

void TUpdProd::setFields(const ProductFields &f)
{
    // m_filling covers all the writes below; m_freshFill is left set so the next FormShow of a New
    // or Clone resets the type to Fixed.
    m_filling = true;
    PNum->setText(f.code);
    PDesc->setPlainText(f.description);
    PODesc->setPlainText(f.poDescription);
    PNote->setPlainText(f.notes);
    EBLocation->setText(f.location);
    EBKeyCode->setText(f.keyCode);
    PrefVndor->setText(f.preferredVendor);
    PSell->setText(f.sellPrice);
    ListPR->setText(f.listPrice);
    EBPCost->setText(f.cost);
    BalOnHand->setText(f.onHand);
    EBWeight->setText(f.weight);
    MaxQuan->setText(f.maxQuantity);
    MinQuan->setText(f.minQuantity);
    TargetQ->setText(f.targetQuantity);
    PCTMarkup->setText(f.percentage);
    CBManNum->setEditText(f.batch);
    // The radio choice made here is replaced by FormShow: Edit mode takes EditPriceType, and New
    // or Clone take Fixed on a fresh fill.
    QRadioButton *type = f.priceType == kMarkupPrice     ? RBMarkUp
                         : f.priceType == kMarginPrice   ? RBMargin
                         : f.priceType == kDiscountPrice ? RBDiscCost
                                                         : CBFixed;
    type->setChecked(true);
    (f.manualPricing ? RBManualPr : RBAutoPrice)->setChecked(true);
    CheckBox1->setChecked(f.taxed);
    POTaxed->setChecked(f.poTaxed);
    CBNoStock->setChecked(f.noStock);
    CBNoDeplete->setChecked(f.noDeplete);
    HoldSale->setChecked(f.holdSale);
    SalesLBL->setText(f.calculatedPrice);
    m_filling = false;
    m_freshFill = true;
}

void TUpdProd::setStatusTexts(const QString &setup, const QString &changed)
{
    m_statusPanels[0]->setText(setup);
    m_statusPanels[1]->setText(changed);
}

QString TUpdProd::statusPanelText(int panel) const
{
    // Panel numbers other than 0 and 1 give an empty string instead of indexing past the two
    // panels.
    return (panel == 0 || panel == 1) ? m_statusPanels[panel]->text() : QString();
}

// ---- showing --------------------------------------------------------------------------------------------------

void TUpdProd::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // FormShow runs on every showing, including each reshow by the list window after a refused
    // save.
    FormShow();
}

void TUpdProd::FormShow()
{
    // Edit mode: the price type comes from the first letter of EditPriceType, an empty value
    // counting as Fixed; the update method is Automatic only when EditUpdateMethod starts with
    // 'A'; and the code box is disabled.
    if (ProdEditMode == QLatin1String("1")) {
        const QChar type = EditPriceType.isEmpty() ? kFixedPrice : EditPriceType.at(0);
        (type == kMarkupPrice     ? RBMarkUp
         : type == kMarginPrice   ? RBMargin
         : type == kDiscountPrice ? RBDiscCost
                                  : CBFixed)
            ->setChecked(true);
        (EditUpdateMethod.startsWith(QLatin1Char('A')) ? RBAutoPrice : RBManualPr)->setChecked(true);
        PNum->setEnabled(false);
    } else {
        PNum->setEnabled(true);
        // A new or cloned product starts as a fixed price; shown again after a refused save, it keeps the choice.
        if (m_freshFill)
            CBFixed->setChecked(true);
    }
    // Cleared on every showing, so only the first showing after setFields resets the type.
    m_freshFill = false;
    // With the audit trail on ("Y") the stock balance cannot be typed, and the caption at the top
    // says so; any other value leaves the caption empty.
    const bool audit = AuditTrail == QLatin1String("Y");
    AuditCap->setText(audit ? QStringLiteral("[ Audit Trail ON ]") : QString());
    BalOnHand->setEnabled(!audit);
    // Recalculated after the radio choice so the price and labels follow the type just set.
    RecalcSalesPrice();
    // A new or cloned product focuses the code box; an edited one focuses Ok, since its code
    // cannot be changed.
    if (ProdOrigCode == QLatin1String("/"))
        PNum->setFocus();
    else
        OkBtn->setFocus();
}

// ---- the price ------------------------------------------------------------------------------------------------

void TUpdProd::RecalcSalesPrice()
{
    // Returns at once while the dialog is hidden, so setFields before showing does not
    // recalculate.
    if (!isVisible())
        return;
    // The four price boxes and the stock balance are copied with the current type;
    // ::RecalcSalesPrice may rewrite the copies and returns the labels to show.
    PriceBoxes boxes{EBPCost->text(),   ListPR->text(),    PSell->text(),
                     PCTMarkup->text(), BalOnHand->text(), fields().priceType};
    const PriceDisplay display = ::RecalcSalesPrice(boxes);
    // Only the boxes the calculation filled change, so that the caret stays where the user is typing.
    m_filling = true;
    for (const auto &[box, text] : std::initializer_list<std::pair<QLineEdit *, QString>>{
             {EBPCost, boxes.cost}, {ListPR, boxes.listPrice}, {PSell, boxes.sellPrice}, {PCTMarkup, boxes.percentage}})
        if (box->text() != text)
            box->setText(text);
    m_filling = false;
    // The labels are updated only after m_filling drops again.
    applyPrice(display);
}

void TUpdProd::applyPrice(const PriceDisplay &d)
{
    // Each part of the display is optional; a part that is absent leaves its label as it was.
    if (d.caption)
        Label10->setText(*d.caption);
    if (d.price)
        SalesLBL->setText(*d.price);
    if (d.profit)
        ProfLBL->setText(*d.profit);
    if (d.colours) {
        // The four colour flags map in order to the Your Cost, List Price, Percentage and Sales
        // Price captions, while onHandRed colours the stock box itself.
        setRed(Label14, d.colours->cost);
        setRed(Label15, d.colours->listPrice);
        setRed(Label8, d.colours->percentage);
        setRed(Label9, d.colours->salesPrice);
    }
    if (d.onHandRed)
        setRed(BalOnHand, *d.onHandRed);
}

void TUpdProd::numberTyped(QLineEdit *box, const QString &caption)
{
    // Acts only when typing() allows. A problem reported by TypedNumberProblem is shown and focus
    // returns to the box without recalculating; a blank box or a lone '-' is let pass without
    // recalculating. Example: typing -5 passes at '-' and recalculates at '-5'.
    if (!typing())
        return;
    if (const std::optional<PartyText> problem = TypedNumberProblem(box->text(), caption)) {
        qvn::ui::MessageDlg(problem->text, problem->caption, qvn::ui::MsgType::Information);
        box->setFocus();
        return;
    }
    const QString t = box->text().trimmed();
    if (!t.isEmpty() && t != QLatin1String("-"))
        RecalcSalesPrice();
}

void TUpdProd::EBPCostChange()
{
    numberTyped(EBPCost, QStringLiteral("Cost Amount"));
}

void TUpdProd::ListPRChange()
{
    numberTyped(ListPR, QStringLiteral("List Price Amount"));
}

void TUpdProd::PCTMarkupChange()
{
    numberTyped(PCTMarkup, QStringLiteral("Percentage Amount"));
}

void TUpdProd::BalOnHandChange()
{
    // Unlike the other amount boxes, the stock balance gets no TypedNumberProblem check; it only
    // recalculates, skipping blank and '-', so the result can colour the box through onHandRed.
    const QString t = BalOnHand->text().trimmed();
    if (typing() && !t.isEmpty() && t != QLatin1String("-"))
        RecalcSalesPrice();
}

void TUpdProd::PSellChange()
{
    // The sales price is not sent through RecalcSalesPrice while typed: SellPriceTyped works from
    // the typed price and the cost alone, so no box is rewritten under the caret.
    if (typing())
        applyPrice(SellPriceTyped(PSell->text(), EBPCost->text()));
}

void TUpdProd::CBFixedClick()
{
    // Focus moves to the sales price, PSellChange applies the typed price if typing() allows, then
    // the full recalculation runs for the fixed type.
    PSell->setFocus();
    PSellChange();
    RecalcSalesPrice();
}

void TUpdProd::RBMarkUpClick()
{
    // Markup, margin and discount all move focus to the percentage box and recalculate; the type
    // is read back from the radio buttons through fields().
    PCTMarkup->setFocus();
    RecalcSalesPrice();
}

void TUpdProd::RBMarginClick()
{
    RBMarkUpClick();
}

void TUpdProd::RBDiscCostClick()
{
    RBMarkUpClick();
}

// ---- buttons --------------------------------------------------------------------------------------------------

void TUpdProd::OkBtnClick()
{
    // Without a data module the click does nothing and the dialog stays open.
    if (!DataModule1)
        return;
    ProductFields f = fields();
    std::optional<ProductRefusal> refusal;
    try {
        // CheckProductEntry may change f; an exception it throws is shown by ShowStandardError,
        // and the dialog stays open with the user's text.
        refusal = CheckProductEntry(f, ProdOrigCode, *DataModule1->ThisDB);
    } catch (const std::exception &e) {
        ShowStandardError(e);
        return;
    }
    // The checks fill what was left blank, as the boxes then show.
    m_filling = true;
    for (const auto &[box, text] : std::initializer_list<std::pair<QLineEdit *, QString>>{{ListPR, f.listPrice},
                                                                                          {EBPCost, f.cost},
                                                                                          {BalOnHand, f.onHand},
                                                                                          {EBWeight, f.weight},
                                                                                          {MaxQuan, f.maxQuantity},
                                                                                          {MinQuan, f.minQuantity},
                                                                                          {TargetQ, f.targetQuantity},
                                                                                          {PCTMarkup, f.percentage},
                                                                                          {EBKeyCode, f.keyCode}})
        box->setText(text);
    CBManNum->setEditText(f.batch);
    // PODesc is rewritten only when it differs, because setPlainText would otherwise reset its
    // caret and undo history.
    if (PODesc->toPlainText() != f.poDescription)
        PODesc->setPlainText(f.poDescription);
    // For a calculated type the checked calculated price replaces the label; a fixed price leaves
    // SalesLBL as it was.
    if (f.priceType != kFixedPrice)
        SalesLBL->setText(f.calculatedPrice);
    m_filling = false;
    if (refusal) {
        qvn::ui::MessageDlg(refusal->message.text, refusal->message.caption,
                            refusal->warning ? qvn::ui::MsgType::Warning : qvn::ui::MsgType::Information);
        // When no child has the object name the refusal gives, focus stays where it was.
        if (auto *focus = findChild<QWidget *>(refusal->focus))
            focus->setFocus();
        return;
    }
    // mrOk ends one pass of the list window's editUntilStored loop, which then reads fields() and
    // stores them.
    setModalResult(qvn::ui::mrOk);
}

void TUpdProd::Button2Click()
{
    // Help topics exist only for the exact titles Add Product and Edit Product; any other title,
    // such as the clone caption, opens no topic.
    if (windowTitle() == QLatin1String("Add Product"))
        qvn::sys::ShowHelpTopic(QStringLiteral("Creating a New Product"));
    else if (windowTitle() == QLatin1String("Edit Product"))
        qvn::sys::ShowHelpTopic(QStringLiteral("Edit Product"));
}

void TUpdProd::CalcButnClick()
{
    // Starts the calculator; the dialog reads nothing back from it.
    RunCalculator();
}
