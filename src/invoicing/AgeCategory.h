#pragma once
// The age category of an open amount: into which of the four aging buckets an age in whole days falls under the
// company's three day limits. The four tests are made one by one, so limits in rising order put every age into
// exactly one bucket, while limits out of order may put an age into none or into several (30/20/90: 25 days
// counts in buckets 1 and 3).

#include <QString>

#include <array>

struct AgingLimits {
    int days1 = 30;
    int days2 = 60;
    int days3 = 90;
};

// [0] up to days1 (also an age below zero, not yet due), [1] over days1 up to days2, [2] over days2 up to days3,
// [3] over days3.
std::array<bool, 4> AgeBuckets(int ageDays, const AgingLimits &limits);

// The limits as the company settings hold them (texts of up to three characters, trimmed and read as whole
// numbers); a text that is not one raises qvn::ConversionError.
AgingLimits AgingLimitsFromTexts(const QString &days1, const QString &days2, const QString &days3);
