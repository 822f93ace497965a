#pragma once
// Message boxes and modal showing. Every message box and every modal form of the program goes through
// these routines, so that tests can script them: while a DialogScript is active nothing blocks, answers
// come from its queue, every message is recorded, and a modal form is driven by a callback.

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <functional>

class QFileDialog;
class QWidget;

namespace qvn::ui {

// Modal results, with the values the windows and their callers compare against (OK 1, Cancel 2, ...).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// The icon of a message box. Custom has no icon (the plain message box).
enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// The button sets the program uses.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

// The results a button set can give, in the order the buttons stand.
QList<int> buttonResults(MsgButtons buttons);

// The title used as caption of ShowMessage boxes ("QV Stockwright Summit" in the main program). Set once at
// start.
void setApplicationTitle(const QString &title);
QString applicationTitle();

// A message box with a caption, an icon and a button set. defaultButton is the result of the button that has
// the focus (mrNone: the first button). Returns the result of the button chosen. Texts are shown exactly as
// given, as plain text.
int MessageDlg(const QString &text, const QString &caption, MsgType type, MsgButtons buttons = MsgButtons::Ok,
               int defaultButton = mrNone);

// The plain message box: no icon, OK only, the application title as caption.
void ShowMessage(const QString &text);

// A plain message box (no icon, OK only) under a caption of the caller's choice.
void ShowMessageBox(const QString &text, const QString &caption);

// Raised where the user cancelled a choice the command cannot go on without (where the first print goes): the
// command ends there and says nothing, as the user chose. The standard error box and the application's last guard
// show nothing for it.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "Cancelled by the user."; }
};

// Shows a form modally and returns its modal result (never mrNone: a form closed without a result gives
// mrCancel). A QDialog runs exec(); another widget is shown application-modal until it is hidden, its result
// read from its dynamic property "modalResult".
int ShowModal(QWidget *form);

// Shows a form modeless and brings it to the front.
void Show(QWidget *form);

// What a file dialog is for: picking a file that is there, or naming one to write.
enum class FileDialogKind { Open, Save };

// A file dialog a window makes once and keeps for its next use, Qt's own, named and captioned. It watches no folder
// until ShowModal shows it, and none once it is closed again: a dialog kept beside a busy folder (a database's
// journals, a bench's output) would otherwise read that folder again at every change, shown or not.
QFileDialog *KeptFileDialog(QWidget *parent, const QString &objectName, const QString &caption, FileDialogKind kind);

// The same for another dialog made once and kept that lists folders (the print dialog completes its file's name
// from them): from now on it watches them only while ShowModal shows it.
void WatchFoldersOnlyWhileShown(QWidget *dialog);

// Makes a window that was just shown paint itself now, before long work blocks the message loop: waits (at most
// timeoutMs) for the window system to put it on the screen, then paints it. Nothing happens to a hidden window.
void PaintNow(QWidget *window, int timeoutMs = 500);

// One message box as it was asked for, and how the script answered it.
struct RecordedMessage {
    QString text;
    QString caption;
    MsgType type = MsgType::Custom;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = mrNone;
    int result = mrNone;
    bool answered = false; // false: nothing was queued for it (a test failure)
};

// One form shown through ShowModal or Show while a script was active.
struct RecordedForm {
    QString objectName;
    QString className;
    QString windowTitle;
    bool modal = true;
    int result = mrNone;  // modal only
    bool handled = false; // modal only: a callback drove it
};

// The test stand-in for the user. Constructing one makes it active (the previous one, if any, comes back when
// it is destroyed); while it is active no message box or modal form blocks.
//
//   qvn::ui::DialogScript script;
//   script.answer(qvn::ui::mrYes);
//   script.onModal<TTermsDlg>([](TTermsDlg *d) { d->TermsLB->setCurrentRow(2); return qvn::ui::mrOk; });
//   ... run the code ...
//   QCOMPARE(script.messages().at(0).text, "Are you sure?");
//   QVN_VERIFY_DIALOG_SCRIPT(script);
class DialogScript {
public:
    using ModalHandler = std::function<int(QWidget *)>;

    // A modal handler may return this to take the form's own result (the result a button click left in it).
    static constexpr int FormResult = -1;

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // The active script, or nullptr outside tests.
    static DialogScript *current();

    // Queues the answer to the next message box; whileAsked runs while the box is up, before it is answered (a test
    // looks at what the program holds while the user reads).
    DialogScript &answer(int result, std::function<void()> whileAsked = {});
    // Message boxes whose only button is OK are answered OK without a queued answer (still recorded).
    DialogScript &autoOk(bool on = true);

    // Queues the driver of the next modal form. The form is shown (its show handlers run), the handler sets
    // its controls and returns the modal result, then the form is closed with that result. With an
    // expectedName the form's objectName or class name must match, else it is a failure.
    DialogScript &onModal(ModalHandler handler, const QString &expectedName = QString());

    // Same, for a form of class T (checked; a form of another class is a failure and gets mrCancel).
    template <class T>
    DialogScript &onModal(std::function<int(T *)> handler)
    {
        const QString name = QString::fromLatin1(T::staticMetaObject.className());
        return onModal(
            [this, handler, name](QWidget *w) -> int {
                T *form = qobject_cast<T *>(w);
                if (!form) {
                    addFailure(QStringLiteral("modal form is not a %1").arg(name));
                    return mrCancel;
                }
                return handler(form);
            },
            name);
    }
    template <class T, class F>
    DialogScript &onModal(F handler)
    {
        return onModal<T>(std::function<int(T *)>(std::move(handler)));
    }

    // What was shown.
    const QList<RecordedMessage> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    const QList<RecordedForm> &forms() const { return m_forms; }

    // Forgets what was recorded (not the queues and not the failures).
    void clearRecorded();
    // Forgets everything: queues, records and failures (after a test has checked a failure on purpose).
    void reset();

    int pendingAnswers() const { return int(m_answers.size()); }
    int pendingModals() const { return int(m_modals.size()); }

    // Failures: message boxes or modal forms with nothing queued for them, forms that did not match.
    QStringList failures() const { return m_failures; }
    void addFailure(const QString &what);

    // True when nothing failed and every queued answer and handler was used.
    bool isClean() const;
    // A readable account of what is not clean.
    QString problems() const;

    // Used by the routines above.
    int takeMessage(RecordedMessage message);
    int takeModal(QWidget *form);
    void recordModeless(QWidget *form);

private:
    struct QueuedModal {
        ModalHandler handler;
        QString expectedName;
    };
    DialogScript *m_previous = nullptr;
    struct QueuedAnswer {
        int result;
        std::function<void()> whileAsked;
    };
    std::deque<QueuedAnswer> m_answers;
    std::deque<QueuedModal> m_modals;
    QList<RecordedMessage> m_messages;
    QList<RecordedForm> m_forms;
    QStringList m_failures;
    bool m_autoOk = false;
};

} // namespace qvn::ui

// For Qt Test programs: fails the test when the script saw an unexpected box or form, or left answers unused.
#define QVN_VERIFY_DIALOG_SCRIPT(script) QVERIFY2((script).isClean(), qPrintable((script).problems()))
