#pragma once
// Password boxes: what is typed is never shown, each character stands as the program's mask character.

class QLineEdit;

namespace qvn::ui {

// Turns the box into a password box whose characters show as "@".
void MakePasswordBox(QLineEdit *box);

} // namespace qvn::ui
