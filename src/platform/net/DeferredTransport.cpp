/*
 * Holds off making the real transport until a call needs the link. Until then the setters and
 * getters use this object's own members, startup and shutdown only step the inherited state, and
 * isConnected answers false. real() makes the transport once through the maker, copies the four
 * settings and a Started state into it, and hooks its state changes and dependents notices to this
 * object. From then on every call is passed to it. DeferredTransportFactory likewise loads its
 * real factory on first need and hands out deferred transports whose maker asks that factory.
 */
#include "platform/net/DeferredTransport.h"

namespace qvn::net {

DeferredTransport::DeferredTransport(Maker maker) : m_maker(std::move(maker)) {}

// The hooks capture this, so they are cleared before m_made is destroyed after this body; the made
// transport is then left with no callbacks into this object.
DeferredTransport::~DeferredTransport()
{
    if (m_made) {
        m_made->setStateChangeHook(nullptr);
        m_made->setDependentsHook(nullptr);
    }
}

Transport &DeferredTransport::real()
{
    // When the maker returns null, the throw leaves m_made empty, so the next call that needs the
    // link tries again.
    if (!m_made) {
        std::unique_ptr<Transport> made = m_maker();
        if (!made)
            throw TransportError("no transport could be made");
        made->setProtocol(m_protocol);
        made->setServerName(m_serverName);
        made->setEnabled(m_enabled);
        made->setRespondToBroadcasts(m_respondToBroadcasts);
        // Brought to this transport's state before it reports to it, so that users hear of no change.
        if (state() == TransportState::Started)
            made->startup();
        // From here on, each state the made transport reports is recorded as this object's own
        // through changeState, which also reaches this object's state hook.
        made->setStateChangeHook([this](TransportState, TransportState to) { changeState(to); });
        made->setDependentsHook([this] { notifyDependents(); });
        // Kept only once every step above has succeeded; if a setter or startup throws, the made
        // transport is dropped and a fresh one is made next time.
        m_made = std::move(made);
    }
    return *m_made;
}

// After the real transport is made, the stored members are no longer read or written: its own
// values win.
TffProtocolType DeferredTransport::protocol() const
{
    return m_made ? m_made->protocol() : m_protocol;
}

void DeferredTransport::setProtocol(TffProtocolType protocol)
{
    if (m_made)
        m_made->setProtocol(protocol);
    else
        m_protocol = protocol;
}

QString DeferredTransport::serverName() const
{
    return m_made ? m_made->serverName() : m_serverName;
}

void DeferredTransport::setServerName(const QString &name)
{
    if (m_made)
        m_made->setServerName(name);
    else
        m_serverName = name;
}

bool DeferredTransport::isEnabled() const
{
    return m_made ? m_made->isEnabled() : m_enabled;
}

void DeferredTransport::setEnabled(bool enabled)
{
    if (m_made)
        m_made->setEnabled(enabled);
    else
        m_enabled = enabled;
}

bool DeferredTransport::respondToBroadcasts() const
{
    return m_made ? m_made->respondToBroadcasts() : m_respondToBroadcasts;
}

void DeferredTransport::setRespondToBroadcasts(bool respond)
{
    if (m_made)
        m_made->setRespondToBroadcasts(respond);
    else
        m_respondToBroadcasts = respond;
}

void DeferredTransport::startup()
{
    if (m_made) {
        m_made->startup();
        return;
    }
    // Nothing to open yet: a transport that has made no connection only changes its state.
    if (state() == TransportState::Started)
        return;
    // Two steps, as a real startup reports them, so a state hook sees the same sequence either
    // way.
    changeState(TransportState::Starting);
    changeState(TransportState::Started);
}

void DeferredTransport::shutdown()
{
    if (m_made) {
        m_made->shutdown();
        return;
    }
    // Shutting down a fresh transport reports no change at all.
    if (state() == TransportState::Inactive)
        return;
    changeState(TransportState::Stopping);
    changeState(TransportState::Inactive);
}

bool DeferredTransport::isSupported(TffProtocolType protocol) const
{
    return isProtocolSupportedHere(protocol);
}

// Each of these needs the link, so it makes the real transport first and throws whatever the maker
// throws.
QStringList DeferredTransport::broadcastForServers(int timeoutMs)
{
    return real().broadcastForServers(timeoutMs);
}

QStringList DeferredTransport::readAliases(int timeoutMs, const LoginRequest &login)
{
    return real().readAliases(timeoutMs, login);
}

int DeferredTransport::connect(const QString &userName, quint32 passwordHash, int timeoutMs, qint64 &clientId)
{
    return real().connect(userName, passwordHash, timeoutMs, clientId);
}

bool DeferredTransport::isConnected() const
{
    // Answered without making the real transport: nothing made means no connection.
    return m_made && m_made->isConnected();
}

void DeferredTransport::disconnect()
{
    if (m_made)
        m_made->disconnect();
}

TransportFactory &DeferredTransportFactory::real() const
{
    // A null result is not kept, so the loader is asked again on the next call until it gives a
    // factory.
    if (!m_real) {
        m_real = m_load();
        if (!m_real)
            throw TransportError("no transport factory could be loaded");
    }
    return *m_real;
}

std::unique_ptr<Transport> DeferredTransportFactory::createTransport()
{
    // The maker captures this, so the factory must outlive every deferred transport it handed out
    // that has not yet made its real transport.
    return std::make_unique<DeferredTransport>([this] { return real().createTransport(); });
}

quint32 DeferredTransportFactory::passwordHash(const QString &password) const
{
    return real().passwordHash(password);
}

} // namespace qvn::net
