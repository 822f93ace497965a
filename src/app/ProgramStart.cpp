#include "app/ProgramStart.h"

#include "app/MainForm.h"
#include "documents/EmailSelect.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "invoicing/documents/ShowInv.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/EditLine.h"
#include "invoicing/windows/InterestWiz.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/PPmtDialog.h"
#include "invoicing/windows/PayBox.h"
#include "invoicing/windows/QView.h"
#include "invoicing/windows/RepeatForm.h"
#include "invoicing/windows/SelectRepeat.h"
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
#include "platform/ui/WheelAsArrowKeys.h"
#include "purchasing/documents/ShowPO.h"
#include "purchasing/windows/EditPO.h"
#include "purchasing/windows/POManager.h"
#include "labels/windows/LetterWiz.h"
#include "labels/windows/fmMain.h"
#include "labels/windows/lblwiz.h"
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
    // First, so that every sender finds the SMTP settings loaded, whichever window it is started from.
    EmailConfig = new TEmailConfig(MainForm);
    SFontOpts = new TSFontOpts(MainForm);
    CustListForm = new TCustListForm(MainForm);
    Stment = new TStment(MainForm);
    SelStmnt = new TSelStmnt(MainForm);
    BatchStWin = new TBatchStWin(MainForm);
    ViewStatementHook = &ViewCustomerStatement;
    BatchStatementsHook = &BatchStatButnClick;
    MyMsgBx = new TMyMsgBx(MainForm);
    EditDlg = new TEditDlg(MainForm);
    if (makeDataModule) {
        ownedDataModule() = makeDataModule();
        DataModule1 = ownedDataModule().get();
        DataModule1->NLegTrans->ShowWarning = [](const QString &text) { qvn::ui::ShowMessage(text); };
    }
    LoginQV = new TLoginQV(MainForm);
    CalForm = new TCalForm(MainForm);
    FindBox = new TFindBox(MainForm);
    FormOpts1 = new TFormOpts1(MainForm);
    // The label queue lives as long as the label wizard would, whether or not its window is open.
    LabelList = new TLabelQueue(MainForm);
    ListWindow = new TListWindow(MainForm);
    DBMaintForm = new TDBMaintForm(MainForm);
    TimerForm = new TTimerForm(MainForm);
    ShipWin = new TShipWin(MainForm);
    CompSet = new TCompSet(MainForm);
    TermEdit = new TTermEdit(MainForm);
    SelTerms = new TSelTerms(MainForm);
    AboutBox = new TAboutBox(MainForm);
    PWSetup = new TPWSetup(MainForm);
    SetupPW = new TSetupPW(MainForm);
    PdfViewer = new TPdfViewer(MainForm);
    VenListForm = new TVenListForm(MainForm);
    VenEditDlg = new TVenEditDlg(MainForm);
    ProdList = new TProdList(MainForm);
    UpdProd = new TUpdProd(MainForm);
    EditLine = new TEditLine(MainForm);
    EditInvoice = new TEditInvoice(MainForm);
    QView = new TQView(MainForm);
    ShowInv = new TShowInv(MainForm);
    InvManager = new TInvManager(MainForm);
    InvBatch = new TInvBatch(MainForm);
    SetEmail = new TSetEmail(MainForm);
    EmailSelect = new TEmailSelect(MainForm);
    RepeatForm = new TRepeatForm(MainForm);
    SelectRepeat = new TSelectRepeat(MainForm);
    PPmtDialog = new TPPmtDialog(MainForm);
    PayBox = new TPayBox(MainForm);
    InterestWiz = new TInterestWiz(MainForm);
    EditPO = new TEditPO(MainForm);
    POManager = new TPOManager(MainForm);
    RecvWiz = new TRecvWiz(MainForm);
    ShowPO = new TShowPO(MainForm);
    ImpShow = new TImpShow(MainForm);
    CustImp = new TCustImp(CustomerTransfer(), MainForm);
    VenImp = new TVenImp(VendorTransfer(), MainForm);
    CustExp = new TCustExp(PartyExportFormDef(CustomerTransfer()), MainForm);
    VenExp = new TVenExp(PartyExportFormDef(VendorTransfer()), MainForm);
    ProdImport = new TProdImport(MainForm);
    ProdExp = new TProdExp(ProductExportFormDef(), MainForm);
    PriceChg = new TPriceChg(MainForm);
    // The managers open the dialogs that stand above them through these.
    ShowPartyImport = [](const PartyDef &party) {
        qvn::ui::ShowModal(party.tableName == CustomerParty().tableName ? CustImp : VenImp);
    };
    ShowPartyExport = [](const PartyDef &party) {
        qvn::ui::ShowModal(party.tableName == CustomerParty().tableName ? CustExp : VenExp);
    };
    ShowProductImport = [] { qvn::ui::ShowModal(ProdImport); };
    ShowProductExport = [] { qvn::ui::ShowModal(ProdExp); };
    lblwiz = new Tlblwiz(MainForm);
    LetterWiz = new TLetterWiz(MainForm);
    fmMain = new TfmMain(MainForm);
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
