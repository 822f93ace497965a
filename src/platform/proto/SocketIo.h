#pragma once
// Writing a message to a connected socket (TCP or local), and reading what has come.
//
// The toolkit's socket buffers what it is given and switches on a write notifier until the
// buffer is empty again, which wakes the thread's event dispatcher twice per message: on a
// virtual machine each of those calls costs about as much as the send itself. When nothing is
// waiting in the buffer, the message goes straight to the socket; what the socket does not take
// at once (or a failure, which the device then reports as its own) goes through the buffer, after
// what was sent, so the order of the bytes is kept.
//
// Reading asks the socket how much has come before it reads it; reading straight into the
// caller's input saves that call on every reply. The caller takes what the device has buffered
// first (it came before anything still in the socket).

#include <QByteArray>
#include <QIODevice>

namespace qvn::proto {

// Returns true when the whole message has left (nothing for the caller to flush).
bool writeToSocket(QIODevice &device, qintptr descriptor, const QByteArray &bytes);

enum class SocketRead {
    Bytes,   // bytes were appended
    Nothing, // nothing came within the wait
    Closed,  // the peer closed the connection, or it broke
};

// Read at once at most unless the caller says: a full reply batch and more.
inline constexpr qsizetype ReadChunk = 256 * 1024;

// Waits up to waitMs for bytes on the socket and appends what is there to `into`, at most atMost bytes.
SocketRead readFromSocket(qintptr descriptor, int waitMs, QByteArray &into, qsizetype atMost = ReadChunk);
// Waits up to waitMs for bytes on the socket, reading none: Bytes when there are some to read (or the end of the
// connection, which the read then tells).
SocketRead waitForBytes(qintptr descriptor, int waitMs);
// Waits up to waitMs until the socket takes more bytes; false when it did not (or it is closed).
bool waitWritable(qintptr descriptor, int waitMs);

} // namespace qvn::proto
