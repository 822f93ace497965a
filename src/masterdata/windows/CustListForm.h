#pragma once
// The Customer Manager "Customer Manager": the party manager over table `Customer`, and the customer pick list of
// the invoice editor, the payments and the label wizard. Besides the shared commands it has the customer's
// statement and batch statements, and the hidden work grid of the statement runs.
//
// A customer picked in pick mode also puts its four shipping lines into the shipping address dialog (ShipWin).

#include "masterdata/windows/PartyListForm.h"
#include "platform/ui/FormInstance.h"

#include <functional>

class QTableWidget;
class TCustListForm;

// The statement commands stand above the managers; the main program sets them at start. Without them the commands
// say they are not available.
extern std::function<void()> ViewStatementHook;                  // View Statement on the current customer
extern std::function<void(TCustListForm *)> BatchStatementsHook; // the batch statement run

// The pick-list globals (see TPartyListForm for the protocol).
extern bool CustPickMode;     // set by a picker; the window is then a pick list; a pick clears it
extern bool CustPicked;       // set by a pick; a picker clears it before showing the window
extern QString CustGotoNo;    // 10: the customer the window shows first; the last one added, edited, found or picked
extern PartyPick CustPick;    // the picked customer
extern QString CustViewIndex; // 6: "cname" or "custno"

class TCustListForm : public TPartyListForm {
    Q_OBJECT
public:
    explicit TCustListForm(QWidget *parent = nullptr);

    // Handlers of the customer's own commands.
    void BtnStmentClick();     // View Statement
    void BatchStatButnClick(); // Batch Statements

    QToolButton *BtnStment = nullptr;     // "View/Print Statement"
    QToolButton *BatchStatButn = nullptr; // "Batch Statements"
    QTableWidget *OpenInv = nullptr;      // hidden: three columns of open items (number, category, balance)

protected:
    void openedOutsidePickMode() override;
    void pickedInPickMode() override;
    QStringList recordBalanceLines() override;
};

extern qvn::ui::FormInstance<TCustListForm> CustListForm;
