#pragma once
// Controls made with their system name as objectName, by which tests and other windows find them.

#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QObject;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qvn::ui {

// A text box that takes at most maxLength characters.
QLineEdit *NamedEdit(QWidget *parent, const char *name, int maxLength);
QPushButton *NamedButton(QWidget *parent, const char *name, const QString &caption);
QLabel *NamedLabel(QWidget *parent, const char *name, const QString &caption);
QCheckBox *NamedCheckBox(QWidget *parent, const char *name, const QString &caption);
QRadioButton *NamedRadioButton(QWidget *parent, const char *name, const QString &caption);
// A memo that keeps at most maxLength characters (what is typed or pasted beyond them is dropped).
QPlainTextEdit *NamedMemo(QWidget *parent, const char *name, int maxLength);

// Runs the handler each time the radio button becomes checked, whether the user picked it or the program checked
// it; checking a button that is checked already runs nothing. The handler goes with context.
void OnRadioChecked(QRadioButton *button, QObject *context, std::function<void()> handler);

} // namespace qvn::ui
