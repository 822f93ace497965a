#pragma once
// The main window: menus, the command buttons, the status bar, the information panel with the server, date
// format, computer name and login, and the aging chart panel. Its creation prepares the start folder (uls folder,
// default settings, local server, window position); its first showing logs the user in.

#include "shell/common/Application.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;
class QPixmap;
class QStatusBar;
class QToolButton;
class FrameShape;
struct AgingPassResult;
struct AgingProgress;
struct OldRecordsKind;

// The tiled background picture, loaded by the main window's creation.
extern QPixmap *TileBitmap;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Handlers.
    void FormCreate();
    // The login; runs once, at the first showing. Returns whether a user is logged in afterwards.
    bool FormShow();
    void FormPaint(QPainter &painter);
    void FormResize();

    // Runs a command of the main window's command table (MainCommands.h) as its menu item or button does:
    // through its rights and exclusive-use tests; an error it does not handle is shown in the standard error
    // box and the program goes on.
    void runCommand(const QString &handler);

    // The commands that do their work here (MainCommands.h lists them all).
    void Customers1Click();
    void Products1Click();
    void Invoice1Click();
    void Button2Click(); // Vendors
    void POBtnClick();   // Purchase Orders
    void RecvgWizardClick();
    void LabelWizard1Click();
    void LetterWizBtnClick();
    void PmtBytnClick();
    void ReportBTNClick();
    void SpeedButton16Click();
    void FormsOptions11Click();
    void FontsColors1Click();
    void PrinterSetup1Click();
    void EmailSetupLocal1Click();
    void GlobalOptions1Click();
    void UserSetupPasswords1Click();
    void SpeedButton7Click();
    void CalcBtnClick();
    void QVTimer1Click();
    void HowManyCurrentUsers1Click();
    void CalcAging1Click();
    void RepeatBillingWizard1Click();
    void InterestWizard1Click();
    void PriceChangeWizard1Click();
    void DeleteOldPaidInvoices1Click();
    void DeleteOldPurchaseOrders1Click();
    void DataBaseRepair1Click();
    void SingleUserConversionUtility1Click();
    void TallywrightPro4ConversionUtility1Click();
    void Contents1Click();
    void FrequentAskedQuestions1Click();
    void About1Click();
    void HomeButnClick();
    void ViewPDFsClick();

    // The aging chart's buttons: Close Chart, Help and the Accounts Receivable Report.
    void SpeedButton3Click();
    void AgeChartBtnClick();
    void SpeedButton4Click();

    // What an aging pass shows while it runs (status panel 1, the status box), and what it found afterwards:
    // its message, status panel 1, the date format box and the chart.
    AgingProgress agingProgress();
    void showAgingResult(const AgingPassResult &result);

    // The shut-down. FormCloseQuery: the exit questions, the stopwatch reset and the logout stamp; false keeps
    // the window open. FormClose: the database closed, the window position and the forms settings backups
    // written; a lost server is reported as such.
    bool FormCloseQuery();
    void FormClose();

    // Whether the login ran and a user is logged in.
    bool loginDone() const { return m_loginDone; }
    bool loginRan() const { return m_loginRan; }

    // Status bar panels: 0 ("Ready..." at start) and 1 (written by the aging pass).
    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString &text);

    // --- menus (object names are the item names) ---
    QMenuBar *MainMenu1 = nullptr;
    QMenu *File1 = nullptr;
    QMenu *Settings1 = nullptr;
    QMenu *Tools1 = nullptr;
    QMenu *Help1 = nullptr;
    // File
    QAction *Customers1 = nullptr;
    QAction *Products1 = nullptr;
    QAction *Invoice1 = nullptr;
    QAction *Payments1 = nullptr;
    QAction *Reports1 = nullptr;
    QAction *Vendors1 = nullptr;
    QAction *PurchaseOrders1 = nullptr;
    QAction *Receivers1 = nullptr;
    QAction *Exit1 = nullptr;
    // Settings
    QAction *FormsOptions11 = nullptr;
    QAction *FontsColors1 = nullptr;
    QAction *PrinterSetup1 = nullptr;
    QAction *EmailSetupLocal1 = nullptr;
    QAction *GlobalOptions1 = nullptr;
    QAction *UserSetupPasswords1 = nullptr;
    // Tools
    QAction *LabelWizard1 = nullptr;
    QAction *LetterWizard1 = nullptr;
    QAction *CalcAging1 = nullptr;
    QAction *ViewCalendar1 = nullptr;
    QAction *WindowsCalculator1 = nullptr;
    QAction *QVTimer1 = nullptr;
    QAction *HowManyCurrentUsers1 = nullptr;
    QAction *RepeatBillingWizard1 = nullptr;
    QAction *InterestWizard1 = nullptr;
    QAction *PriceChangeWizard1 = nullptr;
    QAction *DeleteOldPaidInvoices1 = nullptr;
    QAction *DeleteOldPurchaseOrders1 = nullptr;
    QAction *DataBaseRepair1 = nullptr;
    QAction *SingleUserConversionUtility1 = nullptr;
    QAction *TallywrightPro4ConversionUtility1 = nullptr;
    // Help
    QAction *Contents1 = nullptr;
    QAction *FrequentAskedQuestions1 = nullptr;
    QAction *About1 = nullptr;
    QAction *HomeButn = nullptr;

    // --- top panel ---
    QFrame *Panel1 = nullptr;
    QFrame *Panel4 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // "&Customers"
    QToolButton *SpeedButton2 = nullptr; // "&Products"
    QToolButton *InvButn = nullptr;      // "&Invoices"
    QToolButton *PmtBytn = nullptr;      // "Pay&ments"
    QToolButton *ReportBTN = nullptr;    // "&Reports"
    QToolButton *button2 = nullptr;      // "&Vendors"
    QToolButton *POBtn = nullptr;        // "P&O's"
    QToolButton *RecvgWizard = nullptr;  // "R&eceivers"
    QFrame *Bevel1 = nullptr;            // hidden; measures the tool row
    FrameShape *BarShape1 = nullptr;     // the coloured bar under the tool row
    // The small tool buttons, with their hints.
    QToolButton *SpeedButton16 = nullptr;   // "Close"
    QToolButton *PrinterSetupBtn = nullptr; // "Printer Setup"
    QToolButton *Lbls = nullptr;            // "Label Wizard"
    QToolButton *LetterWizBtn = nullptr;    // "Form Letter Wizard"
    QToolButton *AgingBtn = nullptr;        // "Aging Chart"
    QToolButton *SpeedButton7 = nullptr;    // "View Calendar"
    QToolButton *CalcBtn = nullptr;         // "Calculator"
    QToolButton *RepeatBtn = nullptr;       // "Repeat Billing Wizard"
    QToolButton *InterestBtn = nullptr;     // "Interest Wizard"
    QToolButton *SpeedButton14 = nullptr;   // "Help"
    QToolButton *ViewPDFs = nullptr;        // "View all PDF files"

    // --- status bar ---
    QStatusBar *StatusBar1 = nullptr;

    // --- information panel ---
    FrameShape *Shape7 = nullptr; // laid under ServPanel at login
    QFrame *ServPanel = nullptr;
    QGroupBox *GroupBox1 = nullptr; // " Database Server "
    QLabel *Label1 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // " System Date Format "
    QLabel *DateFMT = nullptr;
    QGroupBox *GroupBox3 = nullptr; // " Computer Name "
    QLabel *TXTSystemID = nullptr;
    QGroupBox *GroupBox4 = nullptr; // " Login "
    QLabel *Label10 = nullptr;

    // --- aging chart ---
    QFrame *Panel3 = nullptr;
    FrameShape *Shape9 = nullptr; // coloured frame inside Bevel2
    QFrame *Bevel2 = nullptr;     // the visible chart frame
    QFrame *Bevel9 = nullptr;     // hidden frame the bars are measured against
    FrameShape *Shape6 = nullptr; // chart background
    FrameShape *Shape1 = nullptr; // bars: aqua, lime, yellow, red
    FrameShape *Shape2 = nullptr;
    FrameShape *Shape3 = nullptr;
    FrameShape *Shape4 = nullptr;
    FrameShape *Shape5 = nullptr;        // the zero line
    QLabel *Label3 = nullptr;            // "0"
    QLabel *Label2 = nullptr;            // "Aging Chart"
    FrameShape *Shape10 = nullptr;       // coloured frame inside Bevel11
    QFrame *Bevel11 = nullptr;           // frame of the chart's buttons
    QToolButton *SpeedButton3 = nullptr; // "Close Chart"
    QToolButton *AgeChartBtn = nullptr;  // "Help"
    QToolButton *SpeedButton4 = nullptr; // "Accounts Receivable Report"

    // --- dialogs ---
    QFileDialog *OpenDialog1 = nullptr; // made at the first View PDFs (openDialog1)
    // The printer set-up dialog "PrinSet1" of the shared printer, which every printing command prints on, is a child
    // of the main window made when first asked for (PrinterSetupDialog in SharedPrinter.h).

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildTopPanel();
    void buildInfoPanel(QWidget *central);
    void buildAgingChart(QWidget *central);
    void paintFrameShapes();
    // Widens the information panel to what its boxes show (a long server name and address), the aging chart
    // moving along beside it; never narrower than designed.
    void fitInfoPanel();
    QFileDialog *openDialog1();
    void connectCommands();
    void startConversion(const QString &caption, const QString &question, bool (*run)());
    void deleteOldRecords(const OldRecordsKind &kind);
    void drawAgingChart(const AgingPassResult &result);
    // Runs a handler outside the command table; an error it does not handle goes to the standard error box.
    void guarded(void (TMainForm::*handler)());
    bool runLogin();

    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    bool m_shownOnce = false;
    bool m_loginRan = false;
    bool m_loginDone = false;
    bool m_serverLost = false; // the logout stamp could not be written
};

extern TMainForm *MainForm;
