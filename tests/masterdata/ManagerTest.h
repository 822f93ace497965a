#pragma once
// What the manager window tests share: a company folder entered as the start folder, the data module on an
// engine whose client count a test sets, the session of a user with every right but "A", and a manager shown
// modally while the test works in it.

#include "support/CompanyFolder.h"
#include "support/ForwardingEngine.h"

#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/session/DataModule.h"

#include <functional>
#include <memory>

namespace qvn::test {

class ManagerTestCompany {
public:
    ManagerTestCompany() : dir(std::make_unique<CompanyFolder>(CompanyFolder::Uls | CompanyFolder::Company))
    {
        dir->enter();
        StartFolder = dir->path();
        engine = std::make_unique<CountingEngine>(dir->dataPath());
        module = std::make_unique<TDataModule1>(engine.get());
        module->ThisDB->open();
        DataModule1 = module.get();
        SecurityLevel = QStringLiteral("123456789");
        UserID = QStringLiteral("A");
        CompanyName = QStringLiteral("Test Co");
        DateOrder = QStringLiteral("M");
    }
    ~ManagerTestCompany() { DataModule1 = nullptr; }
    ManagerTestCompany(const ManagerTestCompany &) = delete;
    ManagerTestCompany &operator=(const ManagerTestCompany &) = delete;

    db::Database &db() { return *module->ThisDB; }

    std::unique_ptr<CompanyFolder> dir;
    std::unique_ptr<CountingEngine> engine;
    std::unique_ptr<TDataModule1> module; // declared last: it goes first
};

// Shows the manager modally and lets work act in it; the manager closes afterwards unless work closed it.
template <class Form>
void InManager(ui::DialogScript &script, Form *manager, const std::function<void(Form *)> &work)
{
    script.onModal<Form>([&](Form *form) {
        work(form);
        return form->isVisible() ? int(ui::mrCancel) : ui::DialogScript::FormResult;
    });
    ui::ShowModal(manager);
}

} // namespace qvn::test
