#pragma once
// The dialog "SMTP Email Settings": server, port, return address and the optional login of the workstation's
// SMTP sending. The program start loads "SetEM.qvs" into SmtpConfig (SmtpSettings.h, LoadSmtpSettingsAtStart)
// and the dialog is made when first reached; every showing loads the file again;
// confirming (with "&OK" or the window's close box) checks the input and saves it; "&Cancel" writes nothing.
// Outside a showing the boxes show SmtpConfig, which is what the senders use.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "shell/settings/SmtpSettings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEmailConfig : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TEmailConfig(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void CheckBox1Click();
    void OKBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();

    // The settings as the boxes hold them.
    SmtpSettings shownSettings() const;
    void showSettings(const SmtpSettings &settings);

    QLabel *Heading = nullptr;  // "Email Connection Setup"
    QLineEdit *Edit1 = nullptr; // "SMTP Server:", 60
    QLineEdit *Edit2 = nullptr; // "Port:", 5
    QLineEdit *Edit3 = nullptr; // "Your return email address:", 60
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "My ISP requires me to use email authentication"
    QLabel *Label5 = nullptr;       // "Your User Login:"
    QLineEdit *Edit5 = nullptr;     // 60
    QLabel *Label6 = nullptr;       // "Your Password:"
    QLineEdit *Edit6 = nullptr;     // 60, every character shown as "@"
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Checks, then saves; false (the dialog stays open) when a check or the write failed.
    bool confirm();
    void enableLogin(bool on);
};

extern qvn::ui::FormInstance<TEmailConfig> EmailConfig;

// The program start's load of "SetEM.qvs" into SmtpConfig: the senders use it before the dialog is ever made.
void LoadSmtpSettingsAtStart();

// Whether closing the dialog saves: set by its showing, cleared by "&Cancel".
extern bool EmailConfigSave;

// The main window's "SMTP &Email Setup (Local) ..." command.
void ShowEmailSetup();
