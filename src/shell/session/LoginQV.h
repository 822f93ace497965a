#pragma once
// The login dialog: the user's login id and password, and the server's name and address.

#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TLoginQV : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TLoginQV(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void Button1Click();
    void HelpBtnClick();

    QTabWidget *PageControl1 = nullptr;
    QWidget *loginsheet = nullptr; // "  &User Login  "
    QLineEdit *ulogin = nullptr;   // "Your User ID:", 5 characters
    QLineEdit *upw = nullptr;      // "Your Password ( if required ):", 20 characters, shown as "@"
    QLabel *PWNote1 = nullptr;
    QWidget *TabSheet2 = nullptr; // "  &Server Connection Setup  "
    QLineEdit *Serv = nullptr;    // "QV Server Name:", 15 characters
    QLineEdit *NBIP = nullptr;    // "QV Server IP Address:", 30 characters
    QLabel *Label4 = nullptr;
    QPushButton *Button1 = nullptr; // "&Login"
    QPushButton *Button2 = nullptr; // "&Cancel"
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TLoginQV *LoginQV;

inline constexpr char kLoginRequiredText[] = "Your user id login is required.";
