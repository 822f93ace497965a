#pragma once
// The program's own hold on its message loop: letting pending window messages run, ending the program from
// inside the login; and the message of a command whose window is not there yet.

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The hourglass while a command works, back to normal however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Lets pending window messages run (a long step repaints and keeps the status box up to date).
void ProcessMessages();

// Ending the program from the login: the message loop is asked to end without closing the main window, so
// none of its closing steps run. ProgramEndRequested tells the caller (and tests) that it was asked.
extern bool ProgramEndRequested;
void EndProgram();

// What a command shows while the window it opens belongs to a part of the program not built yet.
inline constexpr char kNotAvailableText[] = "This window is not available in this version.";
// kNotAvailableText under the command's own caption.
void ShowNotAvailable(const QString &caption);

// The standard error box: the error's own message (an engine error's text as it reads) under the application
// title, with the error icon. What a command does not handle itself ends here, and the program goes on. A command
// the user cancelled (qvn::ui::Cancelled) ends with no box.
void ShowStandardError(const std::exception &e);
// The error's own message as the standard error box shows it; and a message of a command's own in that box.
QString StandardErrorText(const std::exception &e);
void ShowStandardErrorText(const QString &text);

// Runs a window's handler; an error it raises ends in the standard error box.
template <class Work>
void RunGuarded(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowStandardError(e);
    }
}

// The main window's second status panel, for the commands of other windows that report there; set by the main
// window, empty while there is none.
extern std::function<void(const QString &text)> ShowMainStatusText;
