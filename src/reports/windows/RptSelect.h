#pragma once
// The report wizard "Report Wizard": the nineteen reports, the date range with its presets and calendars, the
// filter and "List Stock Items Only". View checks the dates, names the report in SelectedReport, shows the status
// box and runs the report's generator on the company's database; the generator's empty-report message or the report
// viewer follows. Made when first wanted and kept until the program ends.
//
// What must not be missed: closing the wizard leaves the short date format of the company's date order, as the
// calendar does, so a day-first company never finds its dates read month first afterwards.

#include "platform/ui/Form.h"
#include "reports/ReportData.h"

#include <QDate>

#include <functional>

class FrameShape;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// Kept by the wizard's showing for the generators.
extern QString ReportCompanyName; // the company name, at most 40 characters
extern QString ReportDateOrder;   // "D" or "M"

// Where the wizard and the aging chart's report find a report's generator; the generators' own list unless a test
// puts another in.
extern std::function<ReportGenerator(const QString &name)> FindReportGeneratorHook;

class TRptSelect : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TRptSelect(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void FormClose();
    void ListBox1Click();
    void ComboBox1Change();
    void Cal1ButClick();
    void Cal2ButClick();
    void Button1Click(); // View
    void Button2Click(); // Clear
    void HideDateRange();
    void ShowDateRange();

    // What the generators read from the controls.
    ReportRequest request() const;
    // The day the presets and the refused boxes take; today unless a test sets it.
    QDate today() const;
    void setToday(const QDate &day) { m_today = day; }

    QListWidget *ListBox1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *RType = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *IDate = nullptr;
    QToolButton *Cal1But = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EndDt = nullptr;
    QToolButton *Cal2But = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *EBrptfilter = nullptr;
    QPushButton *Button2 = nullptr;
    QToolButton *SpeedButton14 = nullptr;
    QLabel *Label6 = nullptr;
    QCheckBox *CBStockOnly = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *CancelBut = nullptr;
    QPushButton *HelpBut = nullptr;
    FrameShape *RptShape1 = nullptr;
    FrameShape *RptShape2 = nullptr;
    FrameShape *RptShape3 = nullptr;
    FrameShape *RptShape4 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void calendar(QLineEdit *box, const QString &caption, QWidget *focusOnOk);
    QDate m_today;
};

extern TRptSelect *RptSelect;
// The shared wizard, made on first use.
TRptSelect *ReportWizard();

// Runs the generator of the report on the company's database with the wizard's choice and shows what it gives: the
// empty-report message or the viewer with the report. A report without a generator says it is not available. With
// statusBox the status box says "Creating Report..." while the generator runs.
void RunReport(const QString &name, bool statusBox = true);
