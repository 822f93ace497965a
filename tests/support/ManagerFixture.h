#pragma once
// What the manager window tests share: a company folder entered as the start folder, the data module on an
// engine whose client count a test sets, the session of a user with every right but "A", the windows a manager
// calls made into their globals and taken away again, and a manager shown modally while the test works in it.

#include "support/CompanyFolder.h"
#include "support/ForwardingEngine.h"
#include "support/WindowChecks.h"

#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormInstance.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/FindBox.h"
#include "shell/session/DataModule.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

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

// The windows a test makes into the program's globals (the manager, its editor, the dialogs it calls); each is
// deleted and its global cleared again, the last made first.
class SharedWindows {
public:
    SharedWindows() = default;
    ~SharedWindows() { clear(); }
    SharedWindows(const SharedWindows &) = delete;
    SharedWindows &operator=(const SharedWindows &) = delete;

    template <class T> void make(T *&global)
    {
        global = new T;
        m_clears.push_back([&global] {
            delete global;
            global = nullptr;
        });
    }
    template <class T> void make(ui::FormInstance<T> &global)
    {
        global = new T;
        m_clears.push_back([&global] {
            delete global.made();
            global = nullptr;
        });
    }
    void clear()
    {
        while (!m_clears.empty()) {
            m_clears.back()();
            m_clears.pop_back();
        }
    }

private:
    std::vector<std::function<void()>> m_clears;
};

// The base of a manager window test: a fresh company and the manager's windows for each test function. A test
// class calls start() in its init() after setting the globals its windows read when made, and finish() in its
// cleanup(), which also checks that no window was left behind.
template <class Form> class ManagerFixture {
protected:
    explicit ManagerFixture(ui::FormInstance<Form> &manager) : m_manager(manager) {}

    void start() { m_company = std::make_unique<ManagerTestCompany>(); }
    void finish()
    {
        DestroySharedPrinter();
        windows.clear();
        m_company.reset();
        verifyNoTopLevelWindowsLeft();
    }

    void inManager(ui::DialogScript &script, const std::function<void(Form *)> &work)
    {
        InManager<Form>(script, m_manager, work);
    }
    // Find in the manager with the text typed in the find box; the box's caption is handed back.
    QString findInManager(ui::DialogScript &script, Form *form, const QString &text)
    {
        QString caption;
        script.onModal<TFindBox>([&caption, text](TFindBox *box) {
            caption = box->windowTitle();
            box->FindText->setText(text);
            box->FindBtn->click();
            return int(ui::mrOk);
        });
        form->FindBtnClick();
        return caption;
    }
    db::Database &db() const { return m_company->db(); }
    TDataModule1 &module() const { return *m_company->module; }
    CountingEngine &engine() const { return *m_company->engine; }
    CompanyFolder &folder() const { return *m_company->dir; }

    SharedWindows windows;

private:
    ui::FormInstance<Form> &m_manager;
    std::unique_ptr<ManagerTestCompany> m_company;
};

} // namespace qvn::test
