#pragma once
// The program's rule for the mouse wheel, in every window: each turn of the wheel acts as one press of an arrow
// key in the window that has the focus, Up when it turns away from the user and Down when it turns towards them.
// Lists and grids then move their current row one row at a time, as the keyboard does.

#include <QObject>

namespace qvn::ui {

class WheelAsArrowKeys : public QObject {
    Q_OBJECT
public:
    explicit WheelAsArrowKeys(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace qvn::ui
