/*
 * Resolves the program's 32-bit colour values to RGB and QColor. A value with 0xFF in its high
 * byte is a system colour, and its low byte indexes a table of desktop colour names, each mapped
 * to a role of the application palette. Any other value is read as 0x00BBGGRR. The file also holds
 * the shared header, border and background settings, and derives a border colour from a header
 * colour and an intensity.
 */
#include "shell/common/Colors.h"

#include "shell/common/Helpers.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

std::uint32_t HeaderColor = qvn::kColorBtnFace;
int BorderIntensity = kDefaultBorderIntensity;
std::uint32_t BorderColor = 0;
bool ShowBackground = true;

namespace {

struct SystemColor {
    const char *name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The desktop's system colours by index, each taken from the nearest role of the application palette.
const SystemColor *systemColor(int index)
{
    // Entries are found by position, so their order must match the indexes in the comments.
    // Several desktop colours share one palette role, because the palette has fewer roles than the
    // desktop has colours.
    static const SystemColor table[] = {
        {"Scroll Bar", QPalette::Active, QPalette::Midlight},                     // 0
        {"Background", QPalette::Active, QPalette::Dark},                         // 1
        {"Active Caption", QPalette::Active, QPalette::Highlight},                // 2
        {"Inactive Caption", QPalette::Inactive, QPalette::Highlight},            // 3
        {"Menu", QPalette::Active, QPalette::Window},                             // 4
        {"Window", QPalette::Active, QPalette::Base},                             // 5
        {"Window Frame", QPalette::Active, QPalette::Shadow},                     // 6
        {"Menu Text", QPalette::Active, QPalette::WindowText},                    // 7
        {"Window Text", QPalette::Active, QPalette::WindowText},                  // 8
        {"Caption Text", QPalette::Active, QPalette::HighlightedText},            // 9
        {"Active Border", QPalette::Active, QPalette::Button},                    // 10
        {"Inactive Border", QPalette::Inactive, QPalette::Button},                // 11
        {"Application Workspace", QPalette::Active, QPalette::Mid},               // 12
        {"Highlight", QPalette::Active, QPalette::Highlight},                     // 13
        {"Highlight Text", QPalette::Active, QPalette::HighlightedText},          // 14
        {"Button Face", QPalette::Active, QPalette::Button},                      // 15
        {"Button Shadow", QPalette::Active, QPalette::Dark},                      // 16
        {"Gray Text", QPalette::Disabled, QPalette::WindowText},                  // 17
        {"Button Text", QPalette::Active, QPalette::ButtonText},                  // 18
        {"Inactive Caption Text", QPalette::Inactive, QPalette::HighlightedText}, // 19
        {"Button Highlight", QPalette::Active, QPalette::Light},                  // 20
        {"3D Dark Shadow", QPalette::Active, QPalette::Shadow},                   // 21
        {"3D Light", QPalette::Active, QPalette::Midlight},                       // 22
        {"Info Text", QPalette::Active, QPalette::ToolTipText},                   // 23
        {"Info Background", QPalette::Active, QPalette::ToolTipBase},             // 24
        {nullptr, QPalette::Active, QPalette::NoRole},                            // 25: not used by the desktop
        {"Hot Light", QPalette::Active, QPalette::Link},                          // 26
        {"Gradient Active Caption", QPalette::Active, QPalette::Highlight},       // 27
        {"Gradient Inactive Caption", QPalette::Inactive, QPalette::Highlight},   // 28
        {"Menu Highlight", QPalette::Active, QPalette::Highlight},                // 29
        {"Menu Bar", QPalette::Active, QPalette::Window},                         // 30
    };
    // An index outside the table, or on the unnamed entry, gives null; ColorToRGB turns that into
    // black and SystemColorName into an empty name.
    if (index < 0 || index >= int(std::size(table)) || !table[index].name)
        return nullptr;
    return &table[index];
}

QPalette applicationPalette()
{
    // Without a GUI application, as in a console run, there is no application palette, so a
    // default-constructed palette is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette();
    return QPalette();
}

} // namespace

bool IsSystemColor(std::uint32_t color)
{
    // Only the high byte is compared, so any value from 0xFF000000 to 0xFFFFFFFF counts as a
    // system colour.
    return (color & 0xFF000000u) == qvn::kSystemColorFlag;
}

std::uint32_t ColorToRGB(std::uint32_t color)
{
    // An RGB value is masked to its low three bytes, so any high byte other than the system flag
    // is dropped.
    if (!IsSystemColor(color))
        return color & 0x00FFFFFFu;
    const SystemColor *sc = systemColor(int(color & 0xFFu));
    if (!sc)
        return 0;
    // The palette is read at each call, so a changed desktop palette shows up in the next result.
    return RGBFromQColor(applicationPalette().color(sc->group, sc->role));
}

QColor ColorToQColor(std::uint32_t color)
{
    const std::uint32_t rgb = ColorToRGB(color);
    // Red is the lowest byte: 0x000080 (Maroon) gives QColor(128, 0, 0).
    return QColor(int(rgb & 0xFFu), int((rgb >> 8) & 0xFFu), int((rgb >> 16) & 0xFFu));
}

std::uint32_t RGBFromQColor(const QColor &color)
{
    const QColor c = color.toRgb();
    // This packs the colour the inverse way, with red in the low byte, so a colour converted by
    // ColorToQColor comes back as the same RGB value.
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

QString SystemColorName(int index)
{
    const SystemColor *sc = systemColor(index);
    return sc ? QString::fromLatin1(sc->name) : QString();
}

std::uint32_t ComputeBorderColor(std::uint32_t headerColor, int intensity)
{
    // Only the intensity's low byte is passed, so 10 is passed as 10 while 300 would be passed as
    // 44.
    return ScaleColor(ColorToRGB(headerColor), quint8(intensity & 0xFF));
}

void FillWithHeaderColor(QWidget *window)
{
    // Auto-fill must be on, or the Window colour set below would not be painted behind the
    // widget's children.
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ColorToQColor(HeaderColor));
    window->setPalette(pal);
}
