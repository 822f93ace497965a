/*
 * Builds and starts the main window. The constructor assembles the menus, the top panel with its
 * large and small buttons, the information panel, the hidden aging chart and the two-panel status
 * bar, then calls FormCreate, which prepares the start folder, settings, background tile, local
 * server, locale and window position. The first showEvent queues FormShow through the message
 * loop; FormShow runs the login once, and runLogin fills the information panel and shows any aging
 * result. The globals MainForm, HideAgingChart and ShowMainStatusText are set once every widget
 * exists and are cleared in the destructor.
 */
#include "app/MainForm.h"

#include "app/AgingChart.h"
#include "app/MainCommands.h"
#include "app/ToolIcons.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormFont.h"
#include "platform/ui/StyleIcons.h"
#include "shell/common/Application.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/session/DataModule.h"
#include "shell/session/LoginFlow.h"
#include "shell/session/LoginQV.h"
#include "shell/settings/FontColors.h"
#include "shell/start/RunProgram.h"
#include "shell/start/StartSteps.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

// The background tile, compiled in as the XPM array it is: read straight from memory, without a resource file
// and an image reader.
#include "app/MTile5.xpm"

// Loaded in FormCreate only while still null, so a later window reuses the tile that is already
// there; FormPaint skips painting while it is null or empty.
QPixmap *TileBitmap = nullptr;
// Set at the end of construction; the destructor clears it only while it still points to that
// window.
TMainForm *MainForm = nullptr;
namespace {

// The main window's client area: paints the tiled background under the panels.
class MainBackground : public QWidget {
public:
    explicit MainBackground(TMainForm *form) : QWidget(form), m_form(form) {}

protected:
    // The painter is this client widget's, but the loop bounds come from the main window's size,
    // which is at least as large; tiles past the edge are clipped.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_form->FormPaint(p);
    }

private:
    TMainForm *m_form;
};

// A fixed 65x70 button with a 32-pixel icon and its caption under it. The caller places it:
// addLarge steps 67 pixels, leaving a 2-pixel gap between buttons.
QToolButton *largeButton(QWidget *parent, const char *name, const QString &caption, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(qvn::ui::StandardIconAtSize(parent->style(), icon, 32));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(65, 70);
    return b;
}

// A fixed 30x30 button that shows only an icon and a tooltip; buildTopPanel places these 32 pixels
// apart.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(kToolIconSize, kToolIconSize));
    b->setAutoRaise(true);
    b->setFixedSize(30, 30);
    return b;
}

// The object name is the member's own name, which is the form MainCommand::triggers uses to list
// the items that run a command.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The pen colour defaults to 0 when only a brush is given, as for the chart bars.
FrameShape *shape(QWidget *parent, const char *name, const QRect &geometry, std::uint32_t brush, std::uint32_t pen = 0)
{
    auto *s = new FrameShape(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(geometry);
    s->setColors(brush, pen);
    return s;
}

// A sunken box frame, used both as a visible frame and, when hidden, as a guide whose geometry
// other shapes copy.
QFrame *bevel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(geometry);
    return f;
}

// Packed with red in the lowest byte, as kRed shows, and passed to FrameShape::setColors.
constexpr std::uint32_t kAqua = 0x00FFFF00u;
constexpr std::uint32_t kLime = 0x0000FF00u;
constexpr std::uint32_t kYellow = 0x0000FFFFu;
constexpr std::uint32_t kRed = 0x000000FFu;
// Used as both brush and pen for Shape6, so the chart background shows no separate border.
constexpr std::uint32_t kChartBack = 0x00E0E0E0u;

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setFont(qvn::ui::defaultDesignFont());

    auto *central = new MainBackground(this);
    central->setObjectName(QStringLiteral("MainClient"));
    setCentralWidget(central);

    // Panel1 is created here on the client area because buildTopPanel only sets it up and fills
    // it.
    buildMenus();
    Panel1 = new QFrame(central);
    buildTopPanel();
    buildInfoPanel(central);
    // Must follow buildTopPanel: the chart's close and help buttons copy the icons of
    // SpeedButton16 and SpeedButton14.
    buildAgingChart(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    // Panel 0 has a fixed width of 150 pixels; panel 1 gets stretch factor 1 and takes the rest of
    // the bar.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(StatusBar1);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    m_statusPanels[0]->setFixedWidth(150);
    m_statusPanels[1]->setMinimumWidth(50);
    StatusBar1->addWidget(m_statusPanels[0]);
    StatusBar1->addWidget(m_statusPanels[1], 1);
    setStatusBar(StatusBar1);
    setStatusPanelText(0, QStringLiteral("Ready..."));

    ArrangeSharedPrinter(this);

    connectCommands();
    MainForm = this;
    // Hides the chart and clears panel 1 only while the chart is shown, so panel 1 text written
    // while the chart is hidden stays.
    HideAgingChart = [this] {
        if (Panel3->isVisible()) {
            Panel3->hide();
            setStatusPanelText(1, QString());
        }
    };
    ShowMainStatusText = [this](const QString &text) { setStatusPanelText(1, text); };
    // Runs last: FormCreate hides Panel3 and restores the window position, so every widget must
    // already exist.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The dialog refers to the printer, which goes before the window's children do.
    DestroySharedPrinter();
    // Cleared so no later call reaches a window that is being destroyed.
    HideAgingChart = nullptr;
    ShowMainStatusText = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

// Four menus with the items in their display order; a separator divides each group.
void TMainForm::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Customers1 = menuItem(File1, "Customers1", QStringLiteral("&Customers..."));
    Products1 = menuItem(File1, "Products1", QStringLiteral("&Products..."));
    Invoice1 = menuItem(File1, "Invoice1", QStringLiteral("&Invoices..."));
    Payments1 = menuItem(File1, "Payments1", QStringLiteral("Pay&ments..."));
    Reports1 = menuItem(File1, "Reports1", QStringLiteral("&Reports..."));
    Vendors1 = menuItem(File1, "Vendors1", QStringLiteral("&Vendors..."));
    PurchaseOrders1 = menuItem(File1, "PurchaseOrders1", QStringLiteral("Purchase &Orders..."));
    Receivers1 = menuItem(File1, "Receivers1", QStringLiteral("Receivers..."));
    File1->addSeparator();
    Exit1 = menuItem(File1, "Exit1", QStringLiteral("E&xit"));

    Settings1 = MainMenu1->addMenu(QStringLiteral("&Settings"));
    Settings1->setObjectName(QStringLiteral("Settings1"));
    FormsOptions11 = menuItem(Settings1, "FormsOptions11", QStringLiteral("&Forms Setup (Local) ..."));
    FontsColors1 = menuItem(Settings1, "FontsColors1", QStringLiteral("Fonts/&Colors (Local) ..."));
    PrinterSetup1 = menuItem(Settings1, "PrinterSetup1", QStringLiteral("Printer &Setup (Local) ..."));
    EmailSetupLocal1 = menuItem(Settings1, "EmailSetupLocal1", QStringLiteral("SMTP &Email Setup (Local) ..."));
    Settings1->addSeparator();
    GlobalOptions1 = menuItem(Settings1, "GlobalOptions1", QStringLiteral("&Global System Options..."));
    UserSetupPasswords1 = menuItem(Settings1, "UserSetupPasswords1", QStringLiteral("&User Setup/Passwords..."));

    Tools1 = MainMenu1->addMenu(QStringLiteral("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    LabelWizard1 = menuItem(Tools1, "LabelWizard1", QStringLiteral("&Label Wizard..."));
    LetterWizard1 = menuItem(Tools1, "LetterWizard1", QStringLiteral("L&etter Wizard..."));
    CalcAging1 = menuItem(Tools1, "CalcAging1", QStringLiteral("&Aging Calculation"));
    ViewCalendar1 = menuItem(Tools1, "ViewCalendar1", QStringLiteral("&View Calendar"));
    WindowsCalculator1 = menuItem(Tools1, "WindowsCalculator1", QStringLiteral("Windows &Calculator"));
    QVTimer1 = menuItem(Tools1, "QVTimer1", QStringLiteral("&QV Timer..."));
    HowManyCurrentUsers1 = menuItem(Tools1, "HowManyCurrentUsers1", QStringLiteral("&Get Current User Count"));
    Tools1->addSeparator();
    RepeatBillingWizard1 = menuItem(Tools1, "RepeatBillingWizard1", QStringLiteral("&Repeat Billing Wizard..."));
    InterestWizard1 = menuItem(Tools1, "InterestWizard1", QStringLiteral("&Interest Wizard..."));
    PriceChangeWizard1 = menuItem(Tools1, "PriceChangeWizard1", QStringLiteral("Price C&hange Wizard..."));
    Tools1->addSeparator();
    DeleteOldPaidInvoices1 = menuItem(Tools1, "DeleteOldPaidInvoices1", QStringLiteral("&Delete Old Paid Invoices..."));
    DeleteOldPurchaseOrders1 = menuItem(Tools1, "DeleteOldPurchaseOrders1",
                                        QStringLiteral("Delete Old Purchase Orders..."));
    DataBaseRepair1 = menuItem(Tools1, "DataBaseRepair1", QStringLiteral("Rebuild Data Files..."));
    Tools1->addSeparator();
    SingleUserConversionUtility1 = menuItem(Tools1, "SingleUserConversionUtility1",
                                            QStringLiteral("Stockwright 5 Conversion Utility..."));
    TallywrightPro4ConversionUtility1 = menuItem(Tools1, "TallywrightPro4ConversionUtility1",
                                                 QStringLiteral("Tallywright Pro 4 Conversion Utility..."));

    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Contents1 = menuItem(Help1, "Contents1", QStringLiteral("&Topics"));
    FrequentAskedQuestions1 = menuItem(Help1, "FrequentAskedQuestions1", QStringLiteral("&Frequently Asked Questions"));
    Help1->addSeparator();
    About1 = menuItem(Help1, "About1", QStringLiteral("&About..."));
    HomeButn = menuItem(Help1, "HomeButn", QStringLiteral("&Our Web Site..."));
}

// Panel4 is 8*67+4 = 540 wide: the eighth large button starts at 2+7*67 = 471 and ends at 536.
void TMainForm::buildTopPanel()
{
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(0, 0, 600, 136);

    Panel4 = new QFrame(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setGeometry(5, 4, 8 * 67 + 4, 76);
    auto addLarge = [&](int i, const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        QToolButton *b = largeButton(Panel4, name, caption, icon);
        b->move(2 + i * 67, 3);
        return b;
    };
    SpeedButton1 = addLarge(0, "SpeedButton1", QStringLiteral("&Customers"), QStyle::SP_DirHomeIcon);
    SpeedButton2 = addLarge(1, "SpeedButton2", QStringLiteral("&Products"), QStyle::SP_DriveHDIcon);
    InvButn = addLarge(2, "InvButn", QStringLiteral("&Invoices"), QStyle::SP_FileIcon);
    PmtBytn = addLarge(3, "PmtBytn", QStringLiteral("Pay&ments"), QStyle::SP_DialogApplyButton);
    ReportBTN = addLarge(4, "ReportBTN", QStringLiteral("&Reports"), QStyle::SP_FileDialogDetailedView);
    button2 = addLarge(5, "button2", QStringLiteral("&Vendors"), QStyle::SP_DirIcon);
    POBtn = addLarge(6, "POBtn", QStringLiteral("P&O's"), QStyle::SP_FileDialogContentsView);
    RecvgWizard = addLarge(7, "RecvgWizard", QStringLiteral("R&eceivers"), QStyle::SP_ArrowDown);

    // Bevel1 stays hidden; BarShape1 copies its rectangle, and FormResize keeps both widths in
    // step with the window.
    Bevel1 = bevel(Panel1, "Bevel1", QRect(5, 88, 588, 40));
    Bevel1->hide();
    BarShape1 = shape(Panel1, "BarShape1", Bevel1->geometry(), HeaderColor, BorderColor);

    // Each entry holds the address of the member to fill, so one loop creates, stores and places
    // every small button.
    struct ToolDef {
        QToolButton **button;
        const char *name;
        const char *hint;
        ToolIcon icon;
    };
    const ToolDef tools[] = {
        {&SpeedButton16, "SpeedButton16", "Close", ToolIcon::Close},
        {&PrinterSetupBtn, "PrinterSetupBtn", "Printer Setup", ToolIcon::Printer},
        {&Lbls, "Lbls", "Label Wizard", ToolIcon::Labels},
        {&LetterWizBtn, "LetterWizBtn", "Form Letter Wizard", ToolIcon::Letter},
        {&AgingBtn, "AgingBtn", "Aging Chart", ToolIcon::AgingChart},
        {&SpeedButton7, "SpeedButton7", "View Calendar", ToolIcon::Calendar},
        {&CalcBtn, "CalcBtn", "Calculator", ToolIcon::Calculator},
        {&RepeatBtn, "RepeatBtn", "Repeat Billing Wizard", ToolIcon::Repeat},
        {&InterestBtn, "InterestBtn", "Interest Wizard", ToolIcon::Interest},
        {&SpeedButton14, "SpeedButton14", "Help", ToolIcon::Help},
        {&ViewPDFs, "ViewPDFs", "View all PDF files", ToolIcon::Pdf},
    };
    // Eleven buttons from x = 10 in steps of 32: the last starts at 330 and ends at 360, at y = 93
    // inside the 88..128 band of Bevel1.
    int x = 10;
    for (const ToolDef &t : tools) {
        *t.button = toolButton(Panel1, t.name, QString::fromLatin1(t.hint), MakeToolIcon(t.icon));
        (*t.button)->move(x, 93);
        x += 32;
    }
}

void TMainForm::buildInfoPanel(QWidget *central)
{
    // Created before ServPanel on the same rectangle, so it lies below the panel in stacking
    // order; paintFrameShapes lowers it again.
    Shape7 = shape(central, "Shape7", QRect(16, 152, 250, 250), HeaderColor, BorderColor);

    ServPanel = new QFrame(central);
    ServPanel->setObjectName(QStringLiteral("ServPanel"));
    ServPanel->setFrameShape(QFrame::NoFrame);
    ServPanel->setGeometry(16, 152, 250, 250);
    auto *layout = new QVBoxLayout(ServPanel);
    layout->setContentsMargins(8, 8, 8, 8);
    // Each group box holds one label and is added to the panel's vertical layout; the new label is
    // handed back through the last argument.
    auto group = [&](const char *name, const QString &caption, const char *labelName, QLabel **label) {
        auto *g = new QGroupBox(caption, ServPanel);
        g->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(g);
        *label = new QLabel(g);
        (*label)->setObjectName(QString::fromLatin1(labelName));
        l->addWidget(*label);
        layout->addWidget(g);
        return g;
    };
    GroupBox1 = group("GroupBox1", QStringLiteral(" Database Server "), "Label1", &Label1);
    GroupBox2 = group("GroupBox2", QStringLiteral(" System Date Format "), "DateFMT", &DateFMT);
    GroupBox3 = group("GroupBox3", QStringLiteral(" Computer Name "), "TXTSystemID", &TXTSystemID);
    GroupBox4 = group("GroupBox4", QStringLiteral(" Login "), "Label10", &Label10);
}

void TMainForm::buildAgingChart(QWidget *central)
{
    // x = 286 is 16 + 250 + 20: the information panel's left edge and width plus the 20-pixel gap
    // that fitInfoPanel keeps.
    Panel3 = new QFrame(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    Panel3->setAutoFillBackground(true);
    Panel3->setGeometry(286, 152, 182, 240);

    Label2 = new QLabel(QStringLiteral("Aging Chart"), Panel3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(10, 10, 159, 18);
    Label2->setAlignment(Qt::AlignCenter);

    Bevel2 = bevel(Panel3, "Bevel2", QRect(10, 34, 159, 166));
    // Two pixels inside Bevel2: (10,34,159,166) becomes (12,36,155,162).
    Shape9 = shape(Panel3, "Shape9", Bevel2->geometry().adjusted(2, 2, -2, -2), HeaderColor, BorderColor);
    // Hidden; its rectangle comes from DesignAgingChartFrame().measure, and only its geometry is
    // used.
    Bevel9 = bevel(Panel3, "Bevel9", DesignAgingChartFrame().measure);
    Bevel9->hide();
    // The design places for the background, the four bars and the zero line.
    Shape6 = shape(Panel3, "Shape6", QRect(35, 39, 129, 157), kChartBack, kChartBack);
    Shape1 = shape(Panel3, "Shape1", QRect(70, 67, 13, 18), kAqua);
    Shape2 = shape(Panel3, "Shape2", QRect(67, 89, 20, 19), kLime);
    Shape3 = shape(Panel3, "Shape3", QRect(69, 116, 16, 18), kYellow);
    Shape4 = shape(Panel3, "Shape4", QRect(72, 139, 18, 18), kRed);
    Shape5 = shape(Panel3, "Shape5", QRect(49, 54, 65, 2), kColorBlack);
    Label3 = new QLabel(QStringLiteral("0"), Panel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(13, 58, 15, 13);

    Bevel11 = bevel(Panel3, "Bevel11", QRect(10, 202, 159, 32));
    Shape10 = shape(Panel3, "Shape10", Bevel11->geometry().adjusted(2, 2, -2, -2), HeaderColor, BorderColor);
    // The tool bar's close and help pictures, drawn once.
    SpeedButton3 = toolButton(Panel3, "SpeedButton3", QStringLiteral("Close Chart"), SpeedButton16->icon());
    AgeChartBtn = toolButton(Panel3, "AgeChartBtn", QStringLiteral("Help"), SpeedButton14->icon());
    SpeedButton4 = toolButton(Panel3, "SpeedButton4", QStringLiteral("Accounts Receivable Report"),
                              MakeToolIcon(ToolIcon::Report));
    SpeedButton3->setGeometry(20, 203, 30, 30);
    AgeChartBtn->setGeometry(75, 203, 30, 30);
    SpeedButton4->setGeometry(130, 203, 30, 30);
    // These buttons run through guarded, not the command table, so they pass no rights or
    // exclusive-use test.
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded(&TMainForm::SpeedButton3Click); });
    connect(AgeChartBtn, &QToolButton::clicked, this, [this] { guarded(&TMainForm::AgeChartBtnClick); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded(&TMainForm::SpeedButton4Click); });
    // The bars and labels lie above the frames they stand in.
    for (QWidget *w : {static_cast<QWidget *>(Shape6), static_cast<QWidget *>(Shape1), static_cast<QWidget *>(Shape2),
                       static_cast<QWidget *>(Shape3), static_cast<QWidget *>(Shape4), static_cast<QWidget *>(Shape5),
                       static_cast<QWidget *>(Label3), static_cast<QWidget *>(SpeedButton3),
                       static_cast<QWidget *>(AgeChartBtn), static_cast<QWidget *>(SpeedButton4)})
        w->raise();
}

// Only panels 0 and 1 exist; any other index returns an empty string.
QString TMainForm::statusPanelText(int panel) const
{
    return (panel == 0 || panel == 1) ? m_statusPanels[panel]->text() : QString();
}

// Any index other than 0 or 1 is ignored.
void TMainForm::setStatusPanelText(int panel, const QString &text)
{
    if (panel == 0 || panel == 1)
        m_statusPanels[panel]->setText(text);
}

void TMainForm::FormCreate()
{
    qvn::ui::SetFormFont(this);

    // The program is started in its company's folder: every settings file is found from there.
    StartFolder = QDir::currentPath().trimmed();
    // Must be set before restoreWindowPosition at the end of this method, which reads from the
    // same file.
    qvn::ui::setWindowPositionFile(UlsPath(QStringLiteral("QVNStock.INI")));

    // The folder is prepared first, then the default settings are copied, and only then is the
    // server setting read.
    PrepareUlsFolder(StartFolder);
    CopyDefaultSettingsFiles(StartFolder);
    LoadLocalServerSetting(UlsPath(QStringLiteral("QVNStock.INI")));

    // Built from the compiled-in picture only once.
    if (!TileBitmap)
        TileBitmap = new QPixmap(MTile5);

    // Without the start lock the program cannot know whether another start is bringing the server up.
    if (StartLocalServerIfWanted(StartFolder) == LocalServerStart::TimedOut)
        std::exit(0);

    // Reset at every creation.
    WebPageConfirmed = false;

    // Number and date separators: the program's own formatting always uses "," "." and "/"; Qt's own
    // number widgets follow the same.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The aging chart stays hidden until it is asked for.
    Panel3->hide();

    // A double-click in the date selection picks the date.
    CalSelectMode = true;

    // The window comes back where the user left it, kept on the work area.
    qvn::ui::restoreWindowPosition(this, QStringLiteral("MainForm"));
}

// Tiles start at the bottom of the top panel, so none is drawn under it. With a 64-pixel tile and
// Panel1 at 0..136, the rows start at 136, 200, 264 and so on. Nothing is drawn when
// ShowBackground is off or there is no tile.
void TMainForm::FormPaint(QPainter &painter)
{
    if (!ShowBackground || !TileBitmap || TileBitmap->isNull())
        return;
    const int tileW = TileBitmap->width();
    const int tileH = TileBitmap->height();
    const int bottomOfPanel = Panel1->y() + Panel1->height();
    for (int y = bottomOfPanel; y < height(); y += tileH)
        for (int x = 0; x < width(); x += tileW)
            painter.drawPixmap(x, y, *TileBitmap);
}

// Panel1 spans the full client width. For an 800-wide client, Bevel1 becomes x = 5 with width 788,
// and BarShape1 takes the same rectangle.
void TMainForm::FormResize()
{
    Panel1->setGeometry(0, 0, centralWidget()->width(), 136);
    Bevel1->setGeometry(Panel1->x() + 5, Bevel1->y(), Panel1->width() - 12, Bevel1->height());
    BarShape1->setGeometry(Bevel1->geometry());
    // The bar is given the current HeaderColor and BorderColor again at every resize.
    BarShape1->setColors(HeaderColor, BorderColor);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Only the first showing queues the login; m_shownOnce stops later showings from doing it again.
void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The login runs from the message loop, once the window is on the screen.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

// The layout is activated first so that its size hint reflects the label text just set. With a
// hint width of 310, the panel becomes 310 wide and Panel3 moves to x = 16 + 310 + 20 = 346. The
// height only grows.
void TMainForm::fitInfoPanel()
{
    constexpr int designWidth = 250;
    ServPanel->layout()->activate();
    const int wanted = std::max(designWidth, ServPanel->layout()->sizeHint().width());
    ServPanel->resize(wanted, std::max(ServPanel->height(), ServPanel->layout()->sizeHint().height()));
    Shape7->setGeometry(ServPanel->geometry());
    Panel3->move(ServPanel->x() + ServPanel->width() + 20, ServPanel->y());
}

// Lines Shape7 up with the panel and lowers it beneath it, and insets Shape9 and Shape10 two
// pixels inside their frames. Shape7 gets only a brush colour.
void TMainForm::paintFrameShapes()
{
    Shape7->setGeometry(ServPanel->geometry());
    Shape7->lower();
    Shape9->setGeometry(Bevel2->geometry().adjusted(2, 2, -2, -2));
    Shape10->setGeometry(Bevel11->geometry().adjusted(2, 2, -2, -2));
    Shape7->setBrushColor(HeaderColor);
    Shape9->setColors(HeaderColor, BorderColor);
    Shape10->setColors(HeaderColor, BorderColor);
}

// m_loginRan is set before the login starts. A call made while the login is still running, for
// example from ProcessMessages, returns false instead of starting a second login; a later call
// returns the stored result.
bool TMainForm::FormShow()
{
    if (m_loginRan)
        return m_loginDone;
    m_loginRan = true;
    paintFrameShapes();
    setWindowTitle(qvn::ui::applicationTitle());
    m_loginDone = runLogin();
    return m_loginDone;
}

namespace {

// The box is hidden and then closed, and pending events are processed afterwards, so the screen
// updates before work continues.
void closeStatusBox()
{
    if (MyMsgBx) {
        MyMsgBx->hide();
        MyMsgBx->close();
    }
    ProcessMessages();
}

} // namespace

// Callbacks for an aging pass: status text goes to panel 1, and the status box is shown and
// painted at once. Each callback does nothing while MyMsgBx is null.
AgingProgress TMainForm::agingProgress()
{
    AgingProgress progress;
    progress.status = [this](const QString &text) { setStatusPanelText(1, text); };
    progress.showStatusBox = [] {
        if (!MyMsgBx)
            return;
        MyMsgBx->setWindowTitle(QString::fromLatin1(kAgingStatusBoxCaption));
        MyMsgBx->Lbl1->setText(QString::fromLatin1(kAgingStatusText));
        qvn::ui::Show(MyMsgBx);
        qvn::ui::PaintNow(MyMsgBx);
    };
    progress.closeStatusBox = closeStatusBox;
    return progress;
}

bool TMainForm::runLogin()
{
    // With no login dialog, the program ends and no login is attempted.
    TLoginQV *dlg = LoginQV;
    if (!dlg) {
        EndProgram();
        return false;
    }

    // The server, address and login fields are prefilled only when the preparation succeeds; on
    // failure its error is shown and the program ends.
    const LoginStart start = PrepareLogin(DataModule1, StartFolder);
    ProcessMessages();
    if (!start.ok) {
        qvn::ui::MessageDlg(start.error, qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        EndProgram();
        return false;
    }
    dlg->Serv->setText(start.prefill.serv);
    dlg->NBIP->setText(start.prefill.nbip);
    dlg->ulogin->setText(start.prefill.login);

    LoginProgress progress;
    progress.connecting = [] {
        if (MyMsgBx) {
            MyMsgBx->setWindowTitle(QString::fromLatin1(kServerConnectionCaption));
            MyMsgBx->Lbl1->setText(QString::fromLatin1(kScanningText));
            // Sized before it is placed, so that it stands in the middle of the screen, and painted before the
            // search blocks the message loop.
            MyMsgBx->adjustSize();
            qvn::ui::centerOnScreen(MyMsgBx);
            qvn::ui::Show(MyMsgBx);
            qvn::ui::PaintNow(MyMsgBx);
        }
    };
    progress.connectDone = closeStatusBox;
    progress.aging = agingProgress();

    // A server with no room now is told as busy, and the dialog comes back with what was typed for another try.
    LoginResult result;
    // Each round shows the dialog modally. Cancelling ends the program; otherwise the typed values
    // go to RunLoginFlow.
    do {
        const int answer = qvn::ui::ShowModal(dlg);
        // The input is copied before the password field is cleared, so the flow still receives the
        // password.
        const LoginInput input{dlg->Serv->text(), dlg->NBIP->text(), dlg->ulogin->text(), dlg->upw->text()};
        // The typed password is needed for this login only; it does not stay in the dialog for the session.
        dlg->upw->clear();
        if (answer != qvn::ui::mrOk) {
            EndProgram();
            return false;
        }
        result = RunLoginFlow(DataModule1, StartFolder, input, progress);
        // The server name is shown even when the login fails, if the flow found one.
        if (!result.serverName.isEmpty())
            Label1->setText(result.serverName);
        if (!result.loggedIn())
            qvn::ui::MessageDlg(result.message.text, result.message.caption, result.message.type);
    } while (result.mayTryAgain());
    // Reached when no further try is allowed; without a login the program ends.
    if (!result.loggedIn()) {
        EndProgram();
        return false;
    }
    GroupBox4->setTitle(result.loginBoxCaption);
    Label10->setText(result.securityLabel);
    TXTSystemID->setText(result.computerName);
    dlg->NBIP->setText(result.address);
    // The date format label keeps its text when the flow returns an empty format.
    if (!result.dateFormatText.isEmpty())
        DateFMT->setText(result.dateFormatText);
    // Must come after the labels are filled, because the panel's width depends on their text.
    fitInfoPanel();
    FillTermsList(result.terms);
    update();
    ProcessMessages();
    // The chart is shown only when the login flow carried out an aging pass.
    if (result.aging)
        showAgingResult(*result.aging);
    return true;
}
