#pragma once
// The user dialog "Setup User and Security Levels": login id, name, password, user id letter and the security
// boxes of one user. Its OK runs the checks of Users.h against the users table and stays open on a refusal.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "shell/session/Users.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class FrameShape;

class TSetupPW : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TSetupPW(QWidget *parent = nullptr);

    // The row being edited (empty for a new user), which the duplicate checks pass over.
    EditedUser edited;

    UserInput input() const;
    void setInput(const UserInput &input);

    // Handlers.
    void Button1Click(); // "&Ok"
    void S3Click();

    FrameShape *Shape1 = nullptr;
    FrameShape *Shape2 = nullptr;
    QLineEdit *Edit1 = nullptr; // "Login ID:", 5
    QLineEdit *Edit2 = nullptr; // "Full Name:", 50
    QLineEdit *Edit3 = nullptr; // "Password:", 20, masked; left empty when editing keeps the password
    QLineEdit *Edit4 = nullptr; // "User ID:", 1
    QList<QCheckBox *> S;       // S1 ... S9, then S10 "(A) ..."
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TSetupPW> SetupPW;
