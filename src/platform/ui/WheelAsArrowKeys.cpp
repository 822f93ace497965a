/*
 * An event filter that turns each vertical wheel event into one Up or Down key press and release.
 * They are sent to the focused widget, or else to the watched one, and the wheel event is then
 * consumed.
 */
#include "platform/ui/WheelAsArrowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace qvn::ui {

WheelAsArrowKeys::WheelAsArrowKeys(QObject *parent) : QObject(parent) {}

bool WheelAsArrowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    const auto *wheel = static_cast<QWheelEvent *>(event);
    const int delta = wheel->angleDelta().y();
    if (delta == 0)
        return false; // a sideways turn stays a scroll
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    // A positive y delta is a turn away from the user, so it maps to Up.
    const int key = delta > 0 ? Qt::Key_Up : Qt::Key_Down;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    return true;
}

} // namespace qvn::ui
