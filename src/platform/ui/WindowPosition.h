#pragma once
// Window positions kept per workstation in the INI file "<StartFolder>/uls/QVNStock.INI": one section per
// resizable window with the keys Top, Left, Width and Height.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace qvn {

struct WindowGeometry {
    int top = 10;
    int left = 10;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowGeometry &, const WindowGeometry &) = default;
};

// Reads one section of the INI file (missing file/key/non-number -> default), then applies the work-area rule.
WindowGeometry readWindowPosition(const QString &iniPath, const QString &section, QSize defaultSize,
                                  const QRect &workArea);

// Writes the four keys into the section (file and section created when missing); returns false when writing
// failed. An existing file that cannot be read is left alone (false), so other windows' sections are not lost.
bool writeWindowPosition(const QString &iniPath, const QString &section, const WindowGeometry &g);

// The default size of each of the eighteen sections ("MainForm" 600x480, ...); invalid QSize for an unknown
// section. Section names are compared without regard to case, as in the file.
QSize defaultWindowSize(const QString &section);

// The eighteen section names in their usual spelling.
QStringList windowPositionSections();

// Keeps a window on the work area: a left (top) edge before the work area's left (top) edge moves to it; when the
// right (bottom) edge lies past the work area's, left (top) moves to the work area's left (top) edge. The size is
// never reduced. An invalid work area only keeps the position from being negative.
WindowGeometry fitToWorkArea(WindowGeometry g, const QRect &workArea);

} // namespace qvn
