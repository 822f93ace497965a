/*
 * Supplies the customer wording and settings to the shared party editor. customerEditor() fills a
 * PartyEditorDef with the captions, the help topic, a pointer to the CustEditNo global and the
 * CopyCustAddr setting. The TEditDlg constructor passes that definition to TPartyEditDlg, which
 * does all the work.
 */
#include "masterdata/windows/EditDlg.h"

#include "shell/common/CompanyGlobals.h"

QString CustEditNo;
qvn::ui::FormInstance<TEditDlg> EditDlg;

namespace {

PartyEditorDef customerEditor()
{
    PartyEditorDef d;
    d.party = &CustomerParty();
    d.objectName = QStringLiteral("EditDlg");
    d.positionSection = QStringLiteral("CuedForm");
    d.numberLabel = QStringLiteral("C&ustomer #:");
    d.typeLabel = QStringLiteral("Customer Type:");
    d.billingLabel = QStringLiteral("&Billing Address:");
    d.emailLabel = QStringLiteral("&E-Mail:");
    d.holdCaption = QStringLiteral("Credit &Hold / Inactive Account");
    d.notesOnInvCaption = QStringLiteral("Print notes / comments on invoices");
    d.notesGroupCaption = QStringLiteral(" Replaces Sales Message. (see online help) ");
    d.helpTopic = QStringLiteral("Creating a New Customer");
    // The editor works on CustEditNo through this pointer, so the global and the dialog always
    // share one value.
    d.editNo = &CustEditNo;
    d.copyAddressSetting = &CopyCustAddr;
    return d;
}

} // namespace

TEditDlg::TEditDlg(QWidget *parent) : TPartyEditDlg(customerEditor(), parent) {}
