// The forms of the program's start: the few the start needs are made before the login, every other window only
// when first reached, then kept as the main window's child; what a caller set before that first reach survives
// the window's making, the hooks the lower windows open the higher ones through are set, and DestroyForms
// forgets every window.

#include "support/CompanyFolder.h"
#include "support/WindowChecks.h"

#include "app/MainForm.h"
#include "app/ProgramStart.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InvManager.h"
#include "labels/windows/fmMain.h"
#include "labels/windows/lblwiz.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/windows/POManager.h"
#include "shell/common/LabelQueue.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/session/LoginQV.h"
#include "shell/settings/EmailConfig.h"
#include "shell/settings/FormOpts1.h"
#include "shell/settings/SFontOpts.h"
#include "statements/Statement.h"
#include "statements/windows/Stment.h"
#include "transfer/windows/ExportForm.h"
#include "transfer/windows/PartyImport.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace qvn::test;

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
    return instance(fmMain);
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theStartMakesOnlyWhatItNeeds();
    void aWindowIsMadeWhenFirstReachedAndKept_data();
    void aWindowIsMadeWhenFirstReachedAndKept();
    void whatACallerSetBeforeTheFirstReachIsKept();
    void theLabelUtilityMakesTheWizardFirst();
    void destroyFormsForgetsEveryWindow();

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
    // Made before the login: their creation loads what every window and sender reads from the start on.
    QVERIFY(EmailConfig && SFontOpts && LoginQV && FormOpts1 && LabelList);
    for (QObject *made : std::initializer_list<QObject *>{EmailConfig, SFontOpts, LoginQV, FormOpts1, LabelList})
        QCOMPARE(made->parent(), MainForm);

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

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
