/*
 * Keeps per-window geometry in an INI file. A table of section names gives the default sizes, and
 * a read starts from a default size, takes the file's values, then pulls the window onto the work
 * area. A write loads the whole file through IniFile, sets the four keys and saves it.
 */
#include "platform/ui/WindowPosition.h"

#include "platform/files/IniFile.h"

namespace qvn {

namespace {

struct SectionDefault {
    const char *name;
    int width;
    int height;
};

// Section names are matched against this table without regard to case, and windowPositionSections
// returns them in this order.
constexpr SectionDefault kSections[] = {
    {"MainForm", 600, 480}, {"DymoForm", 421, 441}, {"PrdEForm", 675, 571}, {"ProdWin", 703, 408},
    {"PBoxForm", 664, 434}, {"VnedForm", 568, 476}, {"VenlForm", 633, 448}, {"LblwForm", 645, 525},
    {"POLForm", 667, 440},  {"POedForm", 728, 542}, {"IvedForm", 729, 521}, {"IvListForm", 725, 448},
    {"RpvwForm", 766, 578}, {"RptSForm", 465, 539}, {"LWzForm", 800, 600},  {"RcvrForm", 664, 412},
    {"CuedForm", 568, 482}, {"CLForm", 671, 398},
};

const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

} // namespace

QSize defaultWindowSize(const QString &section)
{
    // This is a linear search. An unknown section gives an invalid QSize, which readWindowPosition
    // takes as no default, so width and height stay 0.
    for (const SectionDefault &s : kSections) {
        if (section.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return QSize(s.width, s.height);
    }
    return QSize();
}

QStringList windowPositionSections()
{
    QStringList out;
    for (const SectionDefault &s : kSections)
        out << QLatin1String(s.name);
    return out;
}

WindowGeometry fitToWorkArea(WindowGeometry g, const QRect &workArea)
{
    // With an invalid work area only negative values are clamped, e.g. left -20, top 5 becomes
    // left 0, top 5.
    if (!workArea.isValid()) {
        g.left = qMax(g.left, 0);
        g.top = qMax(g.top, 0);
        return g;
    }
    // 64-bit sums: a hand-edited file may hold numbers near the int limits.
    const qint64 areaRight = qint64(workArea.x()) + workArea.width();
    const qint64 areaBottom = qint64(workArea.y()) + workArea.height();
    // Example: a work area at x 0 with width 1024, and left 900 with width 300, gives a right edge
    // of 1200 > 1024, so left becomes 0 and the width is kept.
    if (g.left < workArea.x() || qint64(g.left) + g.width > areaRight)
        g.left = workArea.x();
    if (g.top < workArea.y() || qint64(g.top) + g.height > areaBottom)
        g.top = workArea.y();
    return g;
}

WindowGeometry readWindowPosition(const QString &iniPath, const QString &section, QSize defaultSize,
                                  const QRect &workArea)
{
    WindowGeometry g;
    if (defaultSize.isValid()) {
        g.width = defaultSize.width();
        g.height = defaultSize.height();
    }
    IniFile ini(iniPath);
    if (ini.load()) { // an unreadable file gives the defaults, as a missing one does
        // Each key falls back to the value already in g, so a missing key keeps 10 or the default
        // size.
        g.top = ini.readInteger(section, kTop, g.top);
        g.left = ini.readInteger(section, kLeft, g.left);
        g.width = ini.readInteger(section, kWidth, g.width);
        g.height = ini.readInteger(section, kHeight, g.height);
    }
    return fitToWorkArea(g, workArea);
}

bool writeWindowPosition(const QString &iniPath, const QString &section, const WindowGeometry &g)
{
    IniFile ini(iniPath);
    if (!ini.load())
        return false;
    ini.writeInteger(section, kTop, g.top);
    ini.writeInteger(section, kLeft, g.left);
    ini.writeInteger(section, kWidth, g.width);
    ini.writeInteger(section, kHeight, g.height);
    return ini.save();
}

} // namespace qvn
