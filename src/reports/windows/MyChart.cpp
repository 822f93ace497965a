/*
 * Draws the top-ten table as a bar chart on a form laid out by hand. The constructor builds a
 * heading panel, a chart area with ten bars and two scale lines, a column of scale labels, and a
 * bottom panel of slot labels and buttons. DrawTopTenChart then sets every geometry, text and
 * colour from TopTen and the report viewer's headings. It runs on show, on resize and when the
 * colour box toggles, so a change to the table appears at the next of those or at a direct call.
 * Printing grabs the form's own image.
 */
#include "reports/windows/MyChart.h"

#include "platform/print/Canvas.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "reports/TopTen.h"
#include "reports/windows/rtreport.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStyle>

#include <cmath>

TMyChart *MyChart = nullptr;

using qvn::Decimal;

namespace {

// These are the fixed heights of the top and bottom panels and the width of the scale column;
// DrawTopTenChart places every control from these and the form's size.
constexpr int kPanel4Height = 84;
constexpr int kPanel2Height = 97;
constexpr int kScaleWidth = 82;

// The colour is either white or the style's standard button colour; autofill is turned on because
// a plain widget paints no background of its own.
void setWhite(QWidget *w, bool white)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, white ? QColor(Qt::white) : w->style()->standardPalette().color(QPalette::Button));
    w->setPalette(p);
}

QLabel *boxLabel(QWidget *parent, const char *name)
{
    QLabel *l = qvn::ui::NamedLabel(parent, name, QString());
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

QString ChartAmount(const Decimal &value)
{
    return value.format(u",0.00");
}

// Drops the zero before the point so slot labels stay short: 0.50 gives .50 and -0.50 gives -.50,
// while 12.50 is left as it is.
QString ChartSlotAmount(const Decimal &value)
{
    QString t = value.format(u",0.00");
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    return t;
}

// Slot numbers outside 1 to 10 are clamped, so 0 takes slot 1's navy and 11 takes slot 10's
// maroon; without colour every bar is black.
QColor TMyChart::barColor(int slot, bool colored)
{
    if (!colored)
        return Qt::black;
    static const QColor navy(0, 0, 128), maroon(128, 0, 0), purple(128, 0, 128), green(0, 128, 0);
    static const QColor colors[10] = {navy, Qt::red, green, maroon, purple, navy, Qt::red, green, Qt::black, maroon};
    return colors[std::clamp(slot, 1, 10) - 1];
}

TMyChart::TMyChart(QWidget *parent) : qvn::ui::Form(parent)
{
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("MyChart"));
    setWindowTitle(QStringLiteral("Quorvel Vantage Top 10"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWhite(this, true);
    resize(554, 391);

    // The top panel holds the three heading lines, the three boxed totals and the colour box, all
    // placed later by DrawTopTenChart.
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    setWhite(Panel4, false);
    Label12 = NamedLabel(Panel4, "Label12", QString());
    Label13 = NamedLabel(Panel4, "Label13", QString());
    Label14 = NamedLabel(Panel4, "Label14", QString());
    Label16 = boxLabel(Panel4, "Label16");
    Label17 = boxLabel(Panel4, "Label17");
    Label11 = boxLabel(Panel4, "Label11");
    CBColor = qvn::ui::NamedCheckBox(Panel4, "CBColor", QStringLiteral("&Use Color in Charts"));

    bevel1 = new QWidget(this);
    bevel1->setObjectName(QStringLiteral("bevel1"));
    setWhite(bevel1, true);
    // The bars are plain frames filled with their palette's window colour; their heights and
    // colours are set again on every draw.
    for (int i = 1; i <= 10; ++i) {
        auto *bar = new QFrame(bevel1);
        bar->setObjectName(QStringLiteral("c%1").arg(i));
        bar->setAutoFillBackground(true);
        bars.append(bar);
    }
    MyLine1 = new QFrame(bevel1);
    MyLine1->setObjectName(QStringLiteral("MyLine1"));
    MyLine2 = new QFrame(bevel1);
    MyLine2->setObjectName(QStringLiteral("MyLine2"));
    for (QFrame *line : {MyLine1, MyLine2}) {
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Raised);
        line->setFixedHeight(2);
    }
    Label19 = NamedLabel(this, "Label19", QString());
    Label20 = NamedLabel(this, "Label20", QString());
    Label21 = NamedLabel(this, "Label21", QString());
    Label22 = NamedLabel(this, "Label22", QStringLiteral("0"));
    // The scale labels sit on the form rather than in the chart area, so DrawTopTenChart adds the
    // chart's top to each line's position.
    for (QLabel *l : {Label19, Label20, Label21, Label22}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFixedWidth(kScaleWidth);
    }

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    setWhite(Panel2, false);
    for (int i = 1; i <= 10; ++i) {
        QLabel *l = NamedLabel(Panel2, QStringLiteral("Label%1").arg(i).toLatin1().constData(), QString());
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        labels.append(l);
    }
    Button1 = qvn::ui::NamedButton(Panel2, "Button1", QStringLiteral("&Close"));
    Button2 = qvn::ui::NamedButton(Panel2, "Button2", QStringLiteral("&Print"));
    Button3 = qvn::ui::NamedButton(Panel2, "Button3", QStringLiteral("&Help"));

    connect(Button1, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Quorvel Vantage Top 10 Bar Charts")); });
    connect(CBColor, &QCheckBox::toggled, this, [this] { DrawTopTenChart(); });
    // The toggled handler is connected first, so if this changes the state it redraws the chart,
    // which needs every widget above to exist already.
    CBColor->setChecked(true);
}

// Centres the form before it is shown and draws afterwards, so the chart is drawn at the form's
// shown size from the current table.
void TMyChart::showEvent(QShowEvent *event)
{
    qvn::ui::centerOnOwnerOrScreen(this);
    qvn::ui::Form::showEvent(event);
    DrawTopTenChart();
}

// Every control has a fixed geometry, so each resize lays the whole form out again.
void TMyChart::resizeEvent(QResizeEvent *event)
{
    qvn::ui::Form::resizeEvent(event);
    DrawTopTenChart();
}

void TMyChart::DrawTopTenChart()
{
    const int clientW = width();
    const int clientH = height();
    Panel4->setGeometry(0, 0, clientW, kPanel4Height);
    Panel2->setGeometry(0, clientH - kPanel2Height, clientW, kPanel2Height);
    const int top = kPanel4Height;
    const int left = kScaleWidth + 10;
    // The chart fills what the panels leave, less a 5-pixel gap, with floors of 10 and 40 pixels;
    // at the starting size of 554 by 391 it is 452 by 205.
    const int chartH = std::max(10, clientH - kPanel2Height - kPanel4Height - 5);
    const int chartW = std::max(40, clientW - left - 10);
    bevel1->setGeometry(left, top, chartW, chartH);

    // The headings and the three boxes of the top panel.
    const QString caption = rtreport ? rtreport->sheet().caption.trimmed() : QString();
    // Without a report viewer the heading lines are empty and the first one reads just " - ".
    Label12->setText((rtreport ? rtreport->Head1->text() : QString()) + QStringLiteral(" - ") + caption);
    Label13->setText(rtreport ? rtreport->Head2->text() : QString());
    Label14->setText(rtreport ? rtreport->Head3->text() : QString());
    setWindowTitle(QStringLiteral("Quorvel Vantage Top 10"));
    // The boxes are wide enough for a grand total of a thousand million and more.
    const int boxWidth = 240;
    Label12->setGeometry(8, 4, clientW - boxWidth - 20, 18);
    Label13->setGeometry(8, 22, clientW - boxWidth - 20, 18);
    Label14->setGeometry(8, 40, clientW - boxWidth - 20, 18);
    CBColor->setGeometry(8, 60, 200, 20);
    const int boxLeft = clientW - boxWidth - 7;
    Label16->setGeometry(boxLeft, 4, boxWidth, 22);
    Label17->setGeometry(boxLeft, 30, boxWidth, 22);
    Label11->setGeometry(boxLeft, 56, boxWidth, 22);

    const TopTenTable &t = TopTen;
    const bool colored = CBColor->isChecked();
    const Decimal first = t.values[0];
    int x = 5;
    // Ten bars and their 2-pixel gaps fit in the chart width less 25; at 452 wide each bar is 42
    // pixels and the tenth starts at 401.
    const int barWidth = std::max(1, (chartW - 25) / 10);
    for (int i = 0; i < TopTenTable::Slots; ++i) {
        const Decimal value = t.values[std::size_t(i)];
        const QString label = t.labels[std::size_t(i)];
        // Heights are thousandths of the largest value: with the largest at 2000 and this one at
        // 500, p is 250 and a 205-pixel chart gives a 51-pixel bar. Non-positive values keep p at
        // 1, which gives no height on charts under 1000 pixels.
        long long p = 1;
        if (value > Decimal() && first > Decimal())
            p = std::llround(value.toDouble() / first.toDouble() * 1000.0);
        int h = int(chartH * p / 1000);
        // Any non-zero value stays visible as at least 5 pixels, including a negative one, whose p
        // of 1 gives almost nothing.
        if (h < 5 && !value.isZero())
            h = 5;
        int barTop = chartH - h;
        QFrame *bar = bars.at(i);
        bar->setToolTip(label + QStringLiteral(": \n") + ChartAmount(value));
        const QColor color = barColor(i + 1, colored);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, color);
        bar->setPalette(pal);
        // A bar that would start in the top 5 pixels, such as the largest at full height, starts
        // at 5 and keeps the chart's whole height.
        if (barTop < 5) {
            h = chartH;
            barTop = 5;
        }
        bar->setGeometry(x, barTop, barWidth, h);
        x += barWidth + 2;

        QLabel *l = labels.at(i);
        // Empty slots get no text and lose any colour left from an earlier draw; filled ones show
        // their label in their bar's colour.
        if (label.trimmed().isEmpty()) {
            l->clear();
            l->setStyleSheet(QString());
        } else {
            l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
            l->setText(label + QStringLiteral("  ") + ChartSlotAmount(value));
        }
        // Slots 1 to 5 fill the left column and 6 to 10 the right one, in five 14-pixel rows each;
        // index 7 is row 2 of the right column.
        const int row = i % 5;
        const int labelLeft = i < 5 ? 5 : Panel2->width() - Panel2->width() / 2;
        l->setGeometry(labelLeft, 2 + row * 14, Panel2->width() / 2 - 10, 14);
    }

    // The scale: lines at a third and two thirds of the largest value.
    MyLine1->setGeometry(1, (chartH / 3) * 2, chartW - 2, 2);
    MyLine2->setGeometry(1, chartH / 3, chartW - 2, 2);
    // Scale values are rounded to whole units: with the largest at 2000 the labels read 667, 1,333
    // and 2,000, while Label22 stays at 0.
    auto whole = [](double v) { return Decimal::fromInt64(std::llround(v)).format(u",0"); };
    Label19->setText(whole(first.toDouble() / 3));
    Label20->setText(whole(first.toDouble() * 2 / 3));
    Label21->setText(first.format(u",0"));
    // Line positions are inside the chart area, so the chart's top is added; the 5-pixel lift
    // centres a 16-pixel label on its line.
    Label19->setGeometry(0, top + MyLine1->y() - 5, kScaleWidth, 16);
    Label20->setGeometry(0, top + MyLine2->y() - 5, kScaleWidth, 16);
    Label21->setGeometry(0, top + 2, kScaleWidth, 16);
    Label22->setGeometry(0, kPanel4Height + chartH - 10, kScaleWidth, 16);

    const Decimal sum = t.sum();
    Label16->setText(QStringLiteral("Top 10: ") + ChartAmount(sum));
    // With nothing above zero, the notice on index 2 spans the whole panel width and would overlap
    // index 7's label on the same row, so that label is hidden. The loop resets index 2 on every
    // draw, and a later draw with data shows index 7 again.
    if (sum > Decimal()) {
        labels.at(7)->show();
    } else {
        labels.at(7)->hide();
        labels.at(2)->setStyleSheet(QStringLiteral("color: red;"));
        labels.at(2)->setText(QStringLiteral("There are no Top 10 data numbers greater than zero to chart."));
        labels.at(2)->setGeometry(5, 2 + 2 * 14, std::max(10, Panel2->width() - 10), 14);
    }
    // Other and Grand Total turn red when negative; a negative value never gets a slot and always
    // lands in the other total.
    auto signColor = [](const Decimal &v) {
        return v.isNegative() ? QStringLiteral("color: red;") : QStringLiteral("color: black;");
    };
    Label17->setText(QStringLiteral("Other: ") + ChartAmount(t.otherTotal));
    Label17->setStyleSheet(signColor(t.otherTotal));
    Label11->setText(QStringLiteral("Grand Total: ") + ChartAmount(t.grandTotal));
    Label11->setStyleSheet(signColor(t.grandTotal));

    // Below the five rows of slot labels, at the bottom right.
    const int by = kPanel2Height - 24;
    // A y of 73 puts the buttons just under the fifth label row, which ends at 72; they run right
    // to left, 80 pixels apart.
    Button3->setGeometry(clientW - 85, by, 75, 22);
    Button2->setGeometry(clientW - 165, by, 75, 22);
    Button1->setGeometry(clientW - 245, by, 75, 22);
}

void TMyChart::Button2Click()
{
    // The image is taken from the form itself, so it need not leave the screen (hiding a modal form would end its
    // showing); only the buttons and the colour box are left out and the panels made white for it.
    QList<QWidget *> controls = {Button1, Button2, Button3, CBColor};
    for (QWidget *w : controls)
        w->hide();
    setWhite(Panel4, true);
    setWhite(Panel2, true);
    auto restoreLook = [&] {
        setWhite(Panel4, false);
        setWhite(Panel2, false);
        for (QWidget *w : controls)
            w->show();
    };
    // If grabbing throws, the guard still restores the look; on success it is dismissed and the
    // look restored at once, so the controls return before printing rather than at the end.
    auto restore = qScopeGuard(restoreLook);
    const QImage image = grab().toImage();
    restore.dismiss();
    restoreLook();
    PrintOnSharedPrinter(false, [&image](qvn::print::Canvas &canvas) {
        canvas.beginDoc(QStringLiteral("Top 10 Bar Chart"));
        const int w = canvas.pageWidth();
        // The image keeps its proportions across the page width: a 554 by 391 image on a 4800-unit
        // page is 3387 high, then cut to the page height. The product is taken in 64 bits, and a
        // zero-width image gets height 0.
        const int h = image.width() > 0 ? int(qint64(w) * image.height() / image.width()) : 0;
        canvas.stretchDraw(QRect(0, 0, w, std::min(h, canvas.pageHeight())), image);
        canvas.endDoc();
    });
    qvn::ui::ShowMessage(QStringLiteral("Bar Chart sent to ") + PrintDestination(QStringLiteral("Windows Print Manager")) +
                         QLatin1Char('.'));
    ProcessMessages();
}

// The chart is created without a parent on the first call and reused on every later one.
TMyChart *TopTenChart()
{
    if (!MyChart)
        MyChart = new TMyChart;
    return MyChart;
}
