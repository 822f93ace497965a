#pragma once
// One running instance of a program per user on a workstation.
//
// The start lock (the kernel's lock on a file in the user's runtime folder, which ends with the process that
// holds it, however it ends) serialises program starts: one start at a time
// passes the gate, and the local database server is started while it is held, so two starts at once never both
// start a server. The lock is re-entrant within the process that holds it, so the main window's creation can
// wait for it again while the program entry still holds it.
//
// A running instance listens on a local socket from the moment its main window exists; a second start that
// gets the lock connects to that socket, asks the first instance to bring its main window forward (restored
// when minimised) and ends. The lock is released once the main window exists and listens, so from then on a
// second start finds it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace qvn::sys {

// The program the gate is for ("QVNStock"); its name is part of the lock's and the socket's names, so each
// program has a gate of its own. Set once, before the gate is used.
void SetStartGateProgram(const QString &programName);
QString StartGateProgram();

// Where the lock and the socket live: the user's runtime folder by default; tests point it elsewhere.
void SetStartGateFolder(const QString &folder);
QString StartGateFolder();
QString StartLockPath();    // <folder>/<program>-SingleInstanceProgramHMutex.lock
QString ActivationSocket(); // <folder>/<program>-SingleInstance.socket

// The start lock ("SingleInstanceProgramHMutex"). Acquire waits at most timeoutMs; it returns at once when this
// process already holds the lock (each acquire then needs its own release).
bool AcquireStartMutex(int timeoutMs);
void ReleaseStartMutex();
bool StartMutexHeld();

enum class StartGateResult {
    Proceed,   // this start holds the lock and goes on
    Activated, // another instance runs: it was asked to come forward; this start ends
    TimedOut,  // the lock was not obtained in time; this start ends
};

// The gate without ending the process: takes the lock (at most timeoutMs), then looks for a running
// instance and asks it to come forward. Only Proceed leaves the lock held.
StartGateResult PassStartGate(int timeoutMs = 10000);

// The program entry's gate: returns only when this instance may go on; otherwise the process ends at once,
// silently.
void CheckSingleInstance();

// Asks the instance listening on the socket to bring its main window forward; false when none answered.
bool AskRunningInstanceToActivate(int timeoutMs);

// The running instance's end of the gate: listens on the socket and brings the window forward when a later
// start asks for it. The socket is the system's own local socket, made by this user and usable by this user only
// (it is made in a private folder of its own, closed to others, before it takes its name), so the program's start
// needs no network library.
class ActivationListener : public QObject {
    Q_OBJECT
public:
    explicit ActivationListener(QWidget *window, QObject *parent = nullptr);
    ~ActivationListener() override;

    // Starts listening (a socket left behind by an instance that died is removed first; call this while the
    // start lock is held). False when the socket cannot be made.
    bool listen();
    bool isListening() const;

signals:
    // A later start asked this instance to come forward (after the window was brought forward).
    void activationRequested();

private:
    struct Connection;

    void acceptConnections();
    void readRequest(int fd);
    void closeConnection(int fd);
    void close();

    QPointer<QWidget> m_window;
    int m_listenFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};

// Brings a top-level window forward: shown restored when minimised, otherwise raised and activated.
void BringWindowForward(QWidget *window);

} // namespace qvn::sys
