#pragma once
// The report viewer: one report as a grid, sorted on a key column with sub-totals, month and grand totals, numbers
// drawn on their decimal point, and the commands that print it (the status bar naming where), write it as PDF or
// text, chart its ten largest groups and choose its font ("RptFont.qvs"). The grid shows the sheet (ReportSheet.h)
// through a model that reads its cells where the sheet holds them: no object is made per cell, so a report of a few
// hundred thousand rows opens as fast as its pass runs, and the pass runs once per View and once per sort.

#include "platform/ui/Form.h"
#include "reports/ReportData.h"
#include "reports/ReportSheet.h"
#include "shell/settings/SettingsRecords.h"

class FrameShape;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QStatusBar;
class QTableView;
class ReportSheetModel;
class QToolButton;
class TFontDialog;

// The printout's page-break request: set after a printed sub-total row while "Page-break on Sub-totals" is ticked.
extern bool PageBreakOnSubtotals;

class Trtreport : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit Trtreport(QWidget *parent = nullptr);
    ~Trtreport() override;

    // Takes the generator's report (before the viewer is shown), its rows as they are; the pass runs when the viewer
    // is shown. The viewer holds the report until it closes.
    void setReport(ReportData data, const QString &report);
    const ReportSheet &sheet() const { return Sheet; }

    // Handlers.
    void FormShow();
    void FormClose();
    void RptGridDblClick();
    void stotalsClick();
    void SortColChange();
    void pagebreakCBClick();
    void SpeedButton1Click(); // font
    void SpeedButton2Click(); // the sort and sub-total pass on the current column
    void SBChart10Click();
    void PSetButnClick();
    void InvPrintClick();
    void SendReportToPdf();
    void SaveButnClick();

    // The font file's folder; the workstation's "uls" folder unless a test sets another.
    QString fontFolder() const;
    void setFontFolder(const QString &folder) { m_fontFolder = folder; }
    qvn::FontRecord reportFont() const { return m_font; }
    // The grid's column widths in screen pixels.
    QList<int> gridWidths() const;

    QWidget *Panel1 = nullptr;
    FrameShape *RPTShape1 = nullptr;
    QLabel *Head1 = nullptr;
    QLabel *Head2 = nullptr;
    QLabel *Head3 = nullptr;
    QToolButton *InvPrint = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SaveButn = nullptr;
    QToolButton *ReportFormPDF = nullptr;
    QToolButton *PSetButn = nullptr;
    QToolButton *ExitButn = nullptr;
    QToolButton *HelpButn = nullptr;
    QToolButton *SBChart10 = nullptr;
    QCheckBox *stotals = nullptr;
    QCheckBox *pagebreakCB = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *SortCol = nullptr;
    QTableView *RptGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr; // where the report was printed to, empty again at each showing
    QMenu *RPTPopup1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    TFontDialog *FontDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void runPass(int column);
    void setCurrentCell(int row, int column);
    void sizeColumns(const QString &pad);
    void applyFont();
    int currentColumn() const;

    ReportSheet Sheet;
    ReportSheetModel *m_model = nullptr;
    qvn::FontRecord m_font;
    QString m_fontFolder;
};

extern Trtreport *rtreport;
// The shared viewer, made on first use.
Trtreport *ReportViewer();
// Shows the report in the viewer, modally.
void ShowReportViewer(ReportData data, const QString &report);
