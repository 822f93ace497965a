#pragma once
// Who this workstation is: the id the login stamps into a user's row, and the computer name shown on the main
// window. The id is a stable signed 32-bit number derived from the machine's identity (/etc/machine-id), so a
// user whose session was interrupted can log in again from the same machine but not from another one.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qvn::sys {

// The workstation id: the first four bytes (big-endian) of the SHA-256 of the trimmed contents of
// /etc/machine-id, read as a signed number. Without a machine id (a system that has none) the host name
// takes its place, so the id still stays the same from one start to the next.
qint32 GetSystemDriveSerial();
// The computer name: the host name, cut to 99 characters.
QString GetComputerNameText();

// The id as it is stored in `sid`: signed decimal text ("-1234567").
QString WorkstationIdText();

// The rule behind GetSystemDriveSerial, for any machine identity.
qint32 WorkstationIdFromMachineId(const QByteArray &machineId);

} // namespace qvn::sys
