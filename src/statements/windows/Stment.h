#pragma once
// The window "Customer Statement": one customer's statement as LoadStatement left it (StmtSheet), with the box
// "Show Unpaid Records Only" that reloads it, and the Print and Send to PDF buttons. It is made at start-up and
// lives until the program ends; the batch run loads statements without ever showing it.
//
// What must not be missed: closing the window unticks the box, so an interactive statement starts with every
// document unless a batch run left only the unpaid ones asked for.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QCheckBox;
class QLabel;
class QStatusBar;
class QTableWidget;
class QToolButton;

class TStment : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TStment(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void FormClose();
    void CheckBox1Click();
    void PrinStButnClick();
    void PDFStmntClick();
    void SpeedButton3Click();

    // Shows StmtSheet and the aging in the controls.
    void showSheet();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr; // "Customer Number:"
    QLabel *CNoLabel = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "&Show Unpaid Records Only"
    QToolButton *PrinStButn = nullptr;
    QToolButton *PDFStmnt = nullptr;
    QToolButton *SpeedButton2 = nullptr; // close
    QToolButton *SpeedButton3 = nullptr; // help
    QTableWidget *S1Grid = nullptr;
    QLabel *LA1 = nullptr;
    QLabel *LA2 = nullptr;
    QLabel *LA3 = nullptr;
    QLabel *LA4 = nullptr;
    QStatusBar *CSBar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void setColumnWidths();
    // Widens the window (within the screen) until the grid shows every column whole.
    void fitWidthToColumns();
};

extern qvn::ui::FormInstance<TStment> Stment;

// The View Statement command of the customer manager on its current customer (the data module's `Customer` on
// the customer's record): loads the statement, says so when there is no activity, else shows the window modally.
// The manager has refused an empty record and a user without the right first.
void ViewCustomerStatement();
