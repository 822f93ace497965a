/*
 * Keeps one process-wide INI path that window positions are read from and written to, restores or
 * saves a top-level widget's geometry through readWindowPosition and writeWindowPosition, and
 * gives Form its font and its position handling. Form sets the design font, then applies
 * SetFormFont, then restores the saved position. When the dialog finishes, it writes the position
 * back.
 */
#include "platform/ui/Form.h"

#include "platform/ui/FormFont.h"
#include "platform/ui/WindowPosition.h"

#include <QGuiApplication>
#include <QScreen>

namespace qvn::ui {

namespace {

// Shared by every function below; it stays empty until setWindowPositionFile is called, and while
// it is empty restore and save do nothing and return false.
QString &positionFile()
{
    static QString path;
    return path;
}

QRect workAreaOf(const QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the work area is an empty QRect, which is passed on to
    // readWindowPosition as it is.
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void setWindowPositionFile(const QString &iniPath)
{
    positionFile() = iniPath;
}

QString windowPositionFile()
{
    return positionFile();
}

bool restoreWindowPosition(QWidget *window, const QString &section)
{
    if (!window || section.isEmpty() || positionFile().isEmpty())
        return false;
    // A section with no valid default size falls back to the window's current size, so a saved
    // position is still applied.
    QSize defaults = defaultWindowSize(section);
    if (!defaults.isValid())
        defaults = window->size();
    const WindowGeometry g = readWindowPosition(positionFile(), section, defaults, workAreaOf(window));
    window->move(g.left, g.top);
    window->resize(g.width, g.height);
    return true;
}

bool saveWindowPosition(const QWidget *window, const QString &section)
{
    if (!window || section.isEmpty() || positionFile().isEmpty())
        return false;
    WindowGeometry g;
    g.top = window->y();
    g.left = window->x();
    g.width = window->width();
    g.height = window->height();
    return writeWindowPosition(positionFile(), section, g);
}

QFont defaultDesignFont()
{
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

Form::Form(QWidget *parent, const QString &positionSection, const QFont &designFont)
    : QDialog(parent), m_section(positionSection)
{
    setFont(designFont);
    // The shared rule works on the font just set: "MS Sans Serif" 8 becomes "Segoe UI" 9 where
    // that family exists, else "Tahoma" 8.
    SetFormFont(this);
    if (!m_section.isEmpty()) {
        restoreWindowPosition(this, m_section);
        // done() is where every closing of a dialog ends (a result, Esc, the close box), modal or not.
        connect(this, &QDialog::finished, this, [this] { writePosition(); });
    }
}

void Form::setModalResult(int r)
{
    // mrNone only resets the result and leaves the form open; any other value closes it through
    // done, which emits finished and so saves the position.
    if (r == mrNone)
        setResult(mrNone);
    else
        done(r);
}

void Form::reject()
{
    done(mrCancel);
}

void Form::writePosition()
{
    saveWindowPosition(this, m_section);
}

void centerOnScreen(QWidget *window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void centerOnOwnerOrScreen(QWidget *window)
{
    if (QWidget *owner = window->parentWidget())
        window->move(owner->window()->frameGeometry().center() - window->rect().center());
    else
        centerOnScreen(window);
}

} // namespace qvn::ui
