/*
 * Sends a message on the descriptor without blocking while the device has nothing queued, and
 * hands the rest to the device so the byte order holds.
 */
#include "platform/proto/SocketWrite.h"

#include <cerrno>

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
    // Returns false even after a send error, which the device then reports.
    device.write(bytes.constData() + sent, bytes.size() - sent);
    return false;
}

} // namespace qvn::proto
