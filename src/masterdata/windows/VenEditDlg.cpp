/*
 * Defines the number of the vendor being edited and the vendor editor instance, and builds the
 * vendor's settings for the shared party editor, which the constructor hands over. The editor
 * reads and writes the vendor number through the pointer to VendEditNo, and copies addresses by
 * the CopyVendAddr setting.
 */
#include "masterdata/windows/VenEditDlg.h"

#include "shell/common/CompanyGlobals.h"

QString VendEditNo;
qvn::ui::FormInstance<TVenEditDlg> VenEditDlg;

namespace {

PartyEditorDef vendorEditor()
{
    PartyEditorDef d;
    d.party = &VendorParty();
    d.objectName = QStringLiteral("VenEditDlg");
    d.positionSection = QStringLiteral("VnedForm");
    d.numberLabel = QStringLiteral("V&endor #:");
    d.typeLabel = QStringLiteral("Vendor Type:");
    d.billingLabel = QStringLiteral("Office / Billing Address:");
    d.emailLabel = QStringLiteral("E-Mail:");
    d.holdCaption = QStringLiteral("&Hold Notice / Inactive Account");
    d.notesOnInvCaption = QStringLiteral("Print notes / comments on PO's");
    d.notesGroupCaption = QStringLiteral(" Replaces PO Message. (see online help)  ");
    d.helpTopic = QStringLiteral("Vendor - Add New Vendor");
    d.editNo = &VendEditNo;
    d.copyAddressSetting = &CopyVendAddr;
    return d;
}

} // namespace

TVenEditDlg::TVenEditDlg(QWidget *parent) : TPartyEditDlg(vendorEditor(), parent) {}
