#pragma once
// Reading and writing whole files in tests.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace qvn::test {

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);

// Writes the bytes whole, or ends the test program: a fixture that was not laid out proves nothing.
void writeAll(const QString &path, const QByteArray &b);

// Writes a program (a script with its "#!" line) that only its owner may read, write and run; ends the test
// program when it cannot.
void writeExecutable(const QString &path, const QByteArray &b);

// The permission bits of a file; 0 when it does not exist.
mode_t modeOf(const QString &path);

} // namespace qvn::test
