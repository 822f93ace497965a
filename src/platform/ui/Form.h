#pragma once
// The base of the program's windows: the shared form font at creation and, for the windows that keep one, the
// window position read at creation and written when the window closes.

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QFont>
#include <QString>

namespace qvn::ui {

// The INI file of window positions ("<StartFolder>/uls/QVNStock.INI"), set once by the program at start.
// While it is empty positions are neither read nor written.
void setWindowPositionFile(const QString &iniPath);
QString windowPositionFile();

// For any top-level widget (dialogs, main windows): applies the saved position of the section (defaults from
// the section's table entry, kept on the work area of the widget's screen), or writes the widget's current
// position into it. restore returns false when there is no position file or no default for the section;
// save returns false when the file could not be written.
bool restoreWindowPosition(QWidget *window, const QString &section);
bool saveWindowPosition(const QWidget *window, const QString &section);

// The font a form is designed in when it names none (the rule of SetFormFont then makes it "Tahoma" 8 here).
QFont defaultDesignFont();

// Moves a window so that it is centred on the primary screen's work area.
void centerOnScreen(QWidget *window);
// Centred on the window of its owner, or on the screen when it has none.
void centerOnOwnerOrScreen(QWidget *window);

class Form : public QDialog {
    Q_OBJECT
public:
    // designFont: the font the form is laid out in, before the shared rule applies. positionSection: the
    // window position section ("CuedForm", ...) or empty for a form that keeps no position.
    explicit Form(QWidget *parent = nullptr, const QString &positionSection = QString(),
                  const QFont &designFont = defaultDesignFont());

    QString positionSection() const { return m_section; }

    // The form's modal result, as the windows' handlers set it: a result other than mrNone closes the form.
    int modalResult() const { return result(); }
    void setModalResult(int r);

    // Closing without a result (Esc, the window's close box) gives mrCancel.
    void reject() override;

private:
    void writePosition();

    QString m_section;
};

} // namespace qvn::ui
