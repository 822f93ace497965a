#pragma once
// The colours every window paints with: the header colour of the frame shapes, the border derived from it, the
// switch of the main window's tiled background, and the colour values as the settings files keep them.
//
// Colour values are 32-bit: an RGB value 0x00BBGGRR (red in the lowest byte) or a system colour 0xFF0000nn,
// where nn is the index of a colour of the desktop's palette (button face is 0xFF00000F).

#include <QColor>
#include <QString>

#include <cstdint>

class QWidget;

namespace qvn {
inline constexpr std::uint32_t kSystemColorFlag = 0xFF000000u; // high byte of a system colour
inline constexpr std::uint32_t kColorBtnFace = 0xFF00000Fu;    // the button face system colour
} // namespace qvn

// The intensity used when "invpohead.qvs" is missing.
inline constexpr int kDefaultBorderIntensity = 10;

extern std::uint32_t HeaderColor; // fill of every window's frame shapes; button face by default
extern int BorderIntensity;       // percent, 5 to 100 in steps of 5 as the fonts and colours dialog offers it
extern std::uint32_t BorderColor; // outline of the frame shapes, derived from the two above
extern bool ShowBackground;       // false while "bkgrd.qvs" exists in the start folder

inline constexpr std::uint32_t kColorBlack = 0x00000000u;
inline constexpr std::uint32_t kColorWindowText = 0xFF000008u; // the window text system colour

bool IsSystemColor(std::uint32_t color);
// The RGB value (0x00BBGGRR) of a colour; a system colour is resolved through the application's palette as it
// is now.
std::uint32_t ColorToRGB(std::uint32_t color);
QColor ColorToQColor(std::uint32_t color);
// Fills the window's background with HeaderColor as it is now (the windows whose colour is the header colour).
void FillWithHeaderColor(QWidget *window);
std::uint32_t RGBFromQColor(const QColor &color);
// The desktop's name of a system colour index ("Button Face"), empty for an unknown index.
QString SystemColorName(int index);

// ScaleColor of the RGB value of the header colour by the low byte of the intensity.
std::uint32_t ComputeBorderColor(std::uint32_t headerColor, int intensity);
