/*
 * A counter of live PostingScope objects makes PostingIsOpen true while any posting is open.
 */
#include "shell/common/Postings.h"

std::function<void()> HideAgingChart;

namespace {
int g_open = 0;
} // namespace

bool PostingIsOpen()
{
    return g_open > 0;
}

PostingScope::PostingScope()
{
    ++g_open;
}

PostingScope::~PostingScope()
{
    --g_open;
}

void HideAgingChartForPosting()
{
    if (HideAgingChart)
        HideAgingChart();
}
