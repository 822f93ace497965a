// The main window's aging: the Aging Calculation command, what a pass found, the chart and its buttons.

#include "app/AgingChart.h"
#include "app/MainForm.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "reports/windows/ReportEntry.h"
#include "shell/common/Application.h"
#include "shell/common/FrameShape.h"
#include "shell/session/AgingPass.h"
#include "shell/session/DataModule.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScopeGuard>

void TMainForm::CalcAging1Click()
{
    // While Panel3 is showing, the command only tells the user so and returns; SpeedButton3Click
    // hides the panel, after which a new pass can run.
    if (!Panel3->isHidden()) {
        qvn::ui::MessageDlg(QStringLiteral("The Aging Chart is currently showing."), QStringLiteral("Aging Chart"),
                            qvn::ui::MsgType::Information);
        return;
    }
    // Without a data module there is nothing to age, so the command does nothing.
    if (DataModule1)
        showAgingResult(CalculateAging(*DataModule1, agingProgress()));
}

void TMainForm::showAgingResult(const AgingPassResult &result)
{
    // A finished pass replaces the date-format text only when it reported one, then draws. An
    // unfinished pass only puts its status in panel 1. In both cases a message carried by the
    // result is shown last, over whatever was drawn.
    if (result.done()) {
        if (!result.dateFormatText.isEmpty())
            DateFMT->setText(result.dateFormatText);
        drawAgingChart(result);
    } else if (result.status) {
        setStatusPanelText(1, *result.status);
    }
    if (result.message)
        qvn::ui::MessageDlg(result.message->text, result.message->caption, result.message->type);
}

void TMainForm::drawAgingChart(const AgingPassResult &result)
{
    // Every pass is drawn on the frame as designed, so the chart looks the same however often it is drawn.
    Bevel9->setGeometry(DesignAgingChartFrame().measure);
    // The frame is read back from Bevel9 after it is set, so the layout uses the geometry the
    // widget actually took.
    const AgingChartFrame frame{Bevel9->geometry(), Bevel2->height(), Shape6->x(), Shape6->width(), Shape5->height()};
    const AgingChartLayout layout = LayOutAgingChart(result.totals, frame, CompanyAgingChartCaptions());
    setStatusPanelText(1, layout.status);
    // When the layout shows nothing, only the status text changes and Panel3 keeps its current
    // state.
    if (!layout.shown)
        return;
    FrameShape *const bars[4] = {Shape1, Shape2, Shape3, Shape4};
    for (int i = 0; i < 4; ++i) {
        bars[i]->setGeometry(layout.bars[i]);
        bars[i]->setToolTip(layout.barHints[i]);
    }
    Label3->move(Label3->x(), layout.zeroLabelTop);
    Shape5->setGeometry(layout.zeroLine);
    Panel3->setToolTip(layout.panelHint);
    ProcessMessages();
    // The panel sits 20 pixels to the right of ServPanel's right edge, with its top level with
    // ServPanel's top.
    Panel3->move(ServPanel->x() + ServPanel->width() + 20, ServPanel->y());
    Panel3->show();
    Panel3->raise();
    ProcessMessages();
}

void TMainForm::SpeedButton3Click()
{
    Panel3->hide();
    setStatusPanelText(1, QString());
}

void TMainForm::AgeChartBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Aging Chart"));
}

void TMainForm::SpeedButton4Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when the wizard or the report build throws; guarded then
    // reports the exception.
    auto arrow = qScopeGuard([] {
        QApplication::restoreOverrideCursor();
        ProcessMessages();
    });
    ShowReportWizardModeless();
    ProcessMessages();
    SelectedReport = QStringLiteral("Accounts Receivable");
    BuildAccountsReceivableReport();
}

void TMainForm::guarded(void (TMainForm::*handler)())
{
    // Any std::exception a handler throws is shown as the standard error rather than leaving the
    // slot. Other exception types are not caught here.
    try {
        (this->*handler)();
    } catch (const std::exception &e) {
        ShowStandardError(e);
    }
}
