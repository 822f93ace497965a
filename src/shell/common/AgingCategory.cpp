/*
 * Reads the three aging-day limits from their texts and tests an age against them.
 */
#include "shell/common/AgingCategory.h"

#include "shell/common/Helpers.h"

std::optional<AgingLimits> ReadAgingLimits(const QString &days1, const QString &days2, const QString &days3)
{
    AgingLimits limits;
    // Each limit text is paired with the field it fills. The first empty or non-integer text ends
    // the read with nothing.
    for (auto [text, value] : {std::pair{&days1, &limits.days1}, {&days2, &limits.days2}, {&days3, &limits.days3}}) {
        const QString trimmed = text->trimmed();
        if (trimmed.isEmpty() || !IsInteger(trimmed, value))
            return std::nullopt;
    }
    return limits;
}

std::array<bool, 4> AgingCategories(int days, const AgingLimits &limits)
{
    return {days <= limits.days1, limits.days1 < days && days <= limits.days2,
            limits.days2 < days && days <= limits.days3, days > limits.days3};
}
