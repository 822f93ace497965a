#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the main thread (through a socket pair the
// signal handler writes to), so the server can end in good order instead of being cut off.

#include <QObject>

class QSocketNotifier;

namespace qvn::server {

class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    // Only one instance at a time (the handlers are process-wide); throws std::runtime_error
    // when the socket pair cannot be made.
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override; // restores the default handlers

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qvn::server
