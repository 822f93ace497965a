#include "app/ProgramStart.h"

#include "app/MainForm.h"
#include "documents/EmailSelect.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "documents/windows/EditLine.h"
#include "invoicing/documents/ShowInv.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InterestWiz.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/PPmtDialog.h"
#include "invoicing/windows/PayBox.h"
#include "invoicing/windows/QView.h"
#include "invoicing/windows/RepeatForm.h"
#include "invoicing/windows/SelectRepeat.h"
#include "labels/windows/LetterWiz.h"
#include "labels/windows/fmMain.h"
#include "labels/windows/lblwiz.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/EditDlg.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/UpdProd.h"
#include "masterdata/windows/VenEditDlg.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FontSubstitutes.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/OnScreen.h"
#include "platform/ui/WheelAsArrowKeys.h"
#include "purchasing/documents/ShowPO.h"
#include "purchasing/windows/EditPO.h"
#include "purchasing/windows/POManager.h"
#include "purchasing/windows/RecvWiz.h"
#include "shell/common/LabelQueue.h"
#include "shell/dialogs/AboutBox.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/maintenance/DBMaintForm.h"
#include "shell/session/LoginQV.h"
#include "shell/settings/CompSet.h"
#include "shell/settings/EmailConfig.h"
#include "shell/settings/FormOpts1.h"
#include "shell/settings/PWSetup.h"
#include "shell/settings/SFontOpts.h"
#include "shell/settings/SetupPW.h"
#include "shell/settings/TermEdit.h"
#include "statements/windows/SelStmnt.h"
#include "statements/windows/StatementBatch.h"
#include "statements/windows/Stment.h"
#include "transfer/windows/ExportForm.h"
#include "transfer/windows/PartyImport.h"
#include "transfer/windows/PriceChg.h"
#include "transfer/windows/ProdImport.h"

#include <QApplication>

#include <exception>

namespace {

std::unique_ptr<TDataModule1> &ownedDataModule()
{
    static std::unique_ptr<TDataModule1> module;
    return module;
}

void showStartError(const QString &what)
{
    qvn::ui::MessageDlg(what, qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
}

} // namespace

void CreateRemainingForms(const DataModuleFactory &makeDataModule)
{
    // Loaded before the login, where their windows' creation used to load them: the SMTP settings are read by
    // every sender, the fonts and colours by every window's frame, the forms settings by the editors (their file
    // errors are told here, after the login dialog is made and before it shows). Their windows only show and edit
    // what is in memory, so they are made when first reached.
    LoadSmtpSettingsAtStart();
    LoadFontsAndColors();
    if (makeDataModule) {
        ownedDataModule() = makeDataModule();
        DataModule1 = ownedDataModule().get();
        DataModule1->NLegTrans->ShowWarning = [](const QString &text) { qvn::ui::ShowMessage(text); };
    }
    LoginQV = new TLoginQV(MainForm);
    LoadFormsOptionsAtStart();
    // The label queue lives as long as the label wizard would, whether or not its window is open.
    LabelList = new TLabelQueue(MainForm);

    // Every other window is made the first time something reaches it, and kept from then on.
    EmailConfig.makeWhenNeeded([] { return new TEmailConfig(MainForm); });
    SFontOpts.makeWhenNeeded([] { return new TSFontOpts(MainForm); });
    FormOpts1.makeWhenNeeded([] { return new TFormOpts1(MainForm); });
    CustListForm.makeWhenNeeded([] { return new TCustListForm(MainForm); });
    Stment.makeWhenNeeded([] { return new TStment(MainForm); });
    SelStmnt.makeWhenNeeded([] { return new TSelStmnt(MainForm); });
    BatchStWin.makeWhenNeeded([] { return new TBatchStWin(MainForm); });
    MyMsgBx.makeWhenNeeded([] { return new TMyMsgBx(MainForm); });
    EditDlg.makeWhenNeeded([] { return new TEditDlg(MainForm); });
    CalForm.makeWhenNeeded([] { return new TCalForm(MainForm); });
    FindBox.makeWhenNeeded([] { return new TFindBox(MainForm); });
    ListWindow.makeWhenNeeded([] { return new TListWindow(MainForm); });
    DBMaintForm.makeWhenNeeded([] { return new TDBMaintForm(MainForm); });
    TimerForm.makeWhenNeeded([] { return new TTimerForm(MainForm); });
    ShipWin.makeWhenNeeded([] { return new TShipWin(MainForm); });
    CompSet.makeWhenNeeded([] { return new TCompSet(MainForm); });
    TermEdit.makeWhenNeeded([] { return new TTermEdit(MainForm); });
    SelTerms.makeWhenNeeded([] { return new TSelTerms(MainForm); });
    AboutBox.makeWhenNeeded([] { return new TAboutBox(MainForm); });
    PWSetup.makeWhenNeeded([] { return new TPWSetup(MainForm); });
    SetupPW.makeWhenNeeded([] { return new TSetupPW(MainForm); });
    PdfViewer.makeWhenNeeded([]() -> PdfViewForm * { return MakePdfViewer ? MakePdfViewer(MainForm) : nullptr; });
    VenListForm.makeWhenNeeded([] { return new TVenListForm(MainForm); });
    VenEditDlg.makeWhenNeeded([] { return new TVenEditDlg(MainForm); });
    ProdList.makeWhenNeeded([] { return new TProdList(MainForm); });
    UpdProd.makeWhenNeeded([] { return new TUpdProd(MainForm); });
    EditLine.makeWhenNeeded([] { return new TEditLine(MainForm); });
    EditInvoice.makeWhenNeeded([] { return new TEditInvoice(MainForm); });
    QView.makeWhenNeeded([] { return new TQView(MainForm); });
    ShowInv.makeWhenNeeded([] { return new TShowInv(MainForm); });
    InvManager.makeWhenNeeded([] { return new TInvManager(MainForm); });
    InvBatch.makeWhenNeeded([] { return new TInvBatch(MainForm); });
    SetEmail.makeWhenNeeded([] { return new TSetEmail(MainForm); });
    EmailSelect.makeWhenNeeded([] { return new TEmailSelect(MainForm); });
    RepeatForm.makeWhenNeeded([] { return new TRepeatForm(MainForm); });
    SelectRepeat.makeWhenNeeded([] { return new TSelectRepeat(MainForm); });
    PPmtDialog.makeWhenNeeded([] { return new TPPmtDialog(MainForm); });
    PayBox.makeWhenNeeded([] { return new TPayBox(MainForm); });
    InterestWiz.makeWhenNeeded([] { return new TInterestWiz(MainForm); });
    EditPO.makeWhenNeeded([] { return new TEditPO(MainForm); });
    POManager.makeWhenNeeded([] { return new TPOManager(MainForm); });
    RecvWiz.makeWhenNeeded([] { return new TRecvWiz(MainForm); });
    ShowPO.makeWhenNeeded([] { return new TShowPO(MainForm); });
    ImpShow.makeWhenNeeded([] { return new TImpShow(MainForm); });
    CustImp.makeWhenNeeded([] { return new TCustImp(CustomerTransfer(), MainForm); });
    VenImp.makeWhenNeeded([] { return new TVenImp(VendorTransfer(), MainForm); });
    CustExp.makeWhenNeeded([] { return new TCustExp(PartyExportFormDef(CustomerTransfer()), MainForm); });
    VenExp.makeWhenNeeded([] { return new TVenExp(PartyExportFormDef(VendorTransfer()), MainForm); });
    ProdImport.makeWhenNeeded([] { return new TProdImport(MainForm); });
    ProdExp.makeWhenNeeded([] { return new TProdExp(ProductExportFormDef(), MainForm); });
    PriceChg.makeWhenNeeded([] { return new TPriceChg(MainForm); });
    lblwiz.makeWhenNeeded([] { return new Tlblwiz(MainForm); });
    LetterWiz.makeWhenNeeded([] { return new TLetterWiz(MainForm); });
    // The utility prints with the label wizard's layout, which the wizard restores from the last one used when
    // it is made: the wizard is made first.
    fmMain.makeWhenNeeded([] {
        lblwiz.get();
        return new TfmMain(MainForm);
    });

    ViewStatementHook = &ViewCustomerStatement;
    BatchStatementsHook = &BatchStatButnClick;
    // The managers open the dialogs that stand above them through these.
    ShowPartyImport = [](const PartyDef &party) {
        qvn::ui::ShowModal(party.tableName == CustomerParty().tableName ? CustImp : VenImp);
    };
    ShowPartyExport = [](const PartyDef &party) {
        qvn::ui::ShowModal(party.tableName == CustomerParty().tableName ? CustExp : VenExp);
    };
    ShowProductImport = [] { qvn::ui::ShowModal(ProdImport); };
    ShowProductExport = [] { qvn::ui::ShowModal(ProdExp); };
    SendToDymoHook = OpenDymoUtility;
}

void DestroyForms()
{
    // The forms are children of the main window; the data module goes after them, closing the database.
    delete MainForm;
    MainForm = nullptr;
    EmailConfig = nullptr;
    SFontOpts = nullptr;
    CustListForm = nullptr;
    MyMsgBx = nullptr;
    EditDlg = nullptr;
    LoginQV = nullptr;
    CalForm = nullptr;
    FindBox = nullptr;
    FormOpts1 = nullptr;
    LabelList = nullptr;
    ListWindow = nullptr;
    DBMaintForm = nullptr;
    TimerForm = nullptr;
    ShipWin = nullptr;
    CompSet = nullptr;
    TermEdit = nullptr;
    SelTerms = nullptr;
    AboutBox = nullptr;
    PWSetup = nullptr;
    SetupPW = nullptr;
    PdfViewer = nullptr;
    VenListForm = nullptr;
    VenEditDlg = nullptr;
    ProdList = nullptr;
    UpdProd = nullptr;
    EditLine = nullptr;
    EditInvoice = nullptr;
    QView = nullptr;
    ShowInv = nullptr;
    InvManager = nullptr;
    EditPO = nullptr;
    POManager = nullptr;
    RecvWiz = nullptr;
    ShowPO = nullptr;
    InvBatch = nullptr;
    SetEmail = nullptr;
    EmailSelect = nullptr;
    RepeatForm = nullptr;
    SelectRepeat = nullptr;
    PPmtDialog = nullptr;
    PayBox = nullptr;
    InterestWiz = nullptr;
    ShowPartyImport = nullptr;
    ShowPartyExport = nullptr;
    ShowProductImport = nullptr;
    ShowProductExport = nullptr;
    ImpShow = nullptr;
    CustImp = nullptr;
    VenImp = nullptr;
    CustExp = nullptr;
    VenExp = nullptr;
    ProdImport = nullptr;
    ProdExp = nullptr;
    PriceChg = nullptr;
    lblwiz = nullptr;
    LetterWiz = nullptr;
    fmMain = nullptr;
    SendToDymoHook = nullptr;
    DataModule1 = nullptr;
    ownedDataModule().reset();
    delete TileBitmap;
    TileBitmap = nullptr;
}

int RunQVNStock(int argc, char **argv, const DataModuleFactory &makeDataModule)
{
    qvn::ui::GuardedApplication app(argc, argv);
    qvn::ui::InstallFontSubstitutes();
    qvn::ui::KeepWindowsOnScreen(&app);
    qvn::ui::WheelAsArrowKeys wheel;
    wheel.setObjectName(QStringLiteral("ApplicationEvents1"));
    app.installEventFilter(&wheel);

    // One instance per user: a second start brings the first forward and ends here.
    qvn::sys::SetStartGateProgram(QStringLiteral("QVNStock"));
    qvn::sys::CheckSingleInstance();

    // The start lock is released whether or not the main window could be made, so a later start is never
    // shut out by one that failed.
    QString failure;
    qvn::sys::ActivationListener *listener = nullptr;
    try {
        qvn::ui::setApplicationTitle(QString::fromLatin1(kApplicationTitle));
        app.setProperty("helpFile", QString::fromLatin1(kHelpFileName));
        new TMainForm; // sets MainForm
        MainForm->winId();
        // From here a later start finds this instance.
        listener = new qvn::sys::ActivationListener(MainForm, MainForm);
        listener->listen();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    qvn::sys::ReleaseStartMutex();
    if (!failure.isEmpty() || !MainForm) {
        showStartError(failure.isEmpty() ? QStringLiteral("The main window could not be created.") : failure);
        return 1;
    }

    try {
        CreateRemainingForms(makeDataModule);
    } catch (const std::exception &e) {
        showStartError(QString::fromLocal8Bit(e.what()));
        DestroyForms();
        return 1;
    }

    // The main window's first showing logs the user in.
    MainForm->show();
    const int rc = app.exec();

    DestroyForms();
    return rc;
}
