/*
 * Drives the backup program's window over BackupRules. The constructor builds and lays out the
 * controls, fills the hidden list box with the start folder's table files, and fills the drive box
 * with one item per drive whose data is the archive's folder. A backup or restore always goes
 * through startWork, which sets m_working, turns the controls off and shows the wait cursor, then
 * the BackupRules call, then finish, which puts the cursor back, clears m_working, shows the
 * outcome and closes the window when the outcome ends the program. While m_working is set,
 * closeEvent refuses every close.
 */
#include "backup/QVBkUp.h"

#include "backup/BackupRules.h"
#include "platform/ui/NamedControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using qvn::ui::MessageDlg;
using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

namespace {

// A sunken box frame that holds one group of the layout.
QFrame *bevel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

TQVBkUp::TQVBkUp(const QString &startFolder, const QString &programFolder, VolumeSource volumes, QWidget *parent)
    : qvn::ui::Form(parent, QString(), QFont(QStringLiteral("Tahoma"), 8)), m_startFolder(startFolder),
      m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("QVBkUp"));
    setWindowTitle(QStringLiteral("QV Stockwright Summit Backup"));
    // CustomizeWindowHint limits the title bar to the hints listed here, so the window has a
    // title, a system menu and a close button but no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The style's drive icon comes smaller than the picture's place on some styles: scaled up to fill it.
    Image1->setPixmap(style()
                          ->standardIcon(QStyle::SP_DriveHDIcon)
                          .pixmap(64, 64)
                          .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setFixedSize(64, 64);
    Label3 = qvn::ui::NamedLabel(this, "Label3", QStringLiteral("Backup Drive:"));
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    BackButn = qvn::ui::NamedButton(this, "BackButn", QStringLiteral("&Backup"));
    BackButn->setToolTip(QStringLiteral("Start Backup"));
    RestBtn = qvn::ui::NamedButton(this, "RestBtn", QStringLiteral("&Restore"));
    RestBtn->setToolTip(QStringLiteral("Restore from previous backup"));
    BkExit = new QToolButton(this);
    BkExit->setObjectName(QStringLiteral("BkExit"));
    BkExit->setToolTip(QStringLiteral("Exit Backup"));
    BkExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BkExit->setAutoRaise(true);
    Label1 = qvn::ui::NamedLabel(this, "Label1", QStringLiteral("Status:"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label4 = qvn::ui::NamedLabel(this, "Label4", QString());
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setFixedWidth(330);
    SubBackup = qvn::ui::NamedCheckBox(this, "SubBackup",
                                       QStringLiteral("Also backup critical data to a special backup sub-folder"));
    SubBackup->setChecked(true);
    Label2 = qvn::ui::NamedLabel(this, "Label2",
                                 QStringLiteral("PLEASE READ THE ONLINE HELP FOR COMPLETE INSTRUCTIONS ON HOW TO "
                                                "PROPERLY BACKUP AND SAFEGUARD YOUR DATA FILES!"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignCenter);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    // Never shown: it only holds the table file names that DoBackup reads back into the job.
    FileListBox1->hide();
    Bevel1 = bevel(this, "Bevel1");
    Bevel2 = bevel(this, "Bevel2");

    auto *drive = new QHBoxLayout;
    drive->addWidget(Label3);
    drive->addWidget(DriveComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BackButn);
    buttons->addWidget(RestBtn);
    buttons->addStretch();
    buttons->addWidget(BkExit);
    auto *group = new QVBoxLayout(Bevel1);
    group->addLayout(drive);
    group->addLayout(buttons);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Bevel1, 1);
    auto *statusBox = new QVBoxLayout(Bevel2);
    statusBox->addWidget(Label1);
    statusBox->addWidget(Label4, 0, Qt::AlignHCenter);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(SubBackup);
    main->addStretch();
    main->addWidget(Bevel2);
    main->addStretch();
    main->addWidget(Label2);
    // The window is fixed at 425 by 296, or larger in either direction when the layout's size hint
    // needs more.
    setFixedSize(sizeHint().expandedTo(QSize(425, 296)));

    // The table files are those of the folder current at the start, as the list box showed them.
    FileListBox1->addItems(TableFileNames(m_startFolder));
    // The drives come from the program folder, not the start folder. An empty VolumeSource is
    // never called and gives an empty volume list instead.
    for (const BackupDrive &d : BackupDrives(m_programFolder, volumes ? volumes() : QList<qvn::sys::Volume>()))
        DriveComboBox1->addItem(d.caption, d.folder);

    connect(BackButn, &QPushButton::clicked, this, [this] { BackButnClick(); });
    connect(RestBtn, &QPushButton::clicked, this, [this] { RestBtnClick(); });
    connect(BkExit, &QToolButton::clicked, this, [this] { BkExitClick(); });
}

void TQVBkUp::showEvent(QShowEvent *event)
{
    qvn::ui::centerOnScreen(this);
    // Each show turns the controls back on and resets the status line, whatever state an earlier
    // run left.
    enableControls(true);
    Label4->setText(QStringLiteral("Ready. Select backup or restore button..."));
    qvn::ui::Form::showEvent(event);
}

void TQVBkUp::closeEvent(QCloseEvent *event)
{
    // Nothing may end the program between a file held and its hold given back.
    if (m_working) {
        event->ignore();
        return;
    }
    qvn::ui::Form::closeEvent(event);
}

QString TQVBkUp::driveFolder() const
{
    // With no item selected the data is an invalid QVariant, so the result is an empty string.
    return DriveComboBox1->currentData().toString();
}

void TQVBkUp::enableControls(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(BkExit), static_cast<QWidget *>(BackButn),
                       static_cast<QWidget *>(DriveComboBox1), static_cast<QWidget *>(RestBtn)})
        w->setEnabled(enabled);
}

// The work that follows runs synchronously on this thread, so the window is painted at once.
// Otherwise the disabled controls and the status text would not appear before the work starts.
void TQVBkUp::startWork(const QString &status)
{
    m_working = true;
    enableControls(false);
    Label4->setText(status);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qvn::ui::PaintNow(this);
}

// The cursor is restored and m_working cleared before the message box, so the window can be closed
// afterwards. The controls stay off when the program does not end, which leaves a failed restore's
// window inert until it is closed.
void TQVBkUp::finish(const BackupOutcome &outcome)
{
    QApplication::restoreOverrideCursor();
    m_working = false;
    MessageDlg(outcome.text, outcome.caption, outcome.type);
    if (outcome.endsProgram)
        close();
}

void TQVBkUp::BackButnClick()
{
    DoBackup();
}

void TQVBkUp::DoBackup()
{
    // Both conditions are checked: the start folder must hold the users table, and it must be the
    // program's own folder. A refusal here returns before startWork, so the window stays as it
    // was.
    if (!IsDatabaseFolder(m_startFolder, m_programFolder)) {
        MessageDlg(
            QStringLiteral("I do not find the data files. This backup program MUST be in the same folder as your "
                           "database files (The *.FF2 files used by the FF Database Server)."),
            QStringLiteral("File Backup"), MsgType::Information);
        return;
    }
    const QString drive = driveFolder();
    // Cancelling returns before anything is held or changed.
    if (MessageDlg(QStringLiteral("Ready to backup files to drive %1?").arg(drive), QStringLiteral("Please Confirm"),
                   MsgType::Confirmation, MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    startWork(QStringLiteral("Backup in progress..."));
    BackupJob job;
    // The program folder is the database folder. The names are the list box's entries from
    // startup, trimmed of surrounding spaces.
    job.databaseFolder = m_programFolder;
    for (int i = 0; i < FileListBox1->count(); ++i)
        job.tableFiles.append(FileListBox1->item(i)->text().trimmed());
    job.driveFolder = drive;
    job.subFolder = SubBackup->isChecked();
    // Called by RunBackup at each step it goes on to. It rewrites the status line and repaints,
    // because no event loop runs during the work.
    finish(RunBackup(job, [this](const QString &status) {
        Label4->setText(status);
        qvn::ui::PaintNow(this);
    }));
}

void TQVBkUp::RestBtnClick()
{
    const QString drive = driveFolder();
    if (MessageDlg(QStringLiteral("Ready to RESTORE files from backup disk in drive %1. WARNING!! Your data files will "
                                  "be over-written by the backup files! Continue?")
                       .arg(drive),
                   QStringLiteral("Restore"), MsgType::Confirmation, MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    // The archive is found whatever the case of its name. When it is missing, the user is told and
    // the window is left untouched, before startWork.
    const QString archive = BackupArchivePath(drive);
    if (!QFileInfo(archive).isFile()) {
        MessageDlg(QStringLiteral("Unable to locate the backup files."), QStringLiteral("Restore"),
                   MsgType::Information);
        return;
    }
    startWork(QStringLiteral("Restoring your files..."));
    // No hooks are passed, so nothing can break the restore off between tables.
    finish(RunRestore(archive, m_programFolder));
}

void TQVBkUp::BkExitClick()
{
    // Goes through closeEvent, which ignores the close while work is running.
    close();
}
