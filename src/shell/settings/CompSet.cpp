/*
 * Builds the five-tab company options dialog and runs the command that shows it and saves its
 * result. ShowGlobalOptions reads the stored options and passes them to setShown and setOptions,
 * then loops on the modal dialog. In the dialog, Save turns the controls into one record through
 * options(). CheckCompanyOptions judges that record against the shown one, and each of its
 * messages is shown on its own tab with the named box focused. The accepted record is kept for the
 * command to save. The server-start checkbox depends on whether the local server program file
 * exists, and this is checked again every time the dialog is shown.
 */
#include "shell/settings/CompSet.h"

#include "platform/db/DbError.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/session/DataModule.h"
#include "shell/settings/TermEdit.h"
#include "shell/start/RunProgram.h"
#include "shell/start/StartSteps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

// The one dialog instance the command uses; ShowGlobalOptions does nothing when it yields null.
qvn::ui::FormInstance<TCompSet> CompSet;

TCompSet::TCompSet(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("CompSet"));
    setWindowTitle(QStringLiteral("Global Setup Options"));

    // The company name sits above the tabs; its object name "CName" is the focus target of the
    // empty-name message from CheckCompanyOptions.
    CName = qvn::ui::NamedEdit(this, "CName", 35);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Address and taxes.
    AddressSheet = new QWidget;
    AddressSheet->setObjectName(QStringLiteral("AddressSheet"));
    {
        auto *form = new QFormLayout(AddressSheet);
        // Pointers to the member pointers let one loop create and name the four address lines and
        // the phone line. Only the first row gets a label, so the five lines read as one block.
        QLineEdit **lines[] = {&CAdd1, &CAdd2, &CAdd3, &CAdd4, &ExtraAdd1};
        const char *names[] = {"CAdd1", "CAdd2", "CAdd3", "CAdd4", "ExtraAdd1"};
        for (int i = 0; i < 5; ++i) {
            *lines[i] = qvn::ui::NamedEdit(AddressSheet, names[i], 40);
            form->addRow(i == 0 ? QStringLiteral("Company Address / Phone:") : QString(), *lines[i]);
        }
        CalcTaxes = qvn::ui::NamedCheckBox(AddressSheet, "CalcTaxes", QStringLiteral("Calculate Taxes"));
        form->addRow(QString(), CalcTaxes);
        TaxCRate = qvn::ui::NamedEdit(AddressSheet, "TaxCRate", 6);
        TaxCRate->setToolTip(QStringLiteral("( Example: 8.125 )"));
        auto *rate = new QHBoxLayout;
        rate->addWidget(TaxCRate);
        rate->addWidget(new QLabel(QStringLiteral("( Example: 8.125 )  ( Example: 10.000 )"), AddressSheet));
        form->addRow(QStringLiteral("Tax Rate:"), rate);
        TaxName = qvn::ui::NamedEdit(AddressSheet, "TaxName", 10);
        form->addRow(QStringLiteral("Tax Heading:"), TaxName);
        form->addRow(new QLabel(QStringLiteral("PO Ship To Address (Your Delivery Address)"), AddressSheet));
        // The ship-to lines are built the same way; options() and setOptions() pair them by
        // position with poShipTo[0..3].
        QLineEdit **ships[] = {&POShip1EB, &POShip2EB, &PoShip3EB, &PoShip4EB};
        const char *shipNames[] = {"POShip1EB", "POShip2EB", "PoShip3EB", "PoShip4EB"};
        for (int i = 0; i < 4; ++i) {
            *ships[i] = qvn::ui::NamedEdit(AddressSheet, shipNames[i], 40);
            form->addRow(QString(), *ships[i]);
        }
    }

    // Aging and terms.
    AgingSheet = new QWidget;
    AgingSheet->setObjectName(QStringLiteral("AgingSheet"));
    {
        auto *grid = new QGridLayout(AgingSheet);
        grid->addWidget(new QLabel(QStringLiteral("Captions:"), AgingSheet), 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("Aging Days:"), AgingSheet), 2, 0);
        QLineEdit **caps[] = {&CACap1, &CACap2, &CACap3};
        QLineEdit **vals[] = {&CAVal1, &CAVal2, &CAVal3};
        const char *capNames[] = {"CACap1", "CACap2", "CACap3"};
        const char *valNames[] = {"CAVal1", "CAVal2", "CAVal3"};
        // Up to three digits, as the aging pass reads them.
        auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
        for (int i = 0; i < 3; ++i) {
            // Column i+1 holds category i+1: its caption goes in row 1 and its days in row 2, so
            // CAVal1..CAVal3 line up under Category 1..3.
            grid->addWidget(new QLabel(QStringLiteral("Category %1").arg(i + 1), AgingSheet), 0, i + 1);
            *caps[i] = qvn::ui::NamedEdit(AgingSheet, capNames[i], 10);
            *vals[i] = qvn::ui::NamedEdit(AgingSheet, valNames[i], 3);
            (*vals[i])->setValidator(digits);
            grid->addWidget(*caps[i], 1, i + 1);
            grid->addWidget(*vals[i], 2, i + 1);
        }
        grid->addWidget(new QLabel(QStringLiteral("Category 4 is all items greater than category 3."), AgingSheet), 3,
                        0, 1, 4);
        grid->addWidget(new QLabel(QStringLiteral("Default Invoice/PO Payment Terms:"), AgingSheet), 4, 0, 1, 2);
        // DFTerms is a label, not an edit: only TermsBtnClick and setOptions change its text, and
        // options() reads it back as defaultTerms.
        DFTerms = new QLabel(AgingSheet);
        DFTerms->setObjectName(QStringLiteral("DFTerms"));
        DFTerms->setFrameShape(QFrame::Panel);
        DFTerms->setFrameShadow(QFrame::Sunken);
        grid->addWidget(DFTerms, 5, 0, 1, 3);
        TermsBtn = qvn::ui::NamedButton(AgingSheet, "TermsBtn", QStringLiteral("Terms"));
        TermsSetupBtn = qvn::ui::NamedButton(AgingSheet, "TermsSetupBtn", QStringLiteral("Terms Setup"));
        grid->addWidget(TermsBtn, 5, 3);
        grid->addWidget(TermsSetupBtn, 6, 3);
        grid->setRowStretch(7, 1);
    }

    // General.
    GeneralSheet = new QWidget;
    GeneralSheet->setObjectName(QStringLiteral("GeneralSheet"));
    {
        auto *main = new QGridLayout(GeneralSheet);
        auto *dates = new QGroupBox(QStringLiteral(" Use This Date Format on Invoices "), GeneralSheet);
        auto *dateRow = new QHBoxLayout(dates);
        MMDDYY = qvn::ui::NamedRadioButton(dates, "MMDDYY", QStringLiteral("MM/DD/YY"));
        DDMMYY = qvn::ui::NamedRadioButton(dates, "DDMMYY", QStringLiteral("DD/MM/YY"));
        // The group is exclusive by default in Qt, so at most one date format is checked;
        // options() maps MMDDYY to "M", DDMMYY to "D" and neither to empty.
        auto *dateGroup = new QButtonGroup(this);
        dateGroup->addButton(MMDDYY);
        dateGroup->addButton(DDMMYY);
        dateRow->addWidget(MMDDYY);
        dateRow->addWidget(DDMMYY);
        main->addWidget(dates, 0, 0);

        auto *audit = new QGroupBox(QStringLiteral("Audit Trail:"), GeneralSheet);
        CBAudit = qvn::ui::NamedCheckBox(audit, "CBAudit", QStringLiteral("Require Audit Trail"));
        (new QVBoxLayout(audit))->addWidget(CBAudit);
        main->addWidget(audit, 0, 1);

        auto *currency = new QGroupBox(QStringLiteral("Currency Setup:"), GeneralSheet);
        auto *currencyForm = new QFormLayout(currency);
        CurrEB = qvn::ui::NamedEdit(currency, "CurrEB", 3);
        currencyForm->addRow(QStringLiteral("Currency Symbol:"), CurrEB);
        main->addWidget(currency, 1, 0);

        auto *numbers = new QGroupBox(QStringLiteral("Form Number Assignments"), GeneralSheet);
        auto *numberForm = new QFormLayout(numbers);
        NextIno = qvn::ui::NamedEdit(numbers, "NextIno", 7);
        CNxtCustNo = qvn::ui::NamedEdit(numbers, "CNxtCustNo", 6);
        ACBillAdd = qvn::ui::NamedCheckBox(numbers, "ACBillAdd", QStringLiteral("Auto-copy Billing Address to Shipping"));
        NextPONo = qvn::ui::NamedEdit(numbers, "NextPONo", 7);
        NextRecvNo = qvn::ui::NamedEdit(numbers, "NextRecvNo", 7);
        NextVendorNo = qvn::ui::NamedEdit(numbers, "NextVendorNo", 7);
        CBCopyVBill = qvn::ui::NamedCheckBox(numbers, "CBCopyVBill", QStringLiteral("Auto-copy billing Address to Shipping"));
        numberForm->addRow(QStringLiteral("Last Invoice Number:"), NextIno);
        numberForm->addRow(QStringLiteral("Last Customer Number:"), CNxtCustNo);
        numberForm->addRow(QString(), ACBillAdd);
        numberForm->addRow(QStringLiteral("Last PO Number:"), NextPONo);
        numberForm->addRow(QStringLiteral("Last Receiver Number:"), NextRecvNo);
        numberForm->addRow(QStringLiteral("Last Vendor Number:"), NextVendorNo);
        numberForm->addRow(QString(), CBCopyVBill);
        main->addWidget(numbers, 1, 1, 2, 1);

        // The label text is set in FormShow and stays empty where the server program is absent.
        ServerLabel = new QLabel(GeneralSheet);
        ServerLabel->setObjectName(QStringLiteral("ServerLabel"));
        CBServStart = qvn::ui::NamedCheckBox(GeneralSheet, "CBServStart", QStringLiteral("Start Server Automatically"));
        // Ticked when the window is first made: a workstation without the server program saves it so.
        CBServStart->setChecked(true);
        auto *server = new QVBoxLayout;
        server->addWidget(ServerLabel);
        server->addWidget(CBServStart);
        server->addStretch();
        main->addLayout(server, 2, 0);
    }

    // Sales messages.
    SalesSheet = new QWidget;
    SalesSheet->setObjectName(QStringLiteral("SalesSheet"));
    {
        auto *main = new QVBoxLayout(SalesSheet);
        main->addWidget(new QLabel(QStringLiteral("Enter a sales message to appear on your invoices:"), SalesSheet));
        QLineEdit **sales[] = {&SM1, &SM2, &SM3, &SM4};
        QLineEdit **po[] = {&POSM1, &POSM2, &POSM3, &POSM4};
        for (int i = 0; i < 4; ++i) {
            *sales[i] = qvn::ui::NamedEdit(SalesSheet, QStringLiteral("SM%1").arg(i + 1).toLatin1().constData(), 78);
            main->addWidget(*sales[i]);
        }
        main->addWidget(new QLabel(QStringLiteral("Enter a message to appear on your PO's:"), SalesSheet));
        for (int i = 0; i < 4; ++i) {
            *po[i] = qvn::ui::NamedEdit(SalesSheet, QStringLiteral("POSM%1").arg(i + 1).toLatin1().constData(), 78);
            main->addWidget(*po[i]);
        }
        main->addStretch();
    }

    // Bar codes.
    BarCodeSheet = new QWidget;
    BarCodeSheet->setObjectName(QStringLiteral("BarCodeSheet"));
    {
        auto *main = new QVBoxLayout(BarCodeSheet);
        auto *types = new QGroupBox(QStringLiteral("  Bar Code Output Type  "), BarCodeSheet);
        auto *typeRows = new QVBoxLayout(types);
        BC1 = qvn::ui::NamedRadioButton(types, "BC1", QStringLiteral("Code 39  (best choice)"));
        BC2 = qvn::ui::NamedRadioButton(types, "BC2", QStringLiteral("UPC - Version A"));
        BCEan13 = qvn::ui::NamedRadioButton(types, "BCEan13", QStringLiteral("EAN-13"));
        // The bar code types are exclusive too. No button is checked until setOptions checks one,
        // and options() reads a group with nothing checked as 'C'.
        auto *typeGroup = new QButtonGroup(this);
        for (QRadioButton *r : {BC1, BC2, BCEan13}) {
            typeGroup->addButton(r);
            typeRows->addWidget(r);
        }
        auto *caution = new QLabel(
            QStringLiteral("CAUTION! Each of these Bar Code types has restrictions on the length and characters "
                           "used! Please click the help button below to get the specific information you need to "
                           "select the CORRECT Bar Code type."),
            types);
        caution->setWordWrap(true);
        typeRows->addWidget(caution);
        main->addWidget(types);
        BCOnInv = qvn::ui::NamedCheckBox(BarCodeSheet, "BCOnInv", QStringLiteral("Print Product Bar Codes on Invoices/Receipts"));
        BCOnPo = qvn::ui::NamedCheckBox(BarCodeSheet, "BCOnPo", QStringLiteral("Print Product Bar Codes on PO's"));
        BCIno = qvn::ui::NamedCheckBox(BarCodeSheet, "BCIno", QStringLiteral("Bar Code Invoice/Receipt Numbers"));
        BCPOno = qvn::ui::NamedCheckBox(BarCodeSheet, "BCPOno", QStringLiteral("Bar Code PO Numbers"));
        BCOnLBL = qvn::ui::NamedCheckBox(BarCodeSheet, "BCOnLBL", QStringLiteral("Print Bar Codes on Product Labels (Label Wizard)"));
        for (QCheckBox *c : {BCOnInv, BCOnPo, BCIno, BCPOno, BCOnLBL})
            main->addWidget(c);
        main->addStretch();
    }

    PageControl1->addTab(AddressSheet, QStringLiteral("Address/Taxes"));
    PageControl1->addTab(AgingSheet, QStringLiteral("Aging / Terms"));
    PageControl1->addTab(GeneralSheet, QStringLiteral("General"));
    PageControl1->addTab(SalesSheet, QStringLiteral("Sales Message"));
    PageControl1->addTab(BarCodeSheet, QStringLiteral("Bar Codes"));

    SaveBtn = qvn::ui::NamedButton(this, "SaveBtn", QStringLiteral("&Save"));
    // As the default button, Save also answers Enter pressed in the line edits.
    SaveBtn->setDefault(true);
    CancelBtn = qvn::ui::NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = qvn::ui::NamedButton(this, "HelpBtn", QStringLiteral("Help"));
    auto *name = new QFormLayout;
    name->addRow(QStringLiteral("Company Name:"), CName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(name);
    main->addWidget(PageControl1);
    main->addLayout(buttons);

    connect(SaveBtn, &QPushButton::clicked, this, &TCompSet::SaveBtnClick);
    // Cancel ends the modal run with mrCancel; ShowGlobalOptions then returns without saving.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this, &TCompSet::HelpBtnClick);
    connect(TermsBtn, &QPushButton::clicked, this, &TCompSet::TermsBtnClick);
    connect(TermsSetupBtn, &QPushButton::clicked, this, &TCompSet::TermsSetupBtnClick);
}

// Reads every control as text or flag without checking it; all conversion and checking waits for
// CheckCompanyOptions. The counters follow the order of the CounterDefs rows: invoice, customer,
// PO, receiver, vendor.
CompanyOptions TCompSet::options() const
{
    CompanyOptions o;
    o.name = CName->text();
    o.address = {CAdd1->text(), CAdd2->text(), CAdd3->text(), CAdd4->text()};
    o.phone = ExtraAdd1->text();
    o.calcTax = CalcTaxes->isChecked();
    o.taxRate = TaxCRate->text();
    o.taxHeading = TaxName->text();
    o.poShipTo = {POShip1EB->text(), POShip2EB->text(), PoShip3EB->text(), PoShip4EB->text()};
    o.agingCaptions = {CACap1->text(), CACap2->text(), CACap3->text()};
    o.agingDays = {CAVal1->text(), CAVal2->text(), CAVal3->text()};
    o.defaultTerms = DFTerms->text();
    // Example: with MMDDYY checked this gives "M". With neither checked, dateOrder is empty, and
    // SaveCompanyOptions then leaves DCDispDate as stored.
    o.dateOrder = MMDDYY->isChecked() ? QStringLiteral("M") : DDMMYY->isChecked() ? QStringLiteral("D") : QString();
    o.auditTrail = CBAudit->isChecked();
    o.currency = CurrEB->text();
    o.counters = {NextIno->text(), CNxtCustNo->text(), NextPONo->text(), NextRecvNo->text(), NextVendorNo->text()};
    o.copyCustomerAddress = ACBillAdd->isChecked();
    o.copyVendorAddress = CBCopyVBill->isChecked();
    o.startServer = CBServStart->isChecked();
    o.salesMessages = {SM1->text(), SM2->text(), SM3->text(), SM4->text()};
    o.poMessages = {POSM1->text(), POSM2->text(), POSM3->text(), POSM4->text()};
    // BC2 wins as 'U', then BCEan13 as 'E'; BC1, or no checked button, gives 'C'.
    o.barCodeType = BC2->isChecked() ? QLatin1Char('U') : BCEan13->isChecked() ? QLatin1Char('E') : QLatin1Char('C');
    o.barCodesOnInvoices = BCOnInv->isChecked();
    o.barCodesOnPOs = BCOnPo->isChecked();
    o.barCodeInvoiceNumbers = BCIno->isChecked();
    o.barCodePONumbers = BCPOno->isChecked();
    o.barCodesOnLabels = BCOnLBL->isChecked();
    return o;
}

// Puts a record into the controls. The four-slot fields share one loop and the three aging pairs
// share another, so each of those arrays must hold at least that many entries.
void TCompSet::setOptions(const CompanyOptions &o)
{
    CName->setText(o.name);
    QLineEdit *address[] = {CAdd1, CAdd2, CAdd3, CAdd4};
    QLineEdit *shipTo[] = {POShip1EB, POShip2EB, PoShip3EB, PoShip4EB};
    QLineEdit *sales[] = {SM1, SM2, SM3, SM4};
    QLineEdit *po[] = {POSM1, POSM2, POSM3, POSM4};
    for (int i = 0; i < 4; ++i) {
        address[i]->setText(o.address[i]);
        shipTo[i]->setText(o.poShipTo[i]);
        sales[i]->setText(o.salesMessages[i]);
        po[i]->setText(o.poMessages[i]);
    }
    ExtraAdd1->setText(o.phone);
    CalcTaxes->setChecked(o.calcTax);
    TaxCRate->setText(o.taxRate);
    TaxName->setText(o.taxHeading);
    QLineEdit *captions[] = {CACap1, CACap2, CACap3};
    QLineEdit *days[] = {CAVal1, CAVal2, CAVal3};
    for (int i = 0; i < 3; ++i) {
        captions[i]->setText(o.agingCaptions[i]);
        // Day values are shown trimmed, while ReadCompanyOptions keeps the stored text untrimmed.
        days[i]->setText(o.agingDays[i].trimmed());
    }
    DFTerms->setText(o.defaultTerms);
    // A radio button group keeps one button checked; neither is checked only for an unknown order.
    MMDDYY->setChecked(o.dateOrder == QLatin1String("M"));
    DDMMYY->setChecked(o.dateOrder == QLatin1String("D"));
    CBAudit->setChecked(o.auditTrail);
    CurrEB->setText(o.currency);
    QLineEdit *counters[] = {NextIno, CNxtCustNo, NextPONo, NextRecvNo, NextVendorNo};
    // kCounterCount boxes, one per counter, indexed in the same order as in options().
    for (int i = 0; i < kCounterCount; ++i)
        counters[i]->setText(o.counters[std::size_t(i)]);
    ACBillAdd->setChecked(o.copyCustomerAddress);
    CBCopyVBill->setChecked(o.copyVendorAddress);
    // Without the server program the box stays hidden with the state it had.
    if (QFile::exists(localServerProgramPath()))
        CBServStart->setChecked(o.startServer);
    (o.barCodeType == QLatin1Char('U') ? BC2 : o.barCodeType == QLatin1Char('E') ? BCEan13 : BC1)->setChecked(true);
    BCOnInv->setChecked(o.barCodesOnInvoices);
    BCOnPo->setChecked(o.barCodesOnPOs);
    BCIno->setChecked(o.barCodeInvoiceNumbers);
    BCPOno->setChecked(o.barCodePONumbers);
    BCOnLBL->setChecked(o.barCodesOnLabels);
}

// Maps a message's tab to its page; the trailing return covers a value outside the five cases.
QWidget *TCompSet::tabWidget(OptionsTab tab) const
{
    switch (tab) {
    case OptionsTab::AddressTaxes: return AddressSheet;
    case OptionsTab::AgingTerms: return AgingSheet;
    case OptionsTab::General: return GeneralSheet;
    case OptionsTab::SalesMessage: return SalesSheet;
    case OptionsTab::BarCodes: return BarCodeSheet;
    }
    return AddressSheet;
}

// Runs FormShow on every show, including each pass of the retry loop in ShowGlobalOptions.
void TCompSet::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

// Every show returns to the Address/Taxes page with the name focused, even when a failed save
// opens the dialog again.
void TCompSet::FormShow()
{
    // The server box means something only where this workstation can start the company's server.
    const bool serverInstalled = QFile::exists(localServerProgramPath());
    ServerLabel->setText(serverInstalled ? QStringLiteral("Database Engine Server:") : QString());
    CBServStart->setVisible(serverInstalled);
    PageControl1->setCurrentWidget(AddressSheet);
    CName->setFocus();
}

// Checks the typed record against m_shown. If CheckCompanyOptions accepts it, the record is stored
// in m_confirmed and the dialog closes with mrOk; the write itself happens in ShowGlobalOptions.
void TCompSet::SaveBtnClick()
{
    // Without a data module the customer lookup answers "not taken", so only the other rules
    // apply.
    qvn::db::Table *customers = DataModule1 ? DataModule1->CustTbl : nullptr;
    OptionsCheck check;
    try {
        check = CheckCompanyOptions(options(), m_shown, [customers](const QString &number) {
            return customers && CustomerNumberInUse(*customers, number);
        });
    } catch (const qvn::db::DbError &e) {
        qvn::ui::MessageDlg(e.message(), qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return;
    }
    // The defaults Save fills in are shown, whether or not the save goes on.
    QLineEdit *days[] = {CAVal1, CAVal2, CAVal3};
    // Example: days "30", "", "" come back as "30", "0", "0". Defaults are applied only after the
    // number boxes pass; before that, check.options is exactly what was typed, so nothing changes.
    for (int i = 0; i < 3; ++i)
        days[i]->setText(check.options.agingDays[std::size_t(i)]);
    TaxCRate->setText(check.options.taxRate);

    // Messages are shown in order. Each one switches to its tab and focuses the child whose object
    // name equals m.focus, so the box names used in messages must match the names given in the
    // constructor. An unknown name leaves focus where it was.
    for (const OptionsMessage &m : check.messages) {
        PageControl1->setCurrentWidget(tabWidget(m.tab));
        qvn::ui::MessageDlg(m.text, m.caption, m.type);
        if (QWidget *focus = findChild<QWidget *>(m.focus))
            focus->setFocus();
    }
    // A refusal leaves the dialog open, with the user's text plus the defaults written above.
    if (!check.accepted)
        return;
    m_confirmed = check.options;
    setModalResult(qvn::ui::mrOk);
}

// Lets the user pick default terms from SelTerms, placed 7 pixels right of the button's left edge.
// A cancel or an empty selection leaves DFTerms as it was.
void TCompSet::TermsBtnClick()
{
    if (!SelTerms)
        return;
    SelTerms->placeLeftEdge(TermsBtn->mapToGlobal(QPoint(0, 0)).x() + 7);
    if (qvn::ui::ShowModal(SelTerms) != qvn::ui::mrOk)
        return;
    const QString term = SelTerms->selectedTerm();
    if (!term.isEmpty())
        DFTerms->setText(term);
}

void TCompSet::TermsSetupBtnClick()
{
    // Terms Setup only opens the editor; DFTerms is not refreshed from it.
    if (TermEdit)
        qvn::ui::ShowModal(TermEdit);
}

void TCompSet::HelpBtnClick()
{
    // The topic follows the visible page; the Address/Taxes page, and any page not listed, gets
    // the address topic.
    QWidget *tab = PageControl1->currentWidget();
    const QString topic = tab == AgingSheet     ? QStringLiteral("Aging Options/Definitions")
                          : tab == GeneralSheet ? QStringLiteral("General Options")
                          : tab == SalesSheet   ? QStringLiteral("Sales Message")
                          : tab == BarCodeSheet ? QStringLiteral("Bar Code Settings")
                                                : QStringLiteral("Address and Tax Rate Settings");
    qvn::sys::ShowHelpTopic(topic);
}

// Reads the options once, then repeats the modal dialog until it is cancelled or a save succeeds.
// The shown record stays as read on every pass, because a failed save is rolled back and the
// counter tables still hold what it holds.
void ShowGlobalOptions()
{
    TCompSet *dlg = CompSet;
    TDataModule1 *dm = DataModule1;
    if (!dlg || !dm)
        return;

    CompanyOptions shown;
    try {
        // A read failure shows the error and never opens the dialog.
        shown = ReadCompanyOptions(*dm, StartFolder);
    } catch (const qvn::db::DbError &e) {
        qvn::ui::MessageDlg(e.message(), qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return;
    }
    dlg->setWindowTitle(QStringLiteral("Global Setup Options"));
    // m_shown holds the counters as stored; Save compares the typed counters with it, so it is set
    // before the controls are filled.
    dlg->setShown(shown);
    dlg->setOptions(shown);
    for (;;) {
        // The controls are not refilled between passes, so a repeat shows what the user last
        // typed.
        if (qvn::ui::ShowModal(dlg) != qvn::ui::mrOk)
            return;
        try {
            // confirmed() is the record Save accepted, including the defaults it filled in.
            SaveCompanyOptions(*dm, dlg->confirmed(), shown);
        } catch (const std::exception &e) {
            // Nothing was saved; the dialog comes back with what was typed so the user can try again.
            const auto *db = dynamic_cast<const qvn::db::DbError *>(&e);
            qvn::ui::MessageDlg(db ? db->message() : QString::fromLocal8Bit(e.what()), qvn::ui::applicationTitle(),
                                qvn::ui::MsgType::Error);
            continue;
        }
        // The marker is set only after the database save succeeded. A failure here is only a
        // warning and does not undo the saved options.
        if (!ApplyServerStartMarker(StartFolder, dlg->confirmed().startServer))
            qvn::ui::MessageDlg(QStringLiteral("The setting \"Start Server Automatically\" could not be saved on this "
                                               "computer (%1).")
                                    .arg(QString::fromLatin1(kLocalServerMarker)),
                                qvn::ui::applicationTitle(), qvn::ui::MsgType::Warning);
        return;
    }
}
