/*
 * Defines the vendor pick-list globals and the Vendor Manager instance, and fills the shared party
 * manager's settings with the vendor's captions, table, number counter, editor and globals. The
 * constructor builds the list form from these settings, so every vendor-specific choice of the
 * manager is made here.
 */
#include "masterdata/windows/VenListForm.h"

#include "masterdata/windows/VenEditDlg.h"
#include "shell/session/DataModule.h"

bool VendPickMode = false;
bool VendPicked = false;
QString VendGotoNo;
PartyPick VendPick;
// The manager starts ordered by vendor name unless the view index is changed.
QString VendViewIndex = QStringLiteral("vname");
qvn::ui::FormInstance<TVenListForm> VenListForm;

namespace {

PartyListDef vendorList()
{
    PartyListDef d;
    d.party = &VendorParty();
    d.objectName = QStringLiteral("VenListForm");
    d.caption = QStringLiteral("Vendor Manager");
    d.positionSection = QStringLiteral("VenlForm");
    d.gridName = QStringLiteral("VendorTbl");
    d.popupName = QStringLiteral("VenPopM");
    d.shapeName = QStringLiteral("VenShape1");
    d.menuCaption = QStringLiteral("Vendor");
    d.listCaption = QStringLiteral("Vendor &List...");
    d.listButton = QStringLiteral("Customer List");
    d.dymoCaption = QStringLiteral("&Send to Dymo Label Printer...");
    d.importCaption = QStringLiteral("Import Vendors");
    d.exportCaption = QStringLiteral("Export Vendors");
    d.hint = QStringLiteral("Right-click mouse on vendor list or select from menu bar.");
    d.helpTopic = QStringLiteral("Vendor Manager");
    d.findTable = QStringLiteral("Vend");
    d.addCaption = QStringLiteral("Add Vendor");
    d.editCaption = QStringLiteral("Edit Vendor");
    // These three switches keep Enter in the search box from picking, and keep a pick or a Find
    // from moving VendGotoNo or staying on a missing number.
    d.enterInSearchPicks = false;
    d.pickAndFindSetGotoNo = false;
    d.findStaysOnNumberWhenMissing = false;
    // The table and counter are looked up on each call and come back null while no data module
    // exists, so the form must allow for a missing table.
    d.table = [] { return DataModule1 ? DataModule1->VendTbl : nullptr; };
    d.counter = [] { return DataModule1 ? DataModule1->NxtVenNumbTbl : nullptr; };
    // The editor is reached through its instance on each call rather than built here.
    d.editor = []() -> TPartyEditDlg * { return VenEditDlg; };
    d.pickMode = &VendPickMode;
    d.picked = &VendPicked;
    d.gotoNo = &VendGotoNo;
    d.viewIndex = &VendViewIndex;
    d.pick = &VendPick;
    return d;
}

} // namespace

TVenListForm::TVenListForm(QWidget *parent) : TPartyListForm(vendorList(), parent) {}
