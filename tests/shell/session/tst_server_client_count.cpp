// GetServerClientCount: the server's count when it answers, and a count that every
// exclusive-use test refuses when it does not.

#include "shell/session/DataModule.h"
#include "shell/session/ServerClientCount.h"

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "support/DataFolder.h"
#include "support/WindowChecks.h"

#include <QTest>

using qvn::db::DbError;

namespace {

// An engine whose server answers with a fixed count or fails.
class CountingEngine : public qvn::db::Engine {
public:
    // Value clientCount returns when neither failure switch is set; the rows set it to 1, 2, 17 or
    // 0.
    int answer = 1;
    int failWith = -1; // a DbError kind, or -1: answer
    // When set, clientCount throws std::runtime_error instead of DbError, and because it is
    // checked first it wins when failWith is set too.
    bool failPlain = false;

    qvn::db::LoginRefusal logIn(const qvn::db::LoginRequest &) override { return qvn::db::LoginRefusal::None; }
    std::unique_ptr<qvn::db::SessionBackend> createSession() override { return nullptr; }
    int clientCount() override
    {
        if (failPlain)
            throw std::runtime_error("broken");
        if (failWith >= 0)
            throw DbError(DbError::Kind(failWith), QStringLiteral("The connection to the database server is lost"));
        return answer;
    }
    int startPackTable(const QString &) override { return 0; }
    int startReindexTable(const QString &, int) override { return 0; }
    qvn::db::TaskStatus taskStatus(int) override { return {}; }
};

// Fewer than two clients permits exclusive use. The rows that expect FailedServerClientCount also
// expect false, so that value has to be 2 or more, since zero or a negative count would pass as
// allowed.
bool exclusiveUseAllowed(int count)
{
    return count < 2;
}

} // namespace

class TestServerClientCount : public QObject {
    Q_OBJECT

private slots:
    // DataModule1 is global and dataModuleEngineIsAsked points it at a stack object, so clearing
    // it here keeps that pointer from dangling into later tests and leaves noEngineRefuses with no
    // engine.
    void cleanup()
    {
        DataModule1 = nullptr;
        qvn::test::verifyNoTopLevelWindowsLeft();
    }
    void countOrRefusal_data();
    void countOrRefusal();
    void noEngineRefuses();
    void dataModuleEngineIsAsked();
};

void TestServerClientCount::countOrRefusal_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("failWith");
    QTest::addColumn<bool>("failPlain");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("alone") << 1 << -1 << false << 1 << true;
    QTest::newRow("two workstations") << 2 << -1 << false << 2 << false;
    QTest::newRow("many") << 17 << -1 << false << 17 << false;
    // The kind is stored as an int to fit the column, and clientCount turns it back into a
    // DbError::Kind.
    QTest::newRow("link lost") << 1 << int(DbError::Kind::Connection) << false << FailedServerClientCount << false;
    QTest::newRow("no answer in time") << 1 << int(DbError::Kind::Timeout) << false << FailedServerClientCount
                                       << false;
    QTest::newRow("other failure") << 1 << -1 << true << FailedServerClientCount << false;
    // A count of 0 is treated as a failure, not as a lone workstation.
    QTest::newRow("server counts nobody") << 0 << -1 << false << FailedServerClientCount << false;
}

void TestServerClientCount::countOrRefusal()
{
    QFETCH(int, answer);
    QFETCH(int, failWith);
    QFETCH(bool, failPlain);
    QFETCH(int, expected);
    QFETCH(bool, allowed);
    CountingEngine engine;
    engine.answer = answer;
    engine.failWith = failWith;
    engine.failPlain = failPlain;
    // ignoreMessage also makes the test fail if the warning is never logged, so only the failing
    // rows register it.
    if (expected == FailedServerClientCount)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("client count cannot be asked")));
    const int count = GetServerClientCount(&engine);
    QCOMPARE(count, expected);
    QCOMPARE(exclusiveUseAllowed(count), allowed);
}

void TestServerClientCount::noEngineRefuses()
{
    // With DataModule1 null after cleanup, the call without arguments has no engine to ask, so it
    // must warn and return the failure value.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no database engine")));
    QCOMPARE(GetServerClientCount(), FailedServerClientCount);
}

void TestServerClientCount::dataModuleEngineIsAsked()
{
    qvn::test::DataFolder company;
    TDataModule1 module(company.engine());
    DataModule1 = &module;
    // Opening ThisDB makes this workstation the first client, which gives a count of 1.
    module.ThisDB->open();
    QCOMPARE(GetServerClientCount(), 1);
    // The second session is held in other until the function ends, so the server counts two
    // clients at the next call.
    auto other = company.engine()->createSession();
    QCOMPARE(GetServerClientCount(), 2);
}

QTEST_MAIN(TestServerClientCount)
#include "tst_server_client_count.moc"
