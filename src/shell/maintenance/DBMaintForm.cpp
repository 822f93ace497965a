/*
 * Runs the database repair window. Each showing clears the captions and gauge and enables the
 * buttons. Rebuild Databases then runs RepairDatabase on the data module's database and server
 * engine. Its progress callbacks feed the two captions and the gauge and let pending events run.
 * While the repair works, m_working makes reject and closeEvent refuse to close the window, and
 * Rebuild and Close are disabled. At the end the window gets mrOk on success or mrAbort on
 * failure, and any failure message comes after that.
 */
#include "shell/maintenance/DBMaintForm.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/maintenance/DatabaseRepair.h"
#include "shell/session/DataModule.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

qvn::ui::FormInstance<TDBMaintForm> DBMaintForm;

TDBMaintForm::TDBMaintForm(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("DBMaintForm"));
    setWindowTitle(QStringLiteral("Database Repair"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Room for the captions before they are written, so the window keeps its size while the repair runs.
    for (QLabel *l : {Label2, Label1})
        l->setMinimumHeight(l->fontMetrics().height() + 4);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Button1 = new QPushButton(QStringLiteral("Rebuild Databases"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("&Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("&Help"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Label2);
    main->addWidget(Label1);
    main->addWidget(Gauge1);
    main->addLayout(buttons);
    setMinimumWidth(380);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TDBMaintForm::showEvent(QShowEvent *event)
{
    // Resetting on every showing means a second run starts from a blank window with Rebuild
    // enabled again.
    FormShow();
    qvn::ui::Form::showEvent(event);
}

void TDBMaintForm::FormShow()
{
    Label1->clear();
    Label2->clear();
    Gauge1->setValue(0);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
}

void TDBMaintForm::Button1Click()
{
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    // Set before any events are processed, because the progress callbacks let close attempts reach
    // reject() and closeEvent() while the repair runs.
    m_working = true;
    Label2->setText(QStringLiteral("Initialize..."));

    RepairProgress progress;
    progress.section = [this](const QString &text) {
        Label2->setText(text);
        // Events are processed after each text so the caption paints at once; close attempts made
        // during the repair arrive here too.
        ProcessMessages();
    };
    progress.step = [this](const QString &text) {
        Label1->setText(text);
        ProcessMessages();
    };
    // The gauge only takes the value here; it repaints at the next callback that processes events.
    progress.percent = [this](int value) { Gauge1->setValue(value); };
    progress.poll = [] { ProcessMessages(); };

    std::exception_ptr failure;
    try {
        // A missing data module is treated as a failure like any other and goes through the same
        // reporting path.
        if (!DataModule1)
            throw std::runtime_error("There is no connection to the database server.");
        RepairDatabase(*DataModule1->ThisDB, *DataModule1->serverEngine(), progress);
    } catch (...) {
        // Reported once the window is closed, as the last thing the repair shows.
        failure = std::current_exception();
    }

    m_working = false;
    // Only Close comes back. Rebuild stays disabled until the next showing resets it.
    Button2->setEnabled(true);
    Label1->clear();
    if (!failure) {
        Label2->setText(QStringLiteral("Operation Complete"));
        ProcessMessages();
        // Said only when every step went through: a repair that stopped is no rebuild.
        qvn::ui::ShowMessage(QString::fromLatin1(kRebuildCompleteText));
    }
    Gauge1->setValue(0);
    // mrAbort lets the caller tell a failed repair apart from one closed with Close, which gives
    // mrCancel.
    setModalResult(failure ? qvn::ui::mrAbort : qvn::ui::mrOk);
    if (failure) {
        try {
            // Rethrowing turns the stored failure back into an exception so that ShowStandardError
            // can show its message.
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            ShowStandardError(e);
        }
    }
}

void TDBMaintForm::Button2Click()
{
    setModalResult(qvn::ui::mrCancel);
}

void TDBMaintForm::Button3Click()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Database Repair"));
}

void TDBMaintForm::reject()
{
    // While the repair runs, rejection is ignored and the window stays open; otherwise the base
    // class rejects as usual.
    if (!m_working)
        qvn::ui::Form::reject();
}

void TDBMaintForm::closeEvent(QCloseEvent *event)
{
    if (m_working) {
        // Ignoring the event rather than accepting it keeps the window open, and the repair
        // carries on.
        event->ignore();
        return;
    }
    qvn::ui::Form::closeEvent(event);
}
