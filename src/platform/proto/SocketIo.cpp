#include "platform/proto/SocketIo.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace qvn::proto {

bool writeToSocket(QIODevice &device, qintptr descriptor, const QByteArray &bytes)
{
    qsizetype sent = 0;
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
    device.write(bytes.constData() + sent, bytes.size() - sent);
    return false;
}

SocketRead readFromSocket(qintptr descriptor, int waitMs, QByteArray &into, qsizetype atMost)
{
    if (descriptor < 0)
        return SocketRead::Closed;
    pollfd p{int(descriptor), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return SocketRead::Nothing;
    const qsizetype at = into.size();
    atMost = qMax<qsizetype>(1, atMost);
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
    return SocketRead::Closed;
}

} // namespace qvn::proto
