#pragma once
// The Windows font names the windows and documents are sized for, each mapped once at start to the
// metric-compatible font Debian packages for it (scripts/deps.sh installs them), so a caption, column or box
// sized for "MS Sans Serif" 8 or "Arial" 10 fits here as it did there. Without the mapping fontconfig falls back
// to DejaVu Sans, which is much wider.

#include <QList>
#include <QString>
#include <QStringList>

namespace qvn::ui {

struct FontSubstitute {
    QString name;            // as the program names it
    QStringList substitutes; // tried in order when the name itself is not installed
};

// Where Debian's fonts-wine keeps its fonts, which fontconfig does not search.
inline constexpr char kWineFontFolder[] = "/usr/share/wine/fonts";

// Every name the program uses with what stands in for it.
const QList<FontSubstitute> &FontSubstitutes();

// Loads the metric-compatible faces that fontconfig does not know of from fontFolder (those already installed
// under their own name are left alone) and puts the substitutions in force. Needs the application object.
void InstallFontSubstitutes(const QString &fontFolder = QString::fromLatin1(kWineFontFolder));

} // namespace qvn::ui
