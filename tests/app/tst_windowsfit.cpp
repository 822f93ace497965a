// The windows whose contents were cut, opened offscreen on a 1280x1024 screen at the shipped fonts: each named
// caption, column and label holds its text (font metrics), and each window's frame lies on the screen.

#include "support/ManagerFixture.h"

#include "invoicing/windows/EditInvoice.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "platform/ui/FontSubstitutes.h"
#include "platform/ui/OnScreen.h"
#include "purchasing/windows/POManager.h"
#include "purchasing/windows/RecvWiz.h"
#include "shell/common/FrameShape.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FontDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// Room a cell or caption needs around its text: the style's margins, as the grids draw them.
constexpr int kTextRoom = 8;

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The columns of the grid whose caption or sample text does not fit, as "caption" entries.
QStringList columnsCut(const QTableView *grid, const QHash<int, QString> &samples)
{
    QStringList cut;
    const QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics captions(header->font());
    const QFontMetrics cells(grid->font());
    for (int c = 0; c < header->count(); ++c) {
        const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
        if (captions.horizontalAdvance(caption) + kTextRoom > grid->columnWidth(c))
            cut << caption;
        if (samples.contains(c) && cells.horizontalAdvance(samples.value(c)) + kTextRoom > grid->columnWidth(c))
            cut << caption + QStringLiteral(" (") + samples.value(c) + QLatin1Char(')');
        // A caption starts at its column's left, so one that begins inside the window is read there.
        const int left = header->sectionViewportPosition(c);
        if (left >= 0 && left < header->width() && !(header->defaultAlignment() & Qt::AlignLeft))
            cut << caption + QStringLiteral(" (not at the left)");
    }
    return cut;
}

} // namespace

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void managersShowTheirCaptionsAndValues();
    void filterMarkLeavesTheCaptionClear();
    void newInvoiceLiesOnTheScreen();
    void fontDialogStyleLabelHasItsMnemonic();
    void receivingWizardKeepsItsHeadingFont();

private:
    std::unique_ptr<ManagerTestCompany> m_company;
    SharedWindows m_windows;
};

void TestWindowsFit::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    // The fonts a workstation starts with.
    for (const QString &file : QDir(QStringLiteral(QVN_DEFAULTS_DIR)).entryList({QStringLiteral("*.fnt")}))
        QFile::copy(QStringLiteral(QVN_DEFAULTS_DIR "/") + file, StartFolder + QStringLiteral("/uls/") + file);
    LoadFontsAndColors();
}

void TestWindowsFit::cleanup()
{
    m_windows.clear();
    m_company.reset();
    verifyNoTopLevelWindowsLeft();
}

void TestWindowsFit::managersShowTheirCaptionsAndValues()
{
    m_windows.make(POManager);
    m_windows.make(ProdList);
    m_windows.make(CustListForm);
    DialogScript script;
    QStringList cut;
    QStringList offScreen;
    const auto look = [&](TManagerForm *form, const QHash<int, QString> &samples) {
        cut << columnsCut(form->Grid, samples);
        if (!screenArea().contains(form->frameGeometry()))
            offScreen << form->windowTitle();
    };
    InManager<TPOManager>(script, POManager, [&](TPOManager *f) { look(f, {{0, "2026/12/31"}, {1, "A123456789"}}); });
    InManager<TProdList>(script, ProdList, [&](TProdList *f) { look(f, {}); });
    InManager<TCustListForm>(script, CustListForm, [&](TCustListForm *f) { look(f, {{1, "123456AB"}}); });
    QCOMPARE(cut, QStringList());
    QCOMPARE(offScreen, QStringList());
}

void TestWindowsFit::filterMarkLeavesTheCaptionClear()
{
    m_windows.make(POManager);
    DialogScript script;
    InManager<TPOManager>(script, POManager, [&](TPOManager *f) {
        const QToolButton *button = f->SBVFilter;
        const int captionLeft = (button->width() - button->fontMetrics().horizontalAdvance(button->text())) / 2;
        QVERIFY2(f->Shape1->geometry().right() < captionLeft,
                 qPrintable(QStringLiteral("mark ends at %1, caption starts at %2")
                                .arg(f->Shape1->geometry().right())
                                .arg(captionLeft)));
    });
}

void TestWindowsFit::newInvoiceLiesOnTheScreen()
{
    m_windows.make(EditInvoice);
    EditInvoice->show();
    QVERIFY(QTest::qWaitForWindowExposed(EditInvoice));
    QVERIFY(screenArea().contains(EditInvoice->frameGeometry()));
    // Nothing on its right-hand side is cut by the window's edge.
    QStringList cut;
    for (const QWidget *w : EditInvoice->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName().isEmpty())
            continue;
        const QRect inWindow(w->mapTo(EditInvoice, QPoint(0, 0)), w->size());
        if (inWindow.right() > EditInvoice->width())
            cut << w->objectName();
    }
    EditInvoice->hide();
    QCOMPARE(cut, QStringList());
}

void TestWindowsFit::fontDialogStyleLabelHasItsMnemonic()
{
    TFontDialog dialog;
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("StyleLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Font st&yle:"));
    // With a buddy the "&" marks the shortcut instead of standing in the caption.
    QCOMPARE(label->buddy(), dialog.BoldCB);
}

void TestWindowsFit::receivingWizardKeepsItsHeadingFont()
{
    m_windows.make(RecvWiz);
    QVERIFY(!RecvWiz->StringGrid1->horizontalHeader()->highlightSections());
}

int main(int argc, char **argv)
{
    // A 1280x1024 screen at 96 dpi, as the windows were tried on.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"screens":[{"name":"S","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,)"
                     R"("logicalBaseDpi":96,"dpr":1}]})") < 0)
        return 1;
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    qvn::ui::InstallFontSubstitutes();
    qvn::ui::KeepWindowsOnScreen(&app);
    if (QGuiApplication::primaryScreen()->geometry() != QRect(0, 0, 1280, 1024))
        return 1;
    TestWindowsFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsfit.moc"
