/*
 * Moves bytes between a connected socket's descriptor and its toolkit device without the device's
 * notifiers. Writes go straight to the descriptor while the device's buffer is empty. Reads poll
 * the descriptor and append to the caller's array.
 */
#include "platform/proto/SocketIo.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace qvn::proto {

bool writeToSocket(QIODevice &device, qintptr descriptor, const QByteArray &bytes)
{
    qsizetype sent = 0;
    // Sending directly is allowed only while the device holds nothing, so new bytes never overtake
    // bytes still queued there; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    if (descriptor >= 0 && device.bytesToWrite() == 0) {
        while (sent < bytes.size()) {
            const ssize_t n = ::send(int(descriptor), bytes.constData() + sent, size_t(bytes.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        if (sent == bytes.size())
            return true;
    }
    // Whatever did not leave goes into the device's queue behind the part already sent: the rest
    // after EAGAIN or an error, or the whole message when the buffer was busy.
    device.write(bytes.constData() + sent, bytes.size() - sent);
    return false;
}

namespace {

// Whether the socket is ready for events within waitMs.
bool ready(qintptr descriptor, short events, int waitMs)
{
    pollfd p{int(descriptor), events, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, waitMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

} // namespace

SocketRead waitForBytes(qintptr descriptor, int waitMs)
{
    if (descriptor < 0)
        return SocketRead::Closed;
    return ready(descriptor, POLLIN, waitMs) ? SocketRead::Bytes : SocketRead::Nothing;
}

bool waitWritable(qintptr descriptor, int waitMs)
{
    return descriptor >= 0 && ready(descriptor, POLLOUT, waitMs);
}

SocketRead readFromSocket(qintptr descriptor, int waitMs, QByteArray &into, qsizetype atMost)
{
    if (waitForBytes(descriptor, waitMs) != SocketRead::Bytes)
        return descriptor < 0 ? SocketRead::Closed : SocketRead::Nothing;
    const qsizetype at = into.size();
    atMost = qMax<qsizetype>(1, atMost);
    // The array grows by atMost and is trimmed back to what arrived: from 10 bytes, a 100-byte
    // recv leaves 110.
    into.resize(at + atMost);
    ssize_t n = 0;
    do {
        n = ::recv(int(descriptor), into.data() + at, size_t(atMost), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    into.resize(at + (n > 0 ? qsizetype(n) : 0));
    if (n > 0)
        return SocketRead::Bytes;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return SocketRead::Nothing;
    // recv returning 0 means the peer closed; any error other than EAGAIN ends the connection as
    // well.
    return SocketRead::Closed;
}

} // namespace qvn::proto
