// The purchase order manager's own document commands: the print dispatch that Print and Send to PDF run, the file
// copy and the quick view.
// The renderers read the order through table handles of their own, so the grid keeps its index and row; the view
// is read again afterwards to show the marks they wrote.

#include "purchasing/windows/POManager.h"

#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/documents/ShowPO.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"

#include <QTableView>

POPrintRow TPOManager::currentPrintRow() const
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty())
        return {};
    return {field(*t, "IvNum"), field(*t, "IvCustNo")};
}

void TPOManager::PrintFileCopy1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    const QString status = PrintPOFileCopy(currentPrintRow(), field(*t, "IvTran"), SharedPOPrinters());
    ShowWrittenMarks(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
}

void TPOManager::BTNVInvClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString number = t->isEmpty() ? QString() : field(*t, "IvNum").trimmed();
    if (number.isEmpty()) {
        qvn::ui::ShowMessage(QStringLiteral("There is no record currently selected or is an empty record."));
        return;
    }
    PODocNumber = number.left(10);
    if (ShowPO)
        qvn::ui::ShowModal(ShowPO);
}

QString TPOManager::dispatchPrint(bool printCommand)
{
    return DispatchPOPrint(currentPrintRow(), SharedPOPrinters(), printCommand);
}
