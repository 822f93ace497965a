#pragma once
// The customer editor "Edit Record" (the Customer Manager captions it "Add Customer" or "Edit Customer"): the
// party editor with the customer's words, its credit limit and the box that prints the notes on statements.

#include "masterdata/windows/PartyEditDlg.h"
#include "platform/ui/FormInstance.h"

// The upper-cased number of the customer being edited (at most 9 characters), or "0" while a new customer is
// entered; set by the Customer Manager before it shows the editor.
extern QString CustEditNo;

class TEditDlg : public TPartyEditDlg {
    Q_OBJECT
public:
    explicit TEditDlg(QWidget *parent = nullptr);
};

extern qvn::ui::FormInstance<TEditDlg> EditDlg;
