/*
 * Sorts an age in days into the four aging buckets and reads the three day limits from their
 * setting texts.
 */
#include "invoicing/AgeCategory.h"

#include "platform/core/Conversion.h"

std::array<bool, 4> AgeBuckets(int ageDays, const AgingLimits &limits)
{
    const int a = ageDays;
    // Upper limits are inclusive: with 30/60/90, an age of 30 is only in [0] and 31 only in [1].
    return {a < limits.days1 + 1, limits.days1 < a && a < limits.days2 + 1, limits.days2 < a && a < limits.days3 + 1,
            limits.days3 < a};
}

AgingLimits AgingLimitsFromTexts(const QString &days1, const QString &days2, const QString &days3)
{
    return {qvn::toInteger(days1.trimmed()), qvn::toInteger(days2.trimmed()), qvn::toInteger(days3.trimmed())};
}
