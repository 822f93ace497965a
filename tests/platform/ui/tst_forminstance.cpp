// The global instance of a window made when first reached: asking whether there is one makes none, the first reach
// makes it once, and the window made is the one every later showing gets, with what it held.

#include "platform/ui/Dialogs.h"
#include "platform/ui/FormInstance.h"
#include "support/WindowChecks.h"

#include <QDialog>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace qvn::ui;

namespace {

class Box : public QDialog {
public:
    Box()
    {
        setObjectName(QStringLiteral("Box"));
        Edit1 = new QLineEdit(this);
    }
    QLineEdit *Edit1 = nullptr;
};

} // namespace

class TestFormInstance : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void askingMakesNone();
    void firstReachMakesItOnce();
    void theSameWindowForEveryShowing();
    void aWindowGivenOrNoneForgetsTheMaker();
    void emptyWhileBeingMade();
    void aFailedMakingIsTriedAgain();

private:
    std::unique_ptr<Box> m_box; // owns what the instances under test made
};

void TestFormInstance::cleanup()
{
    m_box.reset();
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestFormInstance::askingMakesNone()
{
    FormInstance<Box> none;
    QVERIFY(!none);
    QVERIFY(none == nullptr);
    QCOMPARE(none.get(), nullptr);

    int made = 0;
    FormInstance<Box> box;
    box.makeWhenNeeded([&] {
        ++made;
        return (m_box = std::make_unique<Box>()).get();
    });
    QVERIFY(box);
    QVERIFY(!(box == nullptr));
    QVERIFY(!!box);
    QCOMPARE(box.made(), nullptr);
    QCOMPARE(made, 0);
}

void TestFormInstance::firstReachMakesItOnce()
{
    int made = 0;
    FormInstance<Box> box;
    box.makeWhenNeeded([&] {
        ++made;
        return (m_box = std::make_unique<Box>()).get();
    });
    box->Edit1->setText(QStringLiteral("kept"));
    QCOMPARE(made, 1);
    QCOMPARE(box.made(), m_box.get());
    Box *reached = box;
    QCOMPARE(reached, m_box.get());
    QCOMPARE(box->Edit1->text(), QStringLiteral("kept"));
    QCOMPARE(made, 1);
}

void TestFormInstance::theSameWindowForEveryShowing()
{
    FormInstance<Box> box;
    box.makeWhenNeeded([&] { return (m_box = std::make_unique<Box>()).get(); });
    QList<Box *> shown;
    QStringList found; // what each showing found in the box
    const auto drive = [&](QWidget *w) {
        auto *b = static_cast<Box *>(w);
        shown << b;
        found << b->Edit1->text();
        b->Edit1->setText(QStringLiteral("typed"));
        return int(mrOk);
    };
    DialogScript script;
    script.onModal(drive, QStringLiteral("Box"));
    script.onModal(drive, QStringLiteral("Box"));
    QCOMPARE(ShowModal(box), int(mrOk));
    QCOMPARE(ShowModal(box), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, QList<Box *>({m_box.get(), m_box.get()}));
    QCOMPARE(found, QStringList({QString(), QStringLiteral("typed")}));
}

void TestFormInstance::aWindowGivenOrNoneForgetsTheMaker()
{
    int made = 0;
    FormInstance<Box> box;
    box.makeWhenNeeded([&] {
        ++made;
        return new Box;
    });
    Box given;
    box = &given;
    QCOMPARE(box.get(), &given);
    box = nullptr;
    QVERIFY(!box);
    QCOMPARE(box.get(), nullptr);
    QCOMPARE(made, 0);
}

void TestFormInstance::emptyWhileBeingMade()
{
    // A window whose creation asks for its own instance finds none yet, as a global read before the creation
    // returned; nothing is made twice.
    FormInstance<Box> box;
    int made = 0;
    bool seenDuringMaking = true;
    box.makeWhenNeeded([&] {
        ++made;
        seenDuringMaking = bool(box) || box.get() != nullptr;
        return (m_box = std::make_unique<Box>()).get();
    });
    QVERIFY(box.get());
    QVERIFY(!seenDuringMaking);
    QCOMPARE(made, 1);
}

void TestFormInstance::aFailedMakingIsTriedAgain()
{
    FormInstance<Box> box;
    int tries = 0;
    box.makeWhenNeeded([&]() -> Box * {
        if (++tries == 1)
            throw std::runtime_error("the first making fails");
        return (m_box = std::make_unique<Box>()).get();
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, box.get());
    QVERIFY(box);
    Box *made = box.get();
    QCOMPARE(made, m_box.get());
    QCOMPARE(tries, 2);
}

QTEST_MAIN(TestFormInstance)
#include "tst_forminstance.moc"
