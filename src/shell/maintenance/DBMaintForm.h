#pragma once
// The database repair window "Database Repair": Rebuild Databases runs the repair (DatabaseRepair.h) on the
// data module's database and server, showing the section and step it is at; the window closes itself at the
// end. While the repair runs neither button nor the window's close box ends it.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;
class QProgressBar;
class QPushButton;

inline constexpr char kRebuildCompleteText[] = "Rebuild complete.";

class TDBMaintForm : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TDBMaintForm(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void Button1Click(); // the repair
    void Button2Click(); // close
    void Button3Click(); // help

    bool isWorking() const { return m_working; }

    QLabel *Label2 = nullptr; // the section
    QLabel *Label1 = nullptr; // the step
    QProgressBar *Gauge1 = nullptr;
    QPushButton *Button1 = nullptr; // "Rebuild Databases"
    QPushButton *Button2 = nullptr; // "&Close"
    QPushButton *Button3 = nullptr; // "&Help"

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_working = false;
};

extern qvn::ui::FormInstance<TDBMaintForm> DBMaintForm;
