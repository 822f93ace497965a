#pragma once
// How a window refuses what was typed into one of its boxes: the message first, then the focus on that box, so
// the person can mend it at once.

#include <QString>

class QWidget;

namespace qvn::ui {

// A warning under the caption, then the focus on the form's child whose object name is focus (nothing when there
// is none).
void ShowRefusal(QWidget *form, const QString &text, const QString &caption, const QString &focus);

} // namespace qvn::ui
