#pragma once
// The aging chart of the main window, worked out apart from its widgets: four bars (current, the two middle
// categories, over the last limit) standing on a zero line inside a hidden measuring frame, the line and its
// "0" label, the hints that name each bar's amount, and the status text.
//
// A negative total (credits above charges in a category) lowers the smallest value below zero: the zero line
// then moves up by the share of the chart the negative part takes, and that bar hangs down from the line.

#include "platform/core/Decimal.h"

#include <QRect>
#include <QString>

#include <array>

inline constexpr char kAgingChartHintText[] = "Hold mouse over chart to see aging.";
inline constexpr char kAgingNothingToChartText[] = "No open invoices to chart.";

// The widgets the chart is measured against, in the chart panel's coordinates.
struct AgingChartFrame {
    QRect measure;       // the hidden frame the bars stand in (Bevel9)
    int chartHeight = 0; // height of the visible chart frame (Bevel2)
    int backLeft = 0;    // the chart background (Shape6), whose width the zero line takes
    int backWidth = 0;
    int zeroLineHeight = 2;
};

// The design geometry of the chart panel (182 x 240).
AgingChartFrame DesignAgingChartFrame();

// The texts of the hints: the captions of the first three categories and the last limit in days.
struct AgingChartCaptions {
    std::array<QString, 3> captions;
    QString lastLimit;
};
// From the company settings.
AgingChartCaptions CompanyAgingChartCaptions();

struct AgingChartLayout {
    bool shown = false; // false: all four totals equal, nothing to chart
    QString status;     // status panel 1
    int baseline = 0;   // the line the bars stand on
    std::array<QRect, 4> bars;
    int zeroLabelTop = 0; // Label3
    QRect zeroLine;       // Shape5
    std::array<QString, 4> barHints;
    QString panelHint; // the four bar hints and the total, one to a line
};

// The chart for the four totals (current, category 2, category 3, over). Bars are rounded to whole pixels; a
// bar whose total is above zero is at least 4 pixels high, and so is the hanging bar of a total below zero.
AgingChartLayout LayOutAgingChart(const std::array<qvn::Decimal, 4> &totals, const AgingChartFrame &frame,
                                  const AgingChartCaptions &captions);
