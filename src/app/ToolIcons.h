#pragma once
// The pictures of the main window's small tool buttons, drawn here so that each shows what its command does
// (the desktop's icon theme has no calculator, chart or PDF picture to lend).

#include <QIcon>

enum class ToolIcon {
    Close,
    Printer,
    Labels,
    Letter,
    AgingChart,
    Calendar,
    Calculator,
    Repeat,
    Interest,
    Help,
    Pdf,
    Report
};

// The picture drawn at the one size a tool button shows it (kToolIconSize pixels, times the screens' pixel ratio).
inline constexpr int kToolIconSize = 20;
QIcon MakeToolIcon(ToolIcon kind);
