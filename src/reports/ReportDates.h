#pragma once
// The report wizard's date range: the eleven presets of its date box and the checks its View command makes
// before any report runs. Dates are display dates in the company's date order ("M" month first, "D" day first).
//
// What must not be missed: "Last 12 Months" on 29 February starts on 28 February of the year before, a day that
// exists, where a plain "same day a year ago" would write a date the View check then refuses.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

struct ReportDateRange {
    QString from;
    QString to;
    friend bool operator==(const ReportDateRange &, const ReportDateRange &) = default;
};

// The presets in the order the sorted box lists them.
QStringList ReportDatePresets();
inline constexpr char kInitialDatePreset[] = "Month to Date";
inline constexpr char kCustomDatesPreset[] = "Custom Dates";

// The From and To texts of a preset on that day; nothing for "Custom Dates" and for a text that names no preset
// (both leave the boxes as they are).
std::optional<ReportDateRange> ReportDatePreset(const QString &preset, const QDate &today, const QString &dateOrder);

// What the View command finds in the two boxes; it switches the short date format to the date order first.
enum class ReportDateCheck { Ok, InvalidFrom, InvalidTo, FromAfterTo };
ReportDateCheck CheckReportDates(const QString &fromText, const QString &toText, const QString &dateOrder);

// The warning a refusal shows; empty texts for Ok.
struct ReportDateMessage {
    QString text;
    QString caption;
};
ReportDateMessage ReportDateCheckMessage(ReportDateCheck check);

// Today as the View command puts it into a refused box: in the short date format of the date order.
QString ReportToday(const QDate &today, const QString &dateOrder);

// The short date format of the company's date order ("dd/mm/yyyy" for "D", else "mm/dd/yyyy").
void UseReportDateOrder(const QString &dateOrder);
