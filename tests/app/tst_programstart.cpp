// The forms of the program's start: the few the start needs are made before the login, every other window only
// when first reached, then kept as the main window's child; what a caller set before that first reach survives
// the window's making, the hooks the lower windows open the higher ones through are set, and DestroyForms
// forgets every window. A window made and kept with its file dialogs unshown leaves no watch on the start folder.

#include "support/CompanyFolder.h"
#include "support/ProcessState.h"
#include "support/WindowChecks.h"

#include "app/MainForm.h"
#include "app/ProgramStart.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InvManager.h"
#include "labels/windows/LetterWiz.h"
#include "labels/windows/fmMain.h"
#include "labels/windows/lblwiz.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/windows/EditPO.h"
#include "purchasing/windows/POManager.h"
#include "reports/windows/rtreport.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/session/LoginQV.h"
#include "shell/settings/EmailConfig.h"
#include "shell/settings/FontDialog.h"
#include "shell/settings/FormOpts1.h"
#include "shell/settings/SFontOpts.h"
#include "statements/Statement.h"
#include "statements/windows/Stment.h"
#include "transfer/windows/ExportForm.h"
#include "transfer/windows/PartyImport.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qvn::test;
using qvn::ui::DialogScript;
using qvn::ui::mrCancel;
using qvn::ui::mrOk;

namespace {

// A window instance as the test sees it: the window made so far, and the window reached (made when it was not).
struct Instance {
    std::function<QWidget *()> made;
    std::function<QWidget *()> reach;
};

template <class T>
Instance instance(qvn::ui::FormInstance<T> &i)
{
    return {[&i] { return static_cast<QWidget *>(i.made()); }, [&i] { return static_cast<QWidget *>(i.get()); }};
}

Instance byName(const QString &name)
{
    if (name == QLatin1String("CustListForm"))
        return instance(CustListForm);
    if (name == QLatin1String("VenListForm"))
        return instance(VenListForm);
    if (name == QLatin1String("InvManager"))
        return instance(InvManager);
    if (name == QLatin1String("EditInvoice"))
        return instance(EditInvoice);
    if (name == QLatin1String("EditPO"))
        return instance(EditPO);
    if (name == QLatin1String("POManager"))
        return instance(POManager);
    if (name == QLatin1String("CalForm"))
        return instance(CalForm);
    if (name == QLatin1String("MyMsgBx"))
        return instance(MyMsgBx);
    if (name == QLatin1String("Stment"))
        return instance(Stment);
    if (name == QLatin1String("CustImp"))
        return instance(CustImp);
    if (name == QLatin1String("ProdExp"))
        return instance(ProdExp);
    if (name == QLatin1String("lblwiz"))
        return instance(lblwiz);
    if (name == QLatin1String("LetterWiz"))
        return instance(LetterWiz);
    if (name == QLatin1String("ListWindow"))
        return instance(ListWindow);
    if (name == QLatin1String("ImpShow"))
        return instance(ImpShow);
    if (name == QLatin1String("CustExp"))
        return instance(CustExp);
    return instance(fmMain);
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theStartMakesOnlyWhatItNeeds();
    void theSettingsLoadedAtStartAreInForceBeforeTheirWindows();
    void theSettingsWindowsKeepTheirStateBetweenShowings();
    void aWindowIsMadeWhenFirstReachedAndKept_data();
    void aWindowIsMadeWhenFirstReachedAndKept();
    void whatACallerSetBeforeTheFirstReachIsKept();
    void theLabelUtilityMakesTheWizardFirst();
    void destroyFormsForgetsEveryWindow();
    void keptFileDialogsWatchNoFolderUnshown();

private:
    std::unique_ptr<CompanyFolder> m_start;
    std::unique_ptr<qvn::ui::DialogScript> m_script;
};

void TestProgramStart::init()
{
    m_start = std::make_unique<CompanyFolder>(CompanyFolder::Uls | CompanyFolder::ShippedDefaults);
    m_start->enter();
    m_script = std::make_unique<qvn::ui::DialogScript>();
    m_script->autoOk();
    new TMainForm;
    QVERIFY(MainForm);
    CreateRemainingForms(nullptr);
}

void TestProgramStart::cleanup()
{
    DestroyForms();
    m_script.reset();
    m_start.reset();
    verifyNoTopLevelWindowsLeft();
}

void TestProgramStart::theStartMakesOnlyWhatItNeeds()
{
    // Made before the login: the login dialog, and the label queue, which holds what is queued for labels.
    QVERIFY(LoginQV && LabelList);
    for (QObject *made : std::initializer_list<QObject *>{LoginQV, LabelList})
        QCOMPARE(made->parent(), MainForm);
    // The settings windows too are made when first reached: the start loads what they edit.
    QVERIFY(!EmailConfig.made() && !SFontOpts.made() && !FormOpts1.made());
    QVERIFY(EmailConfig && SFontOpts && FormOpts1);

    // Every other window is still to be made, yet there to reach.
    for (const char *name : {"CustListForm", "VenListForm", "InvManager", "EditInvoice", "POManager", "CalForm",
                             "MyMsgBx", "Stment", "CustImp", "ProdExp", "lblwiz", "fmMain"}) {
        QVERIFY2(!byName(QString::fromLatin1(name)).made(), name);
    }
    QVERIFY(CustListForm && InvManager && CalForm && fmMain);
    QVERIFY(!CustListForm.made());

    // The hooks the lower windows open the higher ones through.
    QVERIFY(ViewStatementHook && BatchStatementsHook);
    QVERIFY(ShowPartyImport && ShowPartyExport && ShowProductImport && ShowProductExport);
    QVERIFY(SendToDymoHook);
}

void TestProgramStart::theSettingsLoadedAtStartAreInForceBeforeTheirWindows()
{
    // Settings files as an earlier run left them.
    SmtpSettings smtp;
    smtp.server = QStringLiteral("mail.example.com");
    smtp.returnAddress = QStringLiteral("me@example.com");
    smtp.userLogin = QStringLiteral("me");
    smtp.password = QStringLiteral("s3cret");
    QVERIFY(SaveSmtpSettings(UlsFolder(), smtp).ok);
    constexpr std::uint32_t header = 0x003264C8;
    BodyFont = qvn::FontRecord{QStringLiteral("Courier New"), 11, 0, 0};
    QVERIFY(SaveFontsAndColors(DefaultFontColorFolders(), header, 30, false).ok);
    FormsRecords forms{FormSettings, POFormSettings};
    forms.forms.invoiceCaption = QStringLiteral("BILL");
    QVERIFY(SaveFormsSettings(UlsFolder(), forms).ok());
    QFile po(m_start->ulsPath(QStringLiteral("POforms1.qvs")));
    QVERIFY(po.resize(100));

    // The next start, with whatever this run held in memory gone.
    DestroyForms();
    SmtpConfig = SmtpSettings{};
    BodyFont = qvn::FontRecord{};
    HeaderColor = 0;
    FormSettings = {};
    m_script->clearRecorded();
    new TMainForm;
    CreateRemainingForms(nullptr);

    // Loaded before the login, with no settings window made: the senders, frames, renderers and editors have them.
    QVERIFY(!EmailConfig.made() && !SFontOpts.made() && !FormOpts1.made());
    smtp.authenticate = true;
    QCOMPARE(SmtpConfig, smtp);
    QCOMPARE(BodyFont.name, QStringLiteral("Courier New"));
    QCOMPARE(HeaderColor, header);
    QCOMPARE(BorderIntensity, 30);
    QCOMPARE(FormSettings.invoiceCaption, QStringLiteral("BILL"));
    // The short file is told once, at start.
    QCOMPARE(m_script->messageTexts().size(), 1);
    QVERIFY(m_script->messageTexts().at(0).contains(QStringLiteral("holds 100 of its 194 bytes")));

    // Made later, the windows show what is in memory and load nothing over it: a font picked and cancelled, or
    // settings confirmed that the file could not take, stay in force; the file's error is not told again.
    BodyFont.name = QStringLiteral("Liberation Serif");
    SmtpConfig.server = QStringLiteral("typed.example.com");
    QCOMPARE(SFontOpts->FontSamples.at(0)->font().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(EmailConfig->Edit1->text(), QStringLiteral("typed.example.com"));
    QVERIFY(FormOpts1.get());
    QCOMPARE(BodyFont.name, QStringLiteral("Liberation Serif"));
    QCOMPARE(SmtpConfig.server, QStringLiteral("typed.example.com"));
    QCOMPARE(m_script->messageTexts().size(), 1);
}

void TestProgramStart::theSettingsWindowsKeepTheirStateBetweenShowings()
{
    SecurityLevel = QStringLiteral("2");
    // The forms options open on "Headers/Captions" the first time, then on the tab the user left.
    int firstTab = -1;
    int secondTab = -1;
    m_script->onModal<TFormOpts1>([&](TFormOpts1 *d) {
        firstTab = d->PageControl1->currentIndex();
        d->PageControl1->setCurrentIndex(4);
        return int(mrCancel);
    });
    m_script->onModal<TFormOpts1>([&](TFormOpts1 *d) {
        secondTab = d->PageControl1->currentIndex();
        return int(mrCancel);
    });
    MainForm->FormsOptions11->trigger();
    TFormOpts1 *formsWindow = FormOpts1.made();
    MainForm->FormsOptions11->trigger();
    QCOMPARE(firstTab, 2);
    QCOMPARE(secondTab, 4);
    QCOMPARE(FormOpts1.made(), formsWindow);

    // A font picked in the first showing of the fonts and colours and then cancelled is the one the second
    // showing's sample shows.
    QString secondSample;
    m_script->onModal<TSFontOpts>([](TSFontOpts *d) {
        d->PickFont(0);
        return int(mrCancel);
    });
    m_script->onModal<TFontDialog>([](TFontDialog *fd) {
        fd->FontName->setCurrentText(QStringLiteral("Liberation Serif"));
        return int(mrOk);
    });
    m_script->onModal<TSFontOpts>([&](TSFontOpts *d) {
        secondSample = d->FontSamples.at(0)->font().family();
        return int(mrCancel);
    });
    MainForm->FontsColors1->trigger();
    TSFontOpts *fontsWindow = SFontOpts.made();
    MainForm->FontsColors1->trigger();
    QCOMPARE(secondSample, QStringLiteral("Liberation Serif"));
    QCOMPARE(BodyFont.name, QStringLiteral("Liberation Serif"));
    QCOMPARE(SFontOpts.made(), fontsWindow);

    // The SMTP settings: a cancelled edit is gone at the next showing, which shows the settings in force.
    QString secondServer;
    m_script->onModal<TEmailConfig>([](TEmailConfig *d) {
        d->Edit1->setText(QStringLiteral("half.typed"));
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    m_script->onModal<TEmailConfig>([&](TEmailConfig *d) {
        secondServer = d->Edit1->text();
        return int(mrCancel);
    });
    MainForm->EmailSetupLocal1->trigger();
    TEmailConfig *smtpWindow = EmailConfig.made();
    MainForm->EmailSetupLocal1->trigger();
    QCOMPARE(secondServer, SmtpConfig.server);
    QCOMPARE(EmailConfig.made(), smtpWindow);
    QVN_VERIFY_DIALOG_SCRIPT(*m_script);
    SecurityLevel.clear();
}

void TestProgramStart::aWindowIsMadeWhenFirstReachedAndKept_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"CustListForm", "VenListForm", "InvManager", "EditInvoice", "POManager", "CalForm",
                             "MyMsgBx", "Stment", "CustImp", "ProdExp", "lblwiz"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestProgramStart::aWindowIsMadeWhenFirstReachedAndKept()
{
    QFETCH(QString, name);
    const Instance window = byName(name);
    QWidget *made = window.reach();
    QVERIFY(made);
    QCOMPARE(window.made(), made);
    QCOMPARE(made->parent(), MainForm);
    QVERIFY(!made->isVisible());
    // What the window holds stays between showings: it is the same window every time.
    made->setProperty("leftByTheTest", true);
    QCOMPARE(window.reach(), made);
    QVERIFY(window.reach()->property("leftByTheTest").toBool());
}

void TestProgramStart::whatACallerSetBeforeTheFirstReachIsKept()
{
    // A picker sets the manager's mode and number before its first showing; a batch run sets the statement's
    // unpaid-only flag before the statement window is first reached.
    CustPickMode = true;
    CustGotoNo = QStringLiteral("1002A");
    VendPickMode = true;
    VendGotoNo = QStringLiteral("501A");
    StmtUnpaidOnly = true;
    QVERIFY(CustListForm.get() && VenListForm.get() && Stment.get());
    QVERIFY(CustPickMode);
    QCOMPARE(CustGotoNo, QStringLiteral("1002A"));
    QVERIFY(VendPickMode);
    QCOMPARE(VendGotoNo, QStringLiteral("501A"));
    QVERIFY(StmtUnpaidOnly);
    CustPickMode = VendPickMode = StmtUnpaidOnly = false;
    CustGotoNo.clear();
    VendGotoNo.clear();
}

void TestProgramStart::theLabelUtilityMakesTheWizardFirst()
{
    // The utility prints with the wizard's layout, which the wizard restores when it is made.
    QVERIFY(!lblwiz.made());
    QVERIFY(fmMain.get());
    QVERIFY(lblwiz.made());
}

void TestProgramStart::destroyFormsForgetsEveryWindow()
{
    QVERIFY(CalForm.get());
    DestroyForms();
    QVERIFY(!MainForm);
    for (const char *name : {"CustListForm", "InvManager", "CalForm", "fmMain"}) {
        const Instance window = byName(QString::fromLatin1(name));
        QVERIFY2(!window.made() && !window.reach(), name);
    }
    QVERIFY(!CalForm && !EmailConfig && !LoginQV);
    // cleanup's DestroyForms finds nothing left to free.
}

// Every window that keeps a file dialog for its next use, made as the program makes it, the report viewer among them:
// with none of those dialogs shown, nothing watches the start folder (where every write of the database's journal
// would have each watching dialog read the folder again), nor any other.
void TestProgramStart::keptFileDialogsWatchNoFolderUnshown()
{
    const QString start = QDir::currentPath();
    const int held = AllWatches();
    QCOMPARE(FolderWatches(start), 0);
    for (const char *name :
         {"EditInvoice", "EditPO", "ListWindow", "CustImp", "CustExp", "ImpShow", "lblwiz", "LetterWiz"}) {
        QVERIFY2(byName(QString::fromLatin1(name)).reach(), name);
        QVERIFY2(AllWatches() == held, name);
    }
    // Made with its own Save As, apart from the main window.
    const auto viewerGone = qScopeGuard([] {
        delete rtreport;
        rtreport = nullptr;
    });
    QVERIFY(ReportViewer()->findChild<QFileDialog *>());
    QCOMPARE(AllWatches(), held);
    QCOMPARE(FolderWatches(start), 0);
}

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
