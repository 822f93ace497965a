/*
 * Sets up the customer version of the shared party manager. customerList() fills a PartyListDef
 * with the customer captions and object names, the DataModule1 customer and counter tables, the
 * EditDlg editor and the pick-list globals defined here. The constructor hands that definition to
 * TPartyListForm, then adds the statement buttons, menu commands and the hidden OpenInv grid. The
 * statement commands go through guarded() to handlers that check right '5' and then call hooks set
 * by the main program. The overrides decide what opening outside pick mode does, what a pick
 * copies into ShipWin, and which balance lines a record shows.
 */
#include "masterdata/windows/CustListForm.h"

#include "invoicing/CustomerAging.h"
#include "masterdata/PartyPrintouts.h"
#include "masterdata/windows/EditDlg.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

bool CustPickMode = false;
bool CustPicked = false;
QString CustGotoNo;
PartyPick CustPick;
// The manager starts on the name index until this global is changed.
QString CustViewIndex = QStringLiteral("cname");
qvn::ui::FormInstance<TCustListForm> CustListForm;
std::function<void()> ViewStatementHook;
std::function<void(TCustListForm *)> BatchStatementsHook;

namespace {

PartyListDef customerList()
{
    PartyListDef d;
    d.party = &CustomerParty();
    d.objectName = QStringLiteral("CustListForm");
    d.caption = QStringLiteral("Customer Manager");
    d.positionSection = QStringLiteral("CLForm");
    d.gridName = QStringLiteral("CustTable");
    d.popupName = QStringLiteral("CustPopM");
    d.shapeName = QStringLiteral("CustShape1");
    d.menuCaption = QStringLiteral("Customer");
    d.listCaption = QStringLiteral("Customer &List...");
    d.listButton = QStringLiteral("Customer List");
    d.dymoCaption = QStringLiteral("Send To Dymo Label Printer...");
    d.importCaption = QStringLiteral("Import Customers");
    d.exportCaption = QStringLiteral("Export Customers");
    d.hint = QStringLiteral("Right-click mouse on customer list or select from menu bar.");
    d.helpTopic = QStringLiteral("Customer Manager");
    d.findTable = QStringLiteral("Cust");
    d.addCaption = QStringLiteral("Add Customer");
    d.editCaption = QStringLiteral("Edit Customer");
    d.enterInSearchPicks = true;
    // The table and counter are looked up on each call, so they are null while DataModule1 does
    // not exist, rather than fixed when the definition is built.
    d.table = [] { return DataModule1 ? DataModule1->CustTbl : nullptr; };
    d.counter = [] { return DataModule1 ? DataModule1->nxtcnotbl : nullptr; };
    d.editor = []() -> TPartyEditDlg * { return EditDlg; };
    // The base form works on these globals through the pointers, so pickers outside the form see
    // the same state.
    d.pickMode = &CustPickMode;
    d.picked = &CustPicked;
    d.gotoNo = &CustGotoNo;
    d.viewIndex = &CustViewIndex;
    d.pick = &CustPick;
    return d;
}

} // namespace

TCustListForm::TCustListForm(QWidget *parent) : TPartyListForm(customerList(), parent)
{
    BtnStment = addButton("BtnStment", QStringLiteral("View/Print Statement"));
    BatchStatButn = addButton("BatchStatButn", QStringLiteral("Batch Statements"));
    connect(BtnStment, &QToolButton::clicked, this, [this] { guarded([this] { BtnStmentClick(); }); });
    connect(BatchStatButn, &QToolButton::clicked, this, [this] { guarded([this] { BatchStatButnClick(); }); });

    // Each new action goes in front of the existing action with the given object name, found among
    // this form's children. If no such action is found, QMenu::insertAction gets a null "before"
    // and appends the action at the end.
    auto statement = [this](const char *name, const QString &caption, QMenu *menu, const char *before) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        menu->insertAction(findChild<QAction *>(QString::fromLatin1(before)), a);
        return a;
    };
    QAction *view1 = statement("ViewStatement1", QStringLiteral("Vie&w Statement"), PartyMenu, "PrintEnvelope2");
    QAction *batch = statement("BatchPrintStatements1", QStringLiteral("&Batch Print Statements..."), PartyMenu,
                               "CCopytoClip");
    QAction *view2 = statement("ViewStatement2", QStringLiteral("&View Statement"), PopupMenu, "PrintEnvelope1");
    // Both View Statement entries, in the menu bar and the popup, run the same handler as the
    // button.
    for (QAction *a : {view1, view2})
        connect(a, &QAction::triggered, this, [this] { guarded([this] { BtnStmentClick(); }); });
    connect(batch, &QAction::triggered, this, [this] { guarded([this] { BatchStatButnClick(); }); });

    // Built with no rows and three columns, and never shown by this form.
    OpenInv = new QTableWidget(0, 3, this);
    OpenInv->setObjectName(QStringLiteral("OpenInv"));
    OpenInv->hide();
}

void TCustListForm::BtnStmentClick()
{
    // On an empty row the base form shows its no-record message and returns true, so neither the
    // right check nor the hook runs for a blank customer.
    if (currentRowEmpty())
        return;
    // Right '5' guards everything about statements: this command, the batch run and the balance
    // lines.
    if (!CheckRight(QLatin1Char('5'), QStringLiteral("You are not authorized to access the Customer Statements.")))
        return;
    // Without a hook the command only reports that it is not available.
    if (ViewStatementHook)
        ViewStatementHook();
    else
        ShowNotAvailable(QStringLiteral("View Statement"));
}

void TCustListForm::BatchStatButnClick()
{
    if (!CheckRight(QLatin1Char('5'), QStringLiteral("You are not authorized to access the Customer Statements.")))
        return;
    // Reached only by a user who holds the right; the hook runs only when exclusive use is
    // granted.
    if (!CheckExclusiveUse(QStringLiteral("Batch Customer Statements")))
        return;
    if (BatchStatementsHook)
        BatchStatementsHook(this);
    else
        ShowNotAvailable(QStringLiteral("Batch Statements"));
}

// When the base form calls this, the manager goes straight to View Statement on the current
// customer, with the same empty-row and right checks.
void TCustListForm::openedOutsidePickMode()
{
    BtnStmentClick();
}

void TCustListForm::pickedInPickMode()
{
    // Without the shipping dialog nothing is copied; the pick itself still stands.
    if (!ShipWin)
        return;
    qvn::db::Table *t = table();
    // Fields CustShp1 to CustShp4 go to Ship1 to Ship4 in order, which is why the name uses i + 1.
    QLineEdit *lines[] = {ShipWin->Ship1, ShipWin->Ship2, ShipWin->Ship3, ShipWin->Ship4};
    for (int i = 0; i < 4; ++i)
        lines[i]->setText(t->fieldByName(QStringLiteral("CustShp%1").arg(i + 1)).asString());
}

QStringList TCustListForm::recordBalanceLines()
{
    // The balance and aging are statement figures: only a user who may see statements sees them.
    if (!HasRight(QLatin1Char('5')))
        return {};
    // The number is trimmed and cut to 8 characters; for example " 123456789 " becomes "12345678".
    AgingCustNo = table()->fieldByName(QStringLiteral("CustNo")).asString().trimmed().left(8);
    // Takes the customer from AgingCustNo, so that global is set just before. The results are then
    // read back from the Aging globals.
    ComputeCustomerAging();
    return RecordBalanceLines(AgingBuckets, {AgingCaption1, AgingCaption2, AgingCaption3}, AgingDays3);
}
