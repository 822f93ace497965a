#pragma once
// The user list "User / Password / Security Setup": every user of the company with New, Edit and Delete through
// the user dialog, the company-wide switch that no password is asked at login, and the user count. Passwords
// are shown only as a mask.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;
class FrameShape;

namespace qvn::db {
class Table;
}
namespace qvn::ui {
class TableModel;
class TableViewLink;
} // namespace qvn::ui

class TPWSetup : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TPWSetup(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void FormClose();
    void Button1Click();      // New
    void SpeedButton2Click(); // Edit
    void Button2Click();      // Delete
    void UCountClick();

    FrameShape *Shape1 = nullptr; // over the top panel
    QPushButton *NewBtn = nullptr;
    QPushButton *EditBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *InvClose = nullptr;
    QPushButton *SpeedButton5 = nullptr; // Help
    QLabel *Label1 = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "&Do not require a password when logging in"
    QPushButton *UCount = nullptr;  // "&Current User Count"
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    qvn::ui::TableModel *m_model = nullptr;
    qvn::ui::TableViewLink *m_link = nullptr;
    bool m_open = false;
};

extern qvn::ui::FormInstance<TPWSetup> PWSetup;

// The no-password switch as the list closes: `dcprininv` of the company record follows the box (written only
// when it differs), and so does the session's NoPasswordFlag.
void ApplyNoPasswordSwitch(qvn::db::Table &global, bool noPassword);

// The work of the main window's "&User Setup/Passwords..." command, once it passed its rights test.
void ShowUserSetup();
