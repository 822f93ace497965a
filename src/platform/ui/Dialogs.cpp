#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>
#include <QWindow>

namespace qvn::ui {

namespace {

QString &titleStorage()
{
    static QString title;
    return title;
}

DialogScript *&currentScript()
{
    static DialogScript *script = nullptr;
    return script;
}

QString typeName(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("warning");
    case MsgType::Error: return QStringLiteral("error");
    case MsgType::Information: return QStringLiteral("information");
    case MsgType::Confirmation: return QStringLiteral("confirmation");
    case MsgType::Custom: break;
    }
    return QStringLiteral("plain");
}

// What a box answers when nobody chose: the most cautious button it has.
int cautiousResult(MsgButtons buttons)
{
    const QList<int> results = buttonResults(buttons);
    if (results.contains(mrCancel))
        return mrCancel;
    if (results.contains(mrNo))
        return mrNo;
    return results.first();
}

QString formName(const QWidget *form)
{
    return form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className()) : form->objectName();
}

QMessageBox::StandardButton standardButton(int result)
{
    switch (result) {
    case mrOk: return QMessageBox::Ok;
    case mrCancel: return QMessageBox::Cancel;
    case mrYes: return QMessageBox::Yes;
    case mrNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int resultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrNone;
    }
}

int realMessageBox(const RecordedMessage &m)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (m.type) {
    case MsgType::Warning: icon = QMessageBox::Warning; break;
    case MsgType::Error: icon = QMessageBox::Critical; break;
    case MsgType::Information: icon = QMessageBox::Information; break;
    case MsgType::Confirmation: icon = QMessageBox::Question; break;
    case MsgType::Custom: break;
    }
    QMessageBox box(icon, m.caption, m.text, QMessageBox::NoButton, QApplication::activeWindow());
    // Texts from data (names, file names) must never be taken for markup.
    box.setTextFormat(Qt::PlainText);
    const QList<int> results = buttonResults(m.buttons);
    for (int r : results)
        box.addButton(standardButton(r));
    const int def = results.contains(m.defaultButton) ? m.defaultButton : results.first();
    box.setDefaultButton(standardButton(def));
    box.setEscapeButton(standardButton(cautiousResult(m.buttons)));
    // A short text makes a box narrower than its caption, which the title bar then cuts: the box is made wide
    // enough for the caption in a bold title font and the frame's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(m.caption) + 120;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    box.exec();
    int r = resultOf(box.standardButton(box.clickedButton()));
    if (r == mrNone)
        r = cautiousResult(m.buttons);
    return r;
}

// The program's forms are the main window's children, so the window manager keeps each above the main window and
// raises that with it, over the manager the form was opened from: for its showing, a form stands above the window
// that was active when it was asked for.
void standAboveActiveWindow(QWidget *form)
{
    QWidget *from = QApplication::activeWindow();
    if (!from)
        from = QApplication::activeModalWidget();
    if (!form->isWindow() || !from || from->window() == form || form->isAncestorOf(from))
        return;
    form->winId();
    QWindow *window = form->windowHandle();
    QWindow *above = from->window()->windowHandle();
    if (window && above)
        window->setTransientParent(above);
}

// The models that list folders in a dialog: a file dialog's own, the print dialog's completion of its file's name;
// none while the desktop's own dialog stands in for Qt's. Not those of the dialogs a window keeps among its
// children: they watch when they are shown themselves.
QList<QFileSystemModel *> folderModels(const QWidget *dialog)
{
    QList<QFileSystemModel *> own;
    if (!dialog)
        return own;
    for (QFileSystemModel *m : dialog->findChildren<QFileSystemModel *>()) {
        QObject *o = m->parent();
        while (o && !(o->isWidgetType() && static_cast<QWidget *>(o)->isWindow()))
            o = o->parent();
        if (o == dialog)
            own << m;
    }
    return own;
}

// A dialog kept for the next use would keep watching the folders it listed, and every file made or removed there (a
// database's journals, a bench's output) would have it read the whole folder again: it watches only while shown,
// and reads its folders afresh when shown again, so that files made meanwhile are listed.
class FolderWatch {
public:
    explicit FolderWatch(QWidget *form) : m_form(form)
    {
        for (QFileSystemModel *m : folderModels(form)) {
            if (!m->testOption(QFileSystemModel::DontWatchForChanges))
                continue;
            m->setOption(QFileSystemModel::DontWatchForChanges, false);
            // Leaving the folder and coming back marks it to be read again.
            const QString folder = m->rootPath();
            m->setRootPath(QString());
            m->setRootPath(folder);
        }
    }
    ~FolderWatch() { stopWatching(m_form); }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    static void stopWatching(const QWidget *form)
    {
        for (QFileSystemModel *m : folderModels(form))
            m->setOption(QFileSystemModel::DontWatchForChanges, true);
    }

private:
    QPointer<QWidget> m_form; // it may be gone by the end of its showing
};

int askMessage(RecordedMessage m)
{
    if (DialogScript *script = DialogScript::current())
        return script->takeMessage(std::move(m));
    return realMessageBox(m);
}

// Ends a local event loop when the watched widget is hidden (modal showing of a widget that is no QDialog).
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget *w, QEventLoop *loop) : m_loop(loop) { w->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)
            m_loop->quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop *m_loop;
};

int noneToCancel(int r)
{
    return r == mrNone ? int(mrCancel) : r;
}

} // namespace

QList<int> buttonResults(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {mrOk};
    case MsgButtons::OkCancel: return {mrOk, mrCancel};
    case MsgButtons::YesNo: return {mrYes, mrNo};
    case MsgButtons::YesNoCancel: return {mrYes, mrNo, mrCancel};
    }
    return {mrOk};
}

void setApplicationTitle(const QString &title)
{
    // Kept here only: as the application's display name it would be added to every window's caption by the
    // window system ("Password — QV Stockwright Summit"), and short captions would be cut.
    titleStorage() = title;
}

QString applicationTitle()
{
    if (!titleStorage().isEmpty())
        return titleStorage();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::applicationDisplayName();
    return QCoreApplication::applicationName();
}

int MessageDlg(const QString &text, const QString &caption, MsgType type, MsgButtons buttons, int defaultButton)
{
    RecordedMessage m;
    m.text = text;
    m.caption = caption;
    m.type = type;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return askMessage(std::move(m));
}

void ShowMessage(const QString &text)
{
    ShowMessageBox(text, applicationTitle());
}

void ShowMessageBox(const QString &text, const QString &caption)
{
    MessageDlg(text, caption, MsgType::Custom, MsgButtons::Ok);
}

int ShowModal(QWidget *form)
{
    if (!form)
        return mrCancel;
    if (DialogScript *script = DialogScript::current())
        return script->takeModal(form);

    standAboveActiveWindow(form);
    if (auto *dlg = qobject_cast<QDialog *>(form)) {
        const FolderWatch watch(form);
        return noneToCancel(dlg->exec());
    }

    QPointer<QWidget> guard(form);
    form->setProperty("modalResult", int(mrNone));
    const Qt::WindowModality oldModality = form->windowModality();
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(form, &loop);
    form->show();
    loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return mrCancel;
    form->setWindowModality(oldModality);
    return noneToCancel(form->property("modalResult").toInt());
}

void Show(QWidget *form)
{
    if (!form)
        return;
    if (DialogScript *script = DialogScript::current())
        script->recordModeless(form);
    form->show();
    form->raise();
    form->activateWindow();
}

QFileDialog *KeptFileDialog(QWidget *parent, const QString &objectName, const QString &caption, FileDialogKind kind)
{
    auto *dialog = new QFileDialog(parent, caption);
    dialog->setObjectName(objectName);
    // Qt's own dialog, whose folder model says when it watches; the desktop's would watch as it pleases.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const bool save = kind == FileDialogKind::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Made, it already watches the folder it starts in (the start folder); it waits for its showing.
    WatchFoldersOnlyWhileShown(dialog);
    return dialog;
}

void WatchFoldersOnlyWhileShown(QWidget *dialog)
{
    FolderWatch::stopWatching(dialog);
}

// ---------------------------------------------------------------------------------------------------------------

DialogScript::DialogScript() : m_previous(currentScript())
{
    currentScript() = this;
}

DialogScript::~DialogScript()
{
    if (!isClean())
        qWarning("DialogScript ended with problems:\n%s", qPrintable(problems()));
    currentScript() = m_previous;
}

DialogScript *DialogScript::current()
{
    return currentScript();
}

DialogScript &DialogScript::answer(int result, std::function<void()> whileAsked)
{
    m_answers.push_back(QueuedAnswer{result, std::move(whileAsked)});
    return *this;
}

DialogScript &DialogScript::autoOk(bool on)
{
    m_autoOk = on;
    return *this;
}

DialogScript &DialogScript::onModal(ModalHandler handler, const QString &expectedName)
{
    m_modals.push_back(QueuedModal{std::move(handler), expectedName});
    return *this;
}

QStringList DialogScript::messageTexts() const
{
    QStringList texts;
    for (const RecordedMessage &m : m_messages)
        texts << m.text;
    return texts;
}

void DialogScript::clearRecorded()
{
    m_messages.clear();
    m_forms.clear();
}

void DialogScript::reset()
{
    m_answers.clear();
    m_modals.clear();
    m_messages.clear();
    m_forms.clear();
    m_failures.clear();
}

void DialogScript::addFailure(const QString &what)
{
    m_failures << what;
}

bool DialogScript::isClean() const
{
    return m_failures.isEmpty() && m_answers.empty() && m_modals.empty();
}

QString DialogScript::problems() const
{
    QStringList lines = m_failures;
    if (!m_answers.empty())
        lines << QStringLiteral("%1 queued message answer(s) not used").arg(m_answers.size());
    if (!m_modals.empty())
        lines << QStringLiteral("%1 queued modal handler(s) not used").arg(m_modals.size());
    return lines.join(QLatin1Char('\n'));
}

int DialogScript::takeMessage(RecordedMessage message)
{
    const QList<int> allowed = buttonResults(message.buttons);
    if (!m_answers.empty()) {
        const QueuedAnswer queued = std::move(m_answers.front());
        m_answers.pop_front();
        if (queued.whileAsked)
            queued.whileAsked();
        const int r = queued.result;
        message.answered = true;
        message.result = r;
        if (!allowed.contains(r)) {
            addFailure(QStringLiteral("answer %1 is not a button of the %2 box \"%3\"")
                           .arg(r)
                           .arg(typeName(message.type), message.text));
            message.result = cautiousResult(message.buttons);
        }
    } else if (m_autoOk && message.buttons == MsgButtons::Ok) {
        message.answered = true;
        message.result = mrOk;
    } else {
        addFailure(QStringLiteral("unexpected %1 box \"%2\" (caption \"%3\")")
                       .arg(typeName(message.type), message.text, message.caption));
        message.result = cautiousResult(message.buttons);
    }
    m_messages << message;
    return message.result;
}

int DialogScript::takeModal(QWidget *form)
{
    RecordedForm rec;
    rec.objectName = form->objectName();
    rec.className = QString::fromLatin1(form->metaObject()->className());
    rec.windowTitle = form->windowTitle();
    rec.modal = true;
    const qsizetype index = m_forms.size();
    m_forms << rec;

    auto finish = [&](int r, bool handled) {
        m_forms[index].result = r;
        m_forms[index].handled = handled;
        return r;
    };

    if (m_modals.empty()) {
        addFailure(QStringLiteral("unexpected modal form %1").arg(formName(form)));
        return finish(mrCancel, false);
    }
    QueuedModal queued = std::move(m_modals.front());
    m_modals.pop_front();
    if (!queued.expectedName.isEmpty() && queued.expectedName != rec.objectName &&
        !form->inherits(queued.expectedName.toLatin1().constData())) {
        addFailure(
            QStringLiteral("modal form %1 shown where %2 was expected").arg(formName(form), queued.expectedName));
        return finish(mrCancel, false);
    }

    QPointer<QWidget> guard(form);
    auto *dlg = qobject_cast<QDialog *>(form);
    if (dlg)
        dlg->setResult(mrNone);
    else
        form->setProperty("modalResult", int(mrNone));
    form->show();

    int r = queued.handler(form);
    if (!guard)
        return finish(noneToCancel(r == FormResult ? int(mrNone) : r), true);
    if (r == FormResult) {
        r = dlg ? dlg->result() : form->property("modalResult").toInt();
        if (r == mrNone && form->isVisible())
            addFailure(QStringLiteral("modal form %1 was left open without a result").arg(formName(form)));
    }
    r = noneToCancel(r);
    if (dlg) {
        if (dlg->isVisible())
            dlg->done(r);
        else
            dlg->setResult(r);
    } else {
        form->setProperty("modalResult", r);
        form->hide();
    }
    return finish(r, true);
}

void DialogScript::recordModeless(QWidget *form)
{
    RecordedForm rec;
    rec.objectName = form->objectName();
    rec.className = QString::fromLatin1(form->metaObject()->className());
    rec.windowTitle = form->windowTitle();
    rec.modal = false;
    m_forms << rec;
}

void PaintNow(QWidget *window, int timeoutMs)
{
    if (!window || !window->isVisible())
        return;
    QElapsedTimer waited;
    waited.start();
    while ((!window->windowHandle() || !window->windowHandle()->isExposed()) && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace qvn::ui
