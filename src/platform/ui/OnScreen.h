#pragma once
// Every window of a program opens with its whole frame, title bar first, on the screen's available area: however
// its position came about (a saved position, centring on a taller owner, a place beside a button), a window whose
// title bar lay above the top edge could not be grabbed or moved. One filter on the application does this for
// every window as it is shown, message boxes and file dialogs included: before the showing from the frame it is
// expected to get, and once more at its first exposure, when the window manager has framed it.

#include <QMargins>
#include <QRect>

class QObject;
class QWidget;

namespace qvn::ui {

// The frame moved (never resized) so that it lies inside the area: past the right or bottom edge it moves back
// left or up, and its left and top edges never lie before the area's (for a frame larger than the area the title
// bar and the left edge stay on it). An invalid area leaves the frame as it is.
QRect KeepFrameInArea(const QRect &frame, const QRect &area);

// The frame a window will have: its geometry grown by the window system's frame around it. Before the window
// manager has framed it the frame of another window already shown stands in, so the first showing is placed as
// every later one.
QRect ExpectedFrame(const QWidget *window);

// Moves the window (frame position) so that KeepFrameInArea holds on its screen's available geometry.
void KeepOnScreen(QWidget *window);

// Installs the filter that runs KeepOnScreen on each window as it is shown, on the application object; it lives
// as long as the application.
void KeepWindowsOnScreen(QObject *application);

} // namespace qvn::ui
