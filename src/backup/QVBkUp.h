#pragma once
// The backup program's only window "QV Stockwright Summit Backup": a drive box, Backup, Restore and Exit. The
// table files are listed from the folder the program started in; the work itself is BackupRules'. A backup
// or restore ends the program once its result is told, except when it was refused before anything was
// touched (not a database folder, no archive on the drive), which leaves the window as it was, or a restore
// failed, which leaves it open with its controls off until the user closes it.

#include "platform/sys/Volumes.h"
#include "platform/ui/Form.h"

#include <QList>
#include <QString>

#include <functional>

struct BackupOutcome;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

class TQVBkUp : public qvn::ui::Form {
    Q_OBJECT
public:
    // Where the mounted volumes come from (tests put folders of their own in).
    using VolumeSource = std::function<QList<qvn::sys::Volume>()>;

    // startFolder: the folder current at the program's start; programFolder: the folder of its executable.
    TQVBkUp(const QString &startFolder, const QString &programFolder, VolumeSource volumes = qvn::sys::UserVolumes,
            QWidget *parent = nullptr);

    // Handlers.
    void BackButnClick();
    void RestBtnClick();
    void BkExitClick();

    QLabel *Image1 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *DriveComboBox1 = nullptr;
    QPushButton *BackButn = nullptr;
    QPushButton *RestBtn = nullptr;
    QToolButton *BkExit = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *SubBackup = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QFrame *Bevel2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void DoBackup();
    QString driveFolder() const;
    void enableControls(bool enabled);
    void startWork(const QString &status);
    void finish(const BackupOutcome &outcome);

    QString m_startFolder;
    QString m_programFolder;
    bool m_working = false;
};
