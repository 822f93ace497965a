/*
 * Works out the aging chart's geometry and texts from four totals, with no widgets involved. The
 * design frame and the company captions feed LayOutAgingChart, which returns the bar rectangles,
 * the zero line, the hints and the status for the main window to apply.
 */
#include "app/AgingChart.h"

#include "shell/common/CompanyGlobals.h"

#include <algorithm>
#include <cmath>

AgingChartFrame DesignAgingChartFrame()
{
    return AgingChartFrame{QRect(40, 46, 119, 142), 166, 35, 129, 2};
}

AgingChartCaptions CompanyAgingChartCaptions()
{
    return AgingChartCaptions{{AgingCaption1.trimmed(), AgingCaption2.trimmed(), AgingCaption3.trimmed()},
                              AgingDays3.trimmed()};
}

AgingChartLayout LayOutAgingChart(const std::array<qvn::Decimal, 4> &totals, const AgingChartFrame &frame,
                                  const AgingChartCaptions &captions)
{
    AgingChartLayout out;
    qvn::Decimal total;
    for (const qvn::Decimal &t : totals)
        total += t;

    out.barHints = {captions.captions[0] + QLatin1Char(' ') + totals[0].toGrouped(2),
                    captions.captions[1] + QLatin1Char(' ') + totals[1].toGrouped(2),
                    captions.captions[2] + QLatin1Char(' ') + totals[2].toGrouped(2),
                    QStringLiteral("Over ") + captions.lastLimit + QStringLiteral(": ") + totals[3].toGrouped(2)};
    QStringList lines(out.barHints.begin(), out.barHints.end());
    lines << QStringLiteral("Total A/R: ") + total.toGrouped(2);
    out.panelHint = lines.join(QLatin1Char('\n'));

    // Zero is always on the scale, so that credits alone still stand out from an empty chart.
    const qvn::Decimal zero;
    // With totals {300, 0, 0, -100}, max is 300 and min is -100, so the range is 400.
    const qvn::Decimal max = std::max(*std::max_element(totals.begin(), totals.end()), zero);
    const qvn::Decimal min = std::min(*std::min_element(totals.begin(), totals.end()), zero);
    const double range = (max - min).toDouble();
    if (range == 0.0) {
        out.status = QString::fromLatin1(kAgingNothingToChartText);
        return out;
    }
    out.shown = true;
    out.status = QString::fromLatin1(kAgingChartHintText);

    const QRect &f = frame.measure;
    // Min is never above zero, so the offset is zero or negative and lifts the baseline. In the
    // example, lround(-100 / 400 * 146) is -37, so the baseline is 46 + 142 - 37 = 151.
    const long zeroOffset = std::lround(min.toDouble() / range * (frame.chartHeight - 20));
    out.baseline = f.y() + f.height() + int(zeroOffset);

    // The 119-pixel frame gives 119 / 4 - 1 = 28 pixels per bar, and the last bar is 27, each
    // preceded by a 1-pixel gap.
    const int width = f.width() / 4 - 1;
    const std::array<int, 4> widths = {width, width, width, width - 1};
    int left = f.x();
    for (int i = 0; i < 4; ++i) {
        left += 1;
        // In the example, bar 0 is lround(106.5) = 107 high and spans y 44 to 151. Bar 3 is -36
        // and hangs from 151 to 187.
        int height = int(std::lround(totals[i].toDouble() / range * f.height()));
        if (totals[i] > zero)
            height = std::max(height, 4);
        else if (totals[i] < zero)
            height = std::min(height, -4);
        out.bars[i] = height >= 0 ? QRect(left, out.baseline - height, widths[i], height)
                                  : QRect(left, out.baseline, widths[i], -height);
        left += widths[i];
    }
    out.zeroLabelTop = out.baseline - 8;
    out.zeroLine = QRect(frame.backLeft, out.baseline - 1, frame.backWidth, frame.zeroLineHeight);
    return out;
}
