#pragma once
// The data module: every database component of the main program in one place.
//
// The chain runs from the transport to the tables:
//   NLegTrans  the connection manager (the transport with its one-time server search)
//   NBServEng  the server engine reached through NLegTrans (the program plugs in the remote
//              engine; tests plug in an in-process engine over a temporary folder)
//   NBClientN  the client of that engine ("NBClient")
//   NBSes1     the session of that client ("NBSession")
//   ThisDB     the database (alias "NWSTK", database name "MyDB"): one session of the engine,
//              opened at login and closed at exit
// and one table component per company table on ThisDB. No table is open when the module is
// made: the window or command that uses a table opens it and closes it again.
//
// The login (LoginFlow.h) logs the user in through NBServEng's engine before ThisDB is opened: every session of
// the module (ThisDB's, the user count's) is then a session of that user.
//
// Every component carries its name as objectName (NLegTrans, which is not a QObject, as its
// Name()), so tests and windows can find it; the names the components refer to each other by
// (AliasName, DatabaseName, SessionName, ClientName) are kept as properties of the components.
// All components are used from the main thread only.

#include "platform/db/Backend.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/net/ConnectionManager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The server engine component: the engine the database's session comes from.
class TServerEngineComponent : public QObject {
    Q_OBJECT
public:
    explicit TServerEngineComponent(QObject *parent = nullptr) : QObject(parent) {}

    qvn::db::Engine *engine() const { return m_engine; }
    void setEngine(qvn::db::Engine *engine) { m_engine = engine; }
    qvn::net::Transport *transport() const { return m_transport; }
    void setTransport(qvn::net::Transport *transport) { m_transport = transport; }

private:
    qvn::db::Engine *m_engine = nullptr;
    qvn::net::Transport *m_transport = nullptr;
};

// The client of the server engine (named so the server can tell its clients apart).
class TClientComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ClientName READ clientName WRITE setClientName)
public:
    explicit TClientComponent(QObject *parent = nullptr) : QObject(parent) {}

    QString clientName() const { return m_clientName; }
    void setClientName(const QString &name) { m_clientName = name; }
    TServerEngineComponent *serverEngine() const { return m_serverEngine; }
    void setServerEngine(TServerEngineComponent *engine) { m_serverEngine = engine; }

private:
    QString m_clientName;
    TServerEngineComponent *m_serverEngine = nullptr;
};

// The session of a client, which the database and the tables name.
class TSessionComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ClientName READ clientName WRITE setClientName)
    Q_PROPERTY(QString SessionName READ sessionName WRITE setSessionName)
public:
    explicit TSessionComponent(QObject *parent = nullptr) : QObject(parent) {}

    QString clientName() const { return m_clientName; }
    void setClientName(const QString &name) { m_clientName = name; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &name) { m_sessionName = name; }

private:
    QString m_clientName;
    QString m_sessionName;
};

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    // What the engine factory gets to build the server engine on: the transport (NLegTrans)
    // and the alias of the database it is to serve.
    struct EngineContext {
        qvn::net::TFFConnectionManager *transport = nullptr;
        QString aliasName;
    };
    using EngineFactory = std::function<std::unique_ptr<qvn::db::Engine>(const EngineContext &)>;

    // The program's form: NLegTrans wraps the transports of `transports`; the engine factory is
    // called once, here, to build NBServEng on NLegTrans (it makes no connection until ThisDB is
    // opened). The module owns the engine.
    TDataModule1(std::shared_ptr<qvn::net::TransportFactory> transports, const EngineFactory &engines,
                 QObject *parent = nullptr);
    // The test form: the given engine (not owned; it must outlive the module) serves ThisDB.
    // NLegTrans still exists with its settings, over transports that never connect.
    explicit TDataModule1(qvn::db::Engine *engine, QObject *parent = nullptr);
    ~TDataModule1() override; // closes ThisDB (and so every table) before the engine goes

    TDataModule1(const TDataModule1 &) = delete;
    TDataModule1 &operator=(const TDataModule1 &) = delete;

    // The engine behind NBServEng (for the server statistics, pack and re-index).
    qvn::db::Engine *serverEngine() const { return NBServEng->engine(); }

    // ---- components (owned by the module; the QObjects are its children) ----
    qvn::net::TFFConnectionManager *NLegTrans = nullptr;
    TServerEngineComponent *NBServEng = nullptr;
    TClientComponent *NBClientN = nullptr;
    TSessionComponent *NBSes1 = nullptr;
    qvn::db::Database *ThisDB = nullptr;

    qvn::db::Table *ProdTbl = nullptr;        // Products
    qvn::db::Table *CustTbl = nullptr;        // Customer, index "cname"
    qvn::db::Table *VarTbl = nullptr;         // Global
    qvn::db::Table *InvTbl = nullptr;         // Invs, filter time-out 1000 ms
    qvn::db::Table *InvDtlTbl = nullptr;      // idetail
    qvn::db::Table *TermsTbl = nullptr;       // ITerms, index "ts"
    qvn::db::Table *PWTbl = nullptr;          // pwords, index "plog"
    qvn::db::Table *nxtnumTbl = nullptr;      // icounter
    qvn::db::Table *POTbl = nullptr;          // PORec
    qvn::db::Table *PODtlTbl = nullptr;       // PODetRec
    qvn::db::Table *VendTbl = nullptr;        // Vendors
    qvn::db::Table *nxtcnotbl = nullptr;      // ccounter, engine's default time-out
    qvn::db::Table *NxtPONumbTbl = nullptr;   // POCounter, engine's default time-out
    qvn::db::Table *NxtRecvNumbTbl = nullptr; // RecvTbl, engine's default time-out
    qvn::db::Table *NxtVenNumbTbl = nullptr;  // VenCount, engine's default time-out

private:
    void createComponents(std::shared_ptr<qvn::net::TransportFactory> transports);
    qvn::db::Table *makeTable(const char *componentName, const char *tableName, int timeoutMs);

    std::unique_ptr<qvn::net::TFFConnectionManager> m_connectionManager;
    std::unique_ptr<qvn::db::Engine> m_ownedEngine;
};

// The one data module of the program: made at start-up after the main window and freed at
// exit (nullptr before and after). Tests make their own module and may point this at it.
extern TDataModule1 *DataModule1;
