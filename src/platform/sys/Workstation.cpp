/*
 * Turns the machine identity into a stable signed 32-bit workstation id and reports the host name;
 * the id is computed once per process and cached.
 */
#include "platform/sys/Workstation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <QtEndian>

namespace qvn::sys {

namespace {

QByteArray readMachineId()
{
    // systemd's file first; the older D-Bus copy on systems that have only that.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            // Reads at most 256 bytes and drops whitespace such as the trailing newline.
            const QByteArray id = f.read(256).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return QSysInfo::machineHostName().toUtf8();
}

} // namespace

qint32 WorkstationIdFromMachineId(const QByteArray &machineId)
{
    const QByteArray digest = QCryptographicHash::hash(machineId.trimmed(), QCryptographicHash::Sha256);
    // The four leading digest bytes, read big-endian, give the signed id; the 32-byte digest
    // always has them.
    return qFromBigEndian<qint32>(digest.constData());
}

qint32 GetSystemDriveSerial()
{
    static const qint32 id = WorkstationIdFromMachineId(readMachineId());
    return id;
}

QString GetComputerNameText()
{
    return QSysInfo::machineHostName().left(99);
}

QString WorkstationIdText()
{
    return QString::number(GetSystemDriveSerial());
}

} // namespace qvn::sys
