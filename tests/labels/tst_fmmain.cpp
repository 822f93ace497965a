// The label-printer utility over a fake printer back-end: the printer list, a customer's and a vendor's address,
// the bar code's place, the tray reaching the job (or not, where the driver has none), a POSTNET code left out of a
// label too narrow for it and why told, and the managers' refusal when the system had no printer.

#include "support/ManagerFixture.h"

#include "labels/LabelLayout.h"
#include "labels/windows/fmMain.h"
#include "platform/db/Table.h"
#include "platform/print/RecordingCanvas.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::ui::DialogScript;

namespace {

// Stands in for the printer back-end: `printers()` returns `names`, and a tray counts as present
// only for printers listed in `withTrays`. Each `print()` records its printer and tray in `jobs`,
// clears `canvas` and replays the form's drawing onto it, so `canvas` holds the last job only.
// Every job reports success.
struct FakePrinters : LabelPrinterBackend {
    QStringList names;
    QStringList withTrays;
    // The tray is kept as an int so a job can be compared with qMakePair(name,
    // int(LabelTray::...)).
    QList<QPair<QString, int>> jobs; // printer, tray
    qvn::print::RecordingCanvas canvas;
    QStringList printers() override { return names; }
    bool hasTray(const QString &printer, LabelTray) override { return withTrays.contains(printer); }
    bool print(const QString &printer, LabelTray tray,
               const std::function<void(qvn::print::Canvas &)> &draw) override
    {
        jobs << qMakePair(printer, int(tray));
        canvas.clear();
        draw(canvas);
        return true;
    }
};

// Appends one row with fixed name and address fields to the given table, which for both Customer
// and Vendors uses the Cust* field names. The billing lines carry the ZIP+4 that a POSTNET code is
// built from, while the shipping lines hold no ZIP at all.
void addParty(qvn::db::Database &db, const char *table, const QString &no)
{
    qvn::db::Table t(&db, QString::fromLatin1(table));
    t.open();
    t.append();
    t.fieldByName("CustNo").setAsString(no);
    t.fieldByName("CustName").setAsString("Acme Supply");
    t.fieldByName("CustAdd1").setAsString("1 Main Street");
    t.fieldByName("CustAdd2").setAsString("Springfield IL 62701-1234");
    t.fieldByName("CustShp1").setAsString("Dock 4");
    t.fieldByName("CustShp2").setAsString("London");
    t.post();
}

} // namespace

class TestFmMain : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void customerAddressAndTrays();
    void vendorPrintsBilling();
    void postnetLeftOutTold();
    void refusedWithoutPrinter();

private:
    std::unique_ptr<ManagerTestCompany> m_company;
    // Not owned here: ownership of the back-end passes to SetLabelPrinters in init(), and this
    // pointer is used only until cleanup() installs nullptr.
    FakePrinters *m_fake = nullptr;
};

void TestFmMain::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    auto fake = std::make_unique<FakePrinters>();
    fake->names = {"LabelWriter", "Office"};
    fake->withTrays = {"LabelWriter"};
    m_fake = fake.get();
    SetLabelPrinters(std::move(fake));
    // The form is built after the back-end is installed; refusedWithoutPrinter empties the printer
    // list and then rebuilds the form to get DymoUnavailable set.
    fmMain = new TfmMain;
}

void TestFmMain::cleanup()
{
    delete fmMain;
    fmMain = nullptr;
    SetLabelPrinters(nullptr);
    // The global layout goes back to its defaults so the narrow label set by postnetLeftOutTold
    // reaches no later test.
    LabelLayout = {};
    m_company.reset();
}

void TestFmMain::customerAddressAndTrays()
{
    QVERIFY(!DymoUnavailable);
    addParty(m_company->db(), "Customer", "C1");
    qvn::db::Table t(&m_company->db(), "Customer");
    t.open();
    t.first();
    DialogScript script;
    // The inner lambda returns void, which QCOMPARE and QVERIFY need for their early return on
    // failure; the outer lambda gives the modal result.
    script.onModal<TfmMain>([&](TfmMain *f) {
        [&] {
            QCOMPARE(f->ComboBox1->count(), 2);
            QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("LabelWriter"));
            QVERIFY(f->RBShip->isChecked());
            // Shipping is chosen by default: the name, the two shipping lines and two blank lines,
            // five in all.
            QCOMPARE(f->labelLines(), (QStringList{"Acme Supply", "Dock 4", "London", "", ""}));
            f->RBBill->click();
            QCOMPARE(f->labelLines().mid(0, 3),
                     (QStringList{"Acme Supply", "1 Main Street", "Springfield IL 62701-1234"}));
            f->rbBelow->click();
            f->Button3->click();
            // LabelWriter is listed in withTrays, so the tray of this job reaches the back-end as
            // Left.
            QCOMPARE(m_fake->jobs.last(), qMakePair(QStringLiteral("LabelWriter"), int(LabelTray::Left)));
            const QList<CanvasOp> bars = m_fake->canvas.ops(CanvasOp::FillRect);
            QVERIFY(!bars.isEmpty());
            // The first bar starts below the last billing line, so the POSTNET code of 62701-1234
            // was drawn under the address as rbBelow asked.
            QVERIFY(bars[0].rect.top() > m_fake->canvas.findText("Springfield IL 62701-1234")->to.y());
            f->ComboBox1->setCurrentIndex(1);
            f->Button4->click(); // no right slot on that driver: an ordinary job
            // Office is not in withTrays, so the job's tray falls back to Any.
            QCOMPARE(m_fake->jobs.last(), qMakePair(QStringLiteral("Office"), int(LabelTray::Any)));
        }();
        return int(qvn::ui::mrCancel);
    });
    OpenDymoUtility(t, "C");
    // Only the two print clicks made jobs; opening and cancelling the form printed nothing.
    QCOMPARE(m_fake->jobs.size(), 2);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestFmMain::vendorPrintsBilling()
{
    addParty(m_company->db(), "Vendors", "V1");
    qvn::db::Table t(&m_company->db(), "Vendors");
    t.open();
    t.first();
    DialogScript script;
    script.onModal<TfmMain>([&](TfmMain *f) {
        [&] {
            // A vendor gets billing lines only, with the shipping choice disabled.
            QVERIFY(!f->RBShip->isEnabled());
            QVERIFY(f->RBBill->isChecked());
            QCOMPARE(f->labelLines().at(1), QStringLiteral("1 Main Street"));
            f->buPrint->click();
            QVERIFY(m_fake->canvas.ops(CanvasOp::FillRect).isEmpty()); // no bar code chosen
        }();
        return int(qvn::ui::mrCancel);
    });
    OpenDymoUtility(t, "V");
    QCOMPARE(m_fake->jobs.size(), 1);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

// A layout whose label is too narrow for the POSTNET code and its clear space: the label prints without it, and a
// message says why once it is out.
void TestFmMain::postnetLeftOutTold()
{
    addParty(m_company->db(), "Customer", "C1");
    // The sizes are text, as the layout record stores them; at 300 units an inch the width of 500
    // comes to 500 / 300 = 1.67 in., the width the message below gives.
    LabelLayout.leftMargin = LabelLayout.topMargin = QStringLiteral("37");
    LabelLayout.columns = LabelLayout.rows = QStringLiteral("1");
    LabelLayout.width = QStringLiteral("500");
    LabelLayout.height = QStringLiteral("337");
    qvn::db::Table t(&m_company->db(), "Customer");
    t.open();
    t.first();
    DialogScript script;
    // Answers the message box the print raises, so the run goes on and its text is kept for
    // messageTexts().
    script.autoOk();
    script.onModal<TfmMain>([&](TfmMain *f) {
        [&] {
            f->RBBill->click();
            f->rbAbove->click();
            f->buPrint->click();
            QVERIFY(m_fake->canvas.ops(CanvasOp::FillRect).isEmpty());
            QVERIFY(m_fake->canvas.findText("Springfield IL 62701-1234"));
        }();
        return int(qvn::ui::mrCancel);
    });
    OpenDymoUtility(t, "C");
    // The ZIP is the digits of 62701-1234 with the hyphen dropped.
    QCOMPARE(
        script.messageTexts(),
        QStringList{"The POSTNET bar code of ZIP 627011234 was left out: it needs 2.82 in. (its bars and the clear "
                    "space on either side), and the label is 1.67 in. wide."});
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestFmMain::refusedWithoutPrinter()
{
    delete fmMain;
    m_fake->names.clear();
    // The form is rebuilt after the list is emptied, so it sees no printer.
    fmMain = new TfmMain;
    QVERIFY(DymoUnavailable);
    addParty(m_company->db(), "Customer", "C1");
    qvn::db::Table t(&m_company->db(), "Customer");
    t.open();
    t.first();
    DialogScript script;
    script.autoOk();
    OpenDymoUtility(t, "C");
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kDymoNotFound)});
    // The utility refused before any form was shown.
    QVERIFY(script.forms().isEmpty());
}

QTEST_MAIN(TestFmMain)
#include "tst_fmmain.moc"
