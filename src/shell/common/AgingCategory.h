#pragma once
// The age categories of open items, as the aging pass and every customer's aging count them: four categories
// by the three aging-day limits of the company settings (current, category 2, category 3, over the last limit).
//
// The four tests are made each on its own, so with limits in rising order an age falls into exactly one
// category; with limits out of order it may fall into none or into several, and is counted in each.

#include <QString>

#include <array>
#include <optional>

struct AgingLimits {
    int days1 = 0;
    int days2 = 0;
    int days3 = 0;
};

// The three limits as the company settings hold them (AgingDays1 to AgingDays3), each trimmed and read as a
// whole number; nothing when one of them is empty or no whole number.
std::optional<AgingLimits> ReadAgingLimits(const QString &days1, const QString &days2, const QString &days3);

// Which of the four categories (0 current, 1 and 2 the middle ones, 3 over the last limit) an age in whole days
// falls into: days <= limit 1; limit 1 < days <= limit 2; limit 2 < days <= limit 3; days > limit 3. An age
// below zero (a date in the future) is current.
std::array<bool, 4> AgingCategories(int days, const AgingLimits &limits);
