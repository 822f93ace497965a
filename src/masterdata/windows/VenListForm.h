#pragma once
// The Vendor Manager "Vendor Manager": the party manager over table `Vendors`, and the vendor pick list of the
// purchase order editor and the label wizard. A double click outside pick mode copies the vendor into the pick
// record and leaves the window open; in pick mode Enter in the search box only moves to the grid (a second Enter
// picks). Only New and Edit move the goto number; a pick or a Find does not.

#include "masterdata/windows/PartyListForm.h"
#include "platform/ui/FormInstance.h"

// The pick-list globals (see TPartyListForm for the protocol).
extern bool VendPickMode;     // set by a picker; the window is then a pick list; a pick clears it
extern bool VendPicked;       // set by every pick; a picker clears it before showing the window
extern QString VendGotoNo;    // 10: the vendor the window shows first; the last one added or edited
extern PartyPick VendPick;    // the picked vendor (its name cut to 35 characters)
extern QString VendViewIndex; // 6: "vname" or "vnum"

class TVenListForm : public TPartyListForm {
    Q_OBJECT
public:
    explicit TVenListForm(QWidget *parent = nullptr);
};

extern qvn::ui::FormInstance<TVenListForm> VenListForm;
