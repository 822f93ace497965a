#pragma once
// The program's application object. An error that a window's handler does not catch itself ends in the standard
// error box, and the program goes on: a lost connection in the middle of a command is told, never the end of the
// program.

#include <QApplication>

namespace qvn::ui {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace qvn::ui
