#pragma once
// Reading and writing whole files in tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>

namespace qvn::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes whole, or ends the test program: a fixture that was not laid out proves nothing.
inline void writeAll(const QString &path, const QByteArray &b)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

// The permission bits of a file; 0 when it does not exist.
inline mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace qvn::test
