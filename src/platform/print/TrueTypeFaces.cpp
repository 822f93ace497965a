/*
 * Locates the file of each Liberation face and remembers the answer, found or empty, for the rest
 * of the program. liberationFaceFile turns a family and a style into the expected file name and
 * asks throughFontconfig first. That helper accepts fontconfig's match only when the match's file
 * has exactly that name; failing that, the fixed Debian folder is tried. A mutex guards the shared
 * tables, so callers on several threads look each face up once.
 */
#include "platform/print/TrueTypeFaces.h"

#include <QFileInfo>
#include <QMutex>

#include <array>

#include <fontconfig/fontconfig.h>

namespace qvn::print {

namespace {

// The three tables are read in step: the value of LiberationFamily picks both a family name and a
// file prefix, and the style index picks a suffix.
constexpr std::array<const char *, 3> kFamilyNames = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
constexpr std::array<const char *, 3> kFilePrefixes = {"LiberationSans", "LiberationSerif", "LiberationMono"};
// The order follows the style index of liberationFaceFile: 1 means bold, 2 means italic, so 3
// picks "BoldItalic".
constexpr std::array<const char *, 4> kStyleSuffixes = {"Regular", "Bold", "Italic", "BoldItalic"};
const QString kDebianFolder = QStringLiteral("/usr/share/fonts/truetype/liberation2/");

// Fontconfig answers every query with its nearest face; only the face's own file is taken, so that another family
// with other widths never stands in.
QString throughFontconfig(const char *family, bool bold, bool italic, const QString &fileName)
{
    // Without a configuration there is nothing to ask, so the empty answer sends the caller on to
    // the Debian folder.
    if (!FcInit())
        return {};
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's substitutions and then the defaults complete the pattern before
    // FcFontMatch, as fontconfig expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    QString found;
    FcChar8 *file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        const QString path = QString::fromLocal8Bit(reinterpret_cast<const char *>(file));
        // Only the file name is compared, so the face is accepted from whichever folder fontconfig
        // knows it in.
        if (QFileInfo(path).fileName() == fileName)
            found = path;
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

QString liberationFaceFile(LiberationFamily family, bool bold, bool italic)
{
    static QMutex mutex;
    static std::array<std::array<QString, 4>, 3> found;
    // The looked flags are kept apart from the paths because an empty path is itself a remembered
    // answer ("not installed"), so emptiness cannot mean "not asked yet".
    static std::array<std::array<bool, 4>, 3> looked{};
    const auto f = std::size_t(family);
    // For example, Mono bold italic gives f = 2 and style = 3, so the name is
    // "LiberationMono-BoldItalic.ttf".
    const std::size_t style = (bold ? 1 : 0) + (italic ? 2 : 0);
    // The lock covers the whole lookup, so a second caller waits and then reads the stored answer
    // instead of asking fontconfig again.
    const QMutexLocker lock(&mutex);
    if (!looked[f][style]) {
        const QString fileName =
            QStringLiteral("%1-%2.ttf").arg(QLatin1String(kFilePrefixes[f]), QLatin1String(kStyleSuffixes[style]));
        QString path = throughFontconfig(kFamilyNames[f], bold, italic, fileName);
        if (path.isEmpty() && QFileInfo::exists(kDebianFolder + fileName))
            path = kDebianFolder + fileName;
        found[f][style] = path;
        looked[f][style] = true;
    }
    return found[f][style];
}

} // namespace qvn::print
