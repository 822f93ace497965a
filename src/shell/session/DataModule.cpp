#include "shell/session/DataModule.h"

#include "platform/db/InDoubtWait.h"
#include "platform/ui/Dialogs.h"
#include "shell/dialogs/ServerWait.h"

#include <QVariant>

#include <stdexcept>

TDataModule1 *DataModule1 = nullptr;

namespace {

using namespace qvn;

const QString kAliasName = QStringLiteral("NWSTK");
const QString kDatabaseName = QStringLiteral("MyDB");
const QString kClientName = QStringLiteral("NBClient");
const QString kSessionName = QStringLiteral("NBSession");

// The transport of a module whose engine is in the process: it keeps its settings like any
// transport but never reaches a server (the engine does not use it).
class OfflineTransport final : public net::Transport {
public:
    net::TffProtocolType protocol() const override { return m_protocol; }
    void setProtocol(net::TffProtocolType protocol) override { m_protocol = protocol; }
    QString serverName() const override { return m_serverName; }
    void setServerName(const QString &name) override { m_serverName = name; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool respondToBroadcasts() const override { return m_respond; }
    void setRespondToBroadcasts(bool respond) override { m_respond = respond; }
    void startup() override
    {
        changeState(net::TransportState::Starting);
        changeState(net::TransportState::Started);
    }
    void shutdown() override { changeState(net::TransportState::Inactive); }
    bool isSupported(net::TffProtocolType protocol) const override { return net::isProtocolSupportedHere(protocol); }
    QStringList broadcastForServers(int) override { return {}; }
    QStringList readAliases(int, const net::LoginRequest &) override { return {}; }
    int connect(const QString &, quint32, int, qint64 &) override { return net::ResultServerNotFound; }
    bool isConnected() const override { return false; }
    void disconnect() override {}

private:
    net::TffProtocolType m_protocol = net::TffProtocolType::ptSingleUser;
    QString m_serverName;
    bool m_enabled = false;
    bool m_respond = false;
};

class OfflineTransportFactory final : public net::TransportFactory {
public:
    std::unique_ptr<net::Transport> createTransport() override { return std::make_unique<OfflineTransport>(); }
    quint32 passwordHash(const QString &) const override { return 0; }
};

} // namespace

TDataModule1::TDataModule1(std::shared_ptr<net::TransportFactory> transports, const EngineFactory &engines,
                           QObject *parent)
    : QObject(parent)
{
    if (!engines)
        throw std::invalid_argument("the data module needs an engine factory");
    createComponents(std::move(transports));
    m_ownedEngine = engines(EngineContext{NLegTrans, kAliasName});
    if (!m_ownedEngine)
        throw std::invalid_argument("the engine factory made no engine");
    NBServEng->setEngine(m_ownedEngine.get());
    ThisDB->setEngine(m_ownedEngine.get());
}

TDataModule1::TDataModule1(db::Engine *engine, QObject *parent) : QObject(parent)
{
    if (!engine)
        throw std::invalid_argument("the data module needs an engine");
    createComponents(std::make_shared<OfflineTransportFactory>());
    NBServEng->setEngine(engine);
    ThisDB->setEngine(engine);
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
    // The wait shows a window: not without the program's data module.
    qvn::db::SetInDoubtWait({});
    try {
        ThisDB->close();
    } catch (...) {
        // The session goes with the engine either way.
    }
    // The tables and the database are children: they go before the engine (members are
    // destroyed after this body, children with QObject's destructor after that), so end them
    // here while the engine still exists.
    const QList<db::Table *> tables = findChildren<db::Table *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(tables);
    delete ThisDB;
    ThisDB = nullptr;
    m_ownedEngine.reset();
    m_connectionManager.reset();
}

void TDataModule1::createComponents(std::shared_ptr<net::TransportFactory> transports)
{
    if (!transports)
        throw std::invalid_argument("the data module needs a transport factory");

    // NLegTrans: settings as stored with the module, taken as they are while loading.
    m_connectionManager = std::make_unique<net::TFFConnectionManager>(std::move(transports));
    NLegTrans = m_connectionManager.get();
    NLegTrans->BeginLoading();
    NLegTrans->SetName(QStringLiteral("NLegTrans"));
    NLegTrans->SetEnabled(true);
    NLegTrans->SetRespondToBroadcasts(true);
    NLegTrans->SetProtocol(net::TffProtocolType::ptTCPIP);
    NLegTrans->SetAliasName(kAliasName);
    NLegTrans->SetTryPriorityLocation(net::plAdviceLocal);
    NLegTrans->SetTryProtocol1(net::ptTCPIP);
    NLegTrans->SetTryProtocol2(net::ptNone);
    NLegTrans->SetTryProtocol3(net::ptNone);
    NLegTrans->SetTryProtocol4(net::ptNone);
    NLegTrans->SetVersion_CM(QStringLiteral("Beta 11"));
    NLegTrans->Loaded();

    NBServEng = new TServerEngineComponent(this);
    NBServEng->setObjectName(QStringLiteral("NBServEng"));
    NBServEng->setTransport(NLegTrans);

    NBClientN = new TClientComponent(this);
    NBClientN->setObjectName(QStringLiteral("NBClientN"));
    NBClientN->setClientName(kClientName);
    NBClientN->setServerEngine(NBServEng);

    NBSes1 = new TSessionComponent(this);
    NBSes1->setObjectName(QStringLiteral("NBSes1"));
    NBSes1->setClientName(kClientName);
    NBSes1->setSessionName(kSessionName);

    ThisDB = new db::Database(this);
    ThisDB->setObjectName(QStringLiteral("ThisDB"));
    ThisDB->setProperty("AliasName", kAliasName);
    ThisDB->setProperty("DatabaseName", kDatabaseName);
    ThisDB->setProperty("SessionName", kSessionName);
    // A posting whose answer was lost and that proved stored is told as such; the window then goes on as after any
    // posting.
    ThisDB->setLostCommitNotice([](const QString &text) {
        qvn::ui::MessageDlg(text, QStringLiteral("Server Connection Lost"), qvn::ui::MsgType::Information);
    });
    // A posting in doubt is asked about again while the server comes back (a restart settles it).
    qvn::db::SetInDoubtWait(WaitForServerAnswer);

    // -1: the engine's default time-out (10000 ms), for the tables that set none.
    ProdTbl = makeTable("ProdTbl", "Products", 10000);
    CustTbl = makeTable("CustTbl", "Customer", 10000);
    CustTbl->setIndexName(QStringLiteral("cname"));
    VarTbl = makeTable("VarTbl", "Global", 10000);
    InvTbl = makeTable("InvTbl", "Invs", 10000);
    // The filter language compares whole values only (no partial compare).
    InvTbl->setFilterTimeout(1000);
    InvDtlTbl = makeTable("InvDtlTbl", "idetail", 10000);
    TermsTbl = makeTable("TermsTbl", "ITerms", 10000);
    TermsTbl->setIndexName(QStringLiteral("ts"));
    PWTbl = makeTable("PWTbl", "pwords", 10000);
    PWTbl->setIndexName(QStringLiteral("plog"));
    nxtnumTbl = makeTable("nxtnumTbl", "icounter", 10000);
    POTbl = makeTable("POTbl", "PORec", 10000);
    PODtlTbl = makeTable("PODtlTbl", "PODetRec", 10000);
    VendTbl = makeTable("VendTbl", "Vendors", 10000);
    nxtcnotbl = makeTable("nxtcnotbl", "ccounter", -1);
    NxtPONumbTbl = makeTable("NxtPONumbTbl", "POCounter", -1);
    NxtRecvNumbTbl = makeTable("NxtRecvNumbTbl", "RecvTbl", -1);
    NxtVenNumbTbl = makeTable("NxtVenNumbTbl", "VenCount", -1);
}

db::Table *TDataModule1::makeTable(const char *componentName, const char *tableName, int timeoutMs)
{
    auto *t = new db::Table(ThisDB, QString::fromLatin1(tableName), this);
    t->setObjectName(QString::fromLatin1(componentName));
    t->setProperty("DatabaseName", kDatabaseName);
    t->setProperty("SessionName", kSessionName);
    t->setTimeout(timeoutMs);
    return t;
}
