// Scripted message boxes and modal showing: queued answers, recorded texts, modal forms driven by callbacks,
// and loud failure (never blocking) when a box or form comes that the test did not expect.

#include "platform/ui/Dialogs.h"
#include "support/ProcessState.h"
#include "support/WindowChecks.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace qvn::ui;
using qvn::test::AllWatches;
using qvn::test::FolderWatches;

Q_DECLARE_METATYPE(qvn::ui::MsgButtons)
Q_DECLARE_METATYPE(qvn::ui::FileDialogKind)

namespace {

// A small modal dialog as the program's windows are built: a named edit box and an OK button that validates.
class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog()
    {
        setObjectName(QStringLiteral("NameDlg"));
        setWindowTitle(QStringLiteral("Enter Name"));
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("NameEdit"));
        ok = new QPushButton(QStringLiteral("&Ok"), this);
        ok->setObjectName(QStringLiteral("OKBtn"));
        layout->addWidget(edit);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] {
            if (edit->text().trimmed().isEmpty()) {
                MessageDlg(QStringLiteral("A name is required."), QStringLiteral("Invalid Name"), MsgType::Information);
                return; // stays open
            }
            done(mrOk);
        });
    }
    QLineEdit *edit;
    QPushButton *ok;
    int shown = 0;

protected:
    void showEvent(QShowEvent *e) override
    {
        ++shown;
        edit->clear();
        QDialog::showEvent(e);
    }
};

class OtherDialog : public QDialog {
    Q_OBJECT
};

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }
    void queuedAnswers_data();
    void queuedAnswers();
    void recordsMessagesExactly();
    void showMessageUsesApplicationTitle();
    void unexpectedMessageFailsWithoutBlocking_data();
    void unexpectedMessageFailsWithoutBlocking();
    void autoOkOnlyForOkBoxes();
    void unusedAnswerIsNotClean();
    void modalFormDrivenByCallback();
    void modalValidationKeepsFormOpen();
    void modalNestedInOrder();
    void modalWrongFormIsFailure();
    void unexpectedModalIsNotShown();
    void modelessShowIsRecorded();
    void scriptsNest();
    void realMessageBoxIsPlainText();
    void realModalWidgetWithoutDialog();
    void realModalDialogClosedGivesCancel();
    void realModalStandsAboveTheWindowItWasOpenedFrom();
    void realFileDialogWatchesItsFolderOnlyWhileShown();
    void keptFileDialogWatchesNothingUntilShown_data();
    void keptFileDialogWatchesNothingUntilShown();
    void keptFileDialogsOfAShownWindowWatchNothing();
};

void TestDialogs::queuedAnswers_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("clean");

    QTest::newRow("ok") << MsgButtons::Ok << int(mrOk) << int(mrOk) << true;
    QTest::newRow("ok-cancel cancel") << MsgButtons::OkCancel << int(mrCancel) << int(mrCancel) << true;
    QTest::newRow("yes-no no") << MsgButtons::YesNo << int(mrNo) << int(mrNo) << true;
    QTest::newRow("yes-no-cancel yes") << MsgButtons::YesNoCancel << int(mrYes) << int(mrYes) << true;
    // An answer the box has no button for is a test fault: it is reported and the cautious button is taken.
    QTest::newRow("yes on ok box") << MsgButtons::Ok << int(mrYes) << int(mrOk) << false;
    QTest::newRow("ok on yes-no box") << MsgButtons::YesNo << int(mrOk) << int(mrNo) << false;
    QTest::newRow("cancel on yes-no box") << MsgButtons::YesNo << int(mrCancel) << int(mrNo) << false;
}

void TestDialogs::queuedAnswers()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(int, answer);
    QFETCH(int, expected);
    QFETCH(bool, clean);

    DialogScript script;
    script.answer(answer);
    QCOMPARE(MessageDlg(QStringLiteral("Continue?"), QStringLiteral("Please Confirm"), MsgType::Confirmation, buttons),
             expected);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).result, expected);
    QCOMPARE(script.isClean(), clean);
    script.reset(); // the failure was the point of the row
}

void TestDialogs::recordsMessagesExactly()
{
    DialogScript script;
    script.answer(mrOk).answer(mrCancel);
    // Texts go through untouched: no punctuation added, markup not interpreted, blanks kept.
    const QString text = QStringLiteral("You are not authorized to access the forms settings");
    MessageDlg(text, QStringLiteral("System Security: 2"), MsgType::Error);
    MessageDlg(QStringLiteral("  <b>x</b> & y "), QStringLiteral("Filter Selection Empty"), MsgType::Confirmation,
               MsgButtons::OkCancel, mrCancel);

    QCOMPARE(script.messages().size(), 2);
    const RecordedMessage &a = script.messages().at(0);
    QCOMPARE(a.text, text);
    QCOMPARE(a.caption, QStringLiteral("System Security: 2"));
    QCOMPARE(a.type, MsgType::Error);
    QCOMPARE(a.buttons, MsgButtons::Ok);
    QVERIFY(a.answered);
    const RecordedMessage &b = script.messages().at(1);
    QCOMPARE(b.text, QStringLiteral("  <b>x</b> & y "));
    QCOMPARE(b.type, MsgType::Confirmation);
    QCOMPARE(b.buttons, MsgButtons::OkCancel);
    QCOMPARE(b.defaultButton, int(mrCancel));
    QCOMPARE(b.result, int(mrCancel));
    QCOMPARE(script.messageTexts(), QStringList({text, QStringLiteral("  <b>x</b> & y ")}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::showMessageUsesApplicationTitle()
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    setApplicationTitle(QStringLiteral("QV Stockwright Summit"));
    DialogScript script;
    script.autoOk();
    ShowMessage(QStringLiteral("Did not find invoice header record."));
    ShowMessageBox(QStringLiteral("Server not found."), QStringLiteral("Start"));
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, MsgType::Custom);
    QCOMPARE(script.messages().at(0).buttons, MsgButtons::Ok);
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Start"));
    QCOMPARE(script.messages().at(1).type, MsgType::Custom);
    // The title is not the display name, which the window system would add to every caption.
    QCOMPARE(QGuiApplication::applicationDisplayName(), displayName);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::unexpectedMessageFailsWithoutBlocking_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<int>("expected");
    // Nobody chose: the box gives its most cautious answer, so no unasked-for action follows.
    QTest::newRow("ok") << MsgButtons::Ok << int(mrOk);
    QTest::newRow("ok-cancel") << MsgButtons::OkCancel << int(mrCancel);
    QTest::newRow("yes-no") << MsgButtons::YesNo << int(mrNo);
    QTest::newRow("yes-no-cancel") << MsgButtons::YesNoCancel << int(mrCancel);
}

void TestDialogs::unexpectedMessageFailsWithoutBlocking()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(int, expected);
    DialogScript script;
    QCOMPARE(MessageDlg(QStringLiteral("Delete?"), QStringLiteral("Please Confirm"), MsgType::Confirmation, buttons),
             expected);
    QVERIFY(!script.isClean());
    QCOMPARE(script.failures().size(), 1);
    QVERIFY(script.failures().at(0).contains(QStringLiteral("Delete?")));
    QCOMPARE(script.messages().size(), 1);
    QVERIFY(!script.messages().at(0).answered);
    script.reset();
}

void TestDialogs::autoOkOnlyForOkBoxes()
{
    DialogScript script;
    script.autoOk();
    ShowMessage(QStringLiteral("one"));
    MessageDlg(QStringLiteral("two"), QStringLiteral("c"), MsgType::Warning);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // A question still needs its answer.
    QCOMPARE(MessageDlg(QStringLiteral("three?"), QStringLiteral("c"), MsgType::Confirmation, MsgButtons::OkCancel),
             int(mrCancel));
    QVERIFY(!script.isClean());
    script.reset();
}

void TestDialogs::unusedAnswerIsNotClean()
{
    DialogScript script;
    script.answer(mrYes);
    QVERIFY(!script.isClean());
    QVERIFY(script.problems().contains(QStringLiteral("1 queued message answer")));
    QCOMPARE(script.pendingAnswers(), 1);
    MessageDlg(QStringLiteral("q"), QStringLiteral("c"), MsgType::Confirmation, MsgButtons::YesNo);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::modalFormDrivenByCallback()
{
    NameDialog dlg;
    DialogScript script;
    bool visibleInside = false;
    script.onModal<NameDialog>([&](NameDialog *d) {
        visibleInside = d->isVisible();
        d->findChild<QLineEdit *>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Smith"));
        d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&dlg), int(mrOk));
    QVERIFY(visibleInside);
    QCOMPARE(dlg.shown, 1); // its show handler ran before the callback
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.edit->text(), QStringLiteral("Smith"));
    QCOMPARE(script.forms().size(), 1);
    QCOMPARE(script.forms().at(0).objectName, QStringLiteral("NameDlg"));
    QCOMPARE(script.forms().at(0).windowTitle, QStringLiteral("Enter Name"));
    QCOMPARE(script.forms().at(0).result, int(mrOk));
    QVERIFY(script.forms().at(0).handled);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::modalValidationKeepsFormOpen()
{
    NameDialog dlg;
    DialogScript script;
    script.answer(mrOk);
    bool stillOpen = false;
    script.onModal(
        [&](QWidget *w) {
            auto *d = static_cast<NameDialog *>(w);
            d->ok->click(); // empty name: refused, the dialog stays open
            stillOpen = d->isVisible() && d->result() == mrNone;
            return int(mrCancel);
        },
        QStringLiteral("NameDlg"));
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QVERIFY(stillOpen);
    QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("A name is required.")});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Invalid Name"));
    QVERIFY(!dlg.isVisible()); // closed by ShowModal with the callback's result
    QCOMPARE(dlg.result(), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::modalNestedInOrder()
{
    NameDialog outer;
    NameDialog inner;
    inner.setObjectName(QStringLiteral("InnerDlg"));
    DialogScript script;
    QStringList order;
    script.onModal(
        [&](QWidget *) {
            order << QStringLiteral("outer");
            MessageDlg(QStringLiteral("Pick?"), QStringLiteral("c"), MsgType::Confirmation, MsgButtons::YesNo);
            order << QStringLiteral("inner=%1").arg(ShowModal(&inner));
            return int(mrOk);
        },
        QStringLiteral("NameDlg"));
    script.answer(mrYes);
    script.onModal(
        [&](QWidget *) {
            order << QStringLiteral("inner");
            return int(mrNo);
        },
        QStringLiteral("InnerDlg"));
    QCOMPARE(ShowModal(&outer), int(mrOk));
    QCOMPARE(order, QStringList({QStringLiteral("outer"), QStringLiteral("inner"), QStringLiteral("inner=7")}));
    QCOMPARE(script.forms().size(), 2);
    QCOMPARE(script.forms().at(0).objectName, QStringLiteral("NameDlg"));
    QCOMPARE(script.forms().at(0).result, int(mrOk));
    QCOMPARE(script.forms().at(1).result, int(mrNo));
    QCOMPARE(script.messages().at(0).result, int(mrYes));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::modalWrongFormIsFailure()
{
    OtherDialog other;
    other.setObjectName(QStringLiteral("Other"));
    DialogScript script;
    bool ran = false;
    script.onModal<NameDialog>([&](NameDialog *) {
        ran = true;
        return int(mrOk);
    });
    QCOMPARE(ShowModal(&other), int(mrCancel));
    QVERIFY(!ran);
    QVERIFY(!script.isClean());
    QVERIFY(script.problems().contains(QStringLiteral("Other")));
    script.reset();
}

void TestDialogs::unexpectedModalIsNotShown()
{
    NameDialog dlg;
    DialogScript script;
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QCOMPARE(dlg.shown, 0);
    QVERIFY(!script.isClean());
    QVERIFY(script.failures().at(0).contains(QStringLiteral("NameDlg")));
    QCOMPARE(script.forms().size(), 1);
    QVERIFY(!script.forms().at(0).handled);
    script.reset();
}

void TestDialogs::modelessShowIsRecorded()
{
    NameDialog dlg;
    DialogScript script;
    Show(&dlg);
    QVERIFY(dlg.isVisible());
    QCOMPARE(script.forms().size(), 1);
    QVERIFY(!script.forms().at(0).modal);
    dlg.hide();
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestDialogs::scriptsNest()
{
    QVERIFY(!DialogScript::current());
    {
        DialogScript outer;
        outer.answer(mrYes);
        {
            DialogScript inner;
            QCOMPARE(DialogScript::current(), &inner);
            inner.answer(mrNo);
            QCOMPARE(MessageDlg(QStringLiteral("a"), QStringLiteral("c"), MsgType::Confirmation, MsgButtons::YesNo),
                     int(mrNo));
            QVN_VERIFY_DIALOG_SCRIPT(inner);
        }
        QCOMPARE(DialogScript::current(), &outer);
        QCOMPARE(MessageDlg(QStringLiteral("b"), QStringLiteral("c"), MsgType::Confirmation, MsgButtons::YesNo),
                 int(mrYes));
        QVN_VERIFY_DIALOG_SCRIPT(outer);
    }
    QVERIFY(!DialogScript::current());
}

// Without a script the real QMessageBox runs; a zero timer inside its event loop inspects it and answers.
void TestDialogs::realMessageBoxIsPlainText()
{
    QVERIFY(!DialogScript::current());
    QString seenText, seenTitle;
    Qt::TextFormat seenFormat = Qt::AutoText;
    int buttonCount = 0;
    QTimer::singleShot(0, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                seenText = box->text();
                seenTitle = box->windowTitle();
                seenFormat = box->textFormat();
                buttonCount = int(box->buttons().size());
                box->button(QMessageBox::No)->click();
                return;
            }
        }
    });
    const int r = MessageDlg(QStringLiteral("<i>Sure?</i>"), QStringLiteral("Customer List"), MsgType::Confirmation,
                             MsgButtons::YesNoCancel, mrNo);
    QCOMPARE(r, int(mrNo));
    QCOMPARE(seenText, QStringLiteral("<i>Sure?</i>"));
    QCOMPARE(seenTitle, QStringLiteral("Customer List"));
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(buttonCount, 3);
}

void TestDialogs::realModalWidgetWithoutDialog()
{
    QWidget form;
    QTimer::singleShot(0, this, [&] {
        form.setProperty("modalResult", int(mrYes));
        form.hide();
    });
    QCOMPARE(ShowModal(&form), int(mrYes));
}

void TestDialogs::realModalDialogClosedGivesCancel()
{
    QDialog dlg;
    QTimer::singleShot(0, this, [&] { dlg.reject(); });
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
}

// The forms are children of the main window; one opened from a manager must stand above that manager, or the window
// manager brings the main window up over it.
void TestDialogs::realModalStandsAboveTheWindowItWasOpenedFrom()
{
    QWidget mainWindow;
    QWidget manager(&mainWindow, Qt::Window);
    QDialog form(&mainWindow);
    mainWindow.show();
    manager.show();
    QApplication::setActiveWindow(&manager);
    QVERIFY(QTest::qWaitForWindowActive(&manager));
    QWindow *above = nullptr;
    QTimer::singleShot(0, this, [&] {
        above = form.windowHandle()->transientParent();
        form.reject();
    });
    ShowModal(&form);
    QCOMPARE(above, manager.windowHandle());
}

// A file dialog kept for the next use: while shown it lists what is in its folder and follows changes there; once
// closed it watches nothing (each change would have it read the folder again), and shown again it lists the files
// made meanwhile.
void TestDialogs::realFileDialogWatchesItsFolderOnlyWhileShown()
{
    QTemporaryDir folder;
    const auto make = [&](const char *name) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    make("a.csv");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder.path());
    auto *model = dialog.findChild<QFileSystemModel *>();
    QVERIFY(model);
    const auto listed = [&] { return model->rowCount(model->index(folder.path())); };
    QList<int> seen;
    const auto whileShown = [&](const std::function<void()> &step) {
        QTimer::singleShot(0, this, [&] {
            seen << (model->testOption(QFileSystemModel::DontWatchForChanges) ? -1 : 0);
            step();
            dialog.reject();
        });
        ShowModal(&dialog);
    };
    whileShown([&] {
        QTest::qWaitFor([&] { return listed() == 1; }, 5000);
        seen << listed();
    });
    QVERIFY(model->testOption(QFileSystemModel::DontWatchForChanges));
    make("b.csv");
    whileShown([&] {
        QTest::qWaitFor([&] { return listed() == 2; }, 5000);
        seen << listed();
        make("c.csv");
        QTest::qWaitFor([&] { return listed() == 3; }, 5000);
        seen << listed();
    });
    QVERIFY(model->testOption(QFileSystemModel::DontWatchForChanges));
    // Watching while shown (0), then the files listed: a.csv; b.csv made while closed; c.csv made while shown.
    QCOMPARE(seen, (QList<int>{0, 1, 0, 2, 3}));
}

void TestDialogs::keptFileDialogWatchesNothingUntilShown_data()
{
    QTest::addColumn<FileDialogKind>("kind");
    QTest::newRow("open") << FileDialogKind::Open;
    QTest::newRow("save") << FileDialogKind::Save;
}

// A file dialog a window makes and keeps watches nothing before its first showing: not the folder it starts in (the
// start folder, beside the database's journals), nor the one it is set to; shown, it watches its folder, and closed,
// nothing again. The watches counted as the system keeps them.
void TestDialogs::keptFileDialogWatchesNothingUntilShown()
{
    QFETCH(FileDialogKind, kind);
    QTemporaryDir folder;
    QVERIFY(QFile(folder.filePath(QStringLiteral("a.csv"))).open(QIODevice::WriteOnly));
    const QString start = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(start); });
    const int held = AllWatches();
    const std::unique_ptr<QFileDialog> dialog(
        KeptFileDialog(nullptr, QStringLiteral("SaveDialog1"), QStringLiteral("Save As"), kind));
    QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog1"));
    QCOMPARE(dialog->acceptMode(), kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(AllWatches(), held);
    // Set to its folder before it is shown, as the windows do: it reads the folder, and watches it not.
    dialog->setDirectory(folder.path());
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    QVERIFY(QTest::qWaitFor([&] { return model->rowCount(model->index(folder.path())) == 1; }, 5000));
    QCOMPARE(AllWatches(), held);
    int whileShown = -1;
    QTimer::singleShot(0, this, [&] {
        whileShown = FolderWatches(folder.path());
        dialog->reject();
    });
    ShowModal(dialog.get());
    QCOMPARE(whileShown, 1);
    QCOMPARE(AllWatches(), held);
}

// A window shown with the file dialogs it keeps among its children (the label wizard keeps six): they watch nothing
// while the window shows, only when they are shown themselves.
void TestDialogs::keptFileDialogsOfAShownWindowWatchNothing()
{
    QTemporaryDir folder;
    QDialog window;
    for (const FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save})
        KeptFileDialog(&window, QStringLiteral("Kept"), QStringLiteral("Kept"), kind)->setDirectory(folder.path());
    const int held = AllWatches();
    int whileShown = -1;
    QTimer::singleShot(0, this, [&] {
        whileShown = AllWatches();
        window.reject();
    });
    ShowModal(&window);
    QCOMPARE(whileShown, held);
    QCOMPARE(AllWatches(), held);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
