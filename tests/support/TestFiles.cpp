/*
 * Whole-file helpers for tests; a write that fails, or writes fewer bytes than given, ends the
 * program through qFatal.
 */
#include "support/TestFiles.h"

#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

namespace qvn::test {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &b)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

void writeExecutable(const QString &path, const QByteArray &b)
{
    writeAll(path, b);
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        qFatal("cannot make test program %s executable", qPrintable(path));
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type; a failed stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace qvn::test
