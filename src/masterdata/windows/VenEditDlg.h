#pragma once
// The vendor editor (the Vendor Manager captions it "Add Vendor" or "Edit Vendor"): the party editor with the
// vendor's words, without a credit limit and without the statement-notes box; its notes box prints the notes on
// purchase orders.

#include "masterdata/windows/PartyEditDlg.h"
#include "platform/ui/FormInstance.h"

// The upper-cased number of the vendor being edited (at most 9 characters), or "0" while a new vendor is entered;
// set by the Vendor Manager before it shows the editor.
extern QString VendEditNo;

class TVenEditDlg : public TPartyEditDlg {
    Q_OBJECT
public:
    explicit TVenEditDlg(QWidget *parent = nullptr);
};

extern qvn::ui::FormInstance<TVenEditDlg> VenEditDlg;
