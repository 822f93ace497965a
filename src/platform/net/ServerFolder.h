#pragma once
// What a company's data folder says of the server that serves it, read by that server and by the program that
// starts it there: the settings file "qvnserver.conf" and the key file "qvnserver.key".
//
// The key file holds the server's secret half beside its public one. The program reads the public half only, and
// the buffer the file was read into, which held both, is overwritten before the reading returns.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace qvn::net {

inline constexpr char ServerConfigFileName[] = "qvnserver.conf";
inline constexpr char ServerKeyFileName[] = "qvnserver.key";

// One "key = value" line of the settings file: its number, and the key and the value, each trimmed.
struct ServerSetting {
    int line = 0;
    QString key;
    QString value;
};

// The settings file's lines in their order; blank lines and lines starting with "#" are left out. error: why the
// file, or from its line error names on, cannot be read (settings holds the lines before it).
struct ServerSettingsFile {
    QList<ServerSetting> settings;
    QString error;
};
// Nothing, and no error, when the folder has no settings file.
ServerSettingsFile readServerSettingsFile(const QString &dataFolder);

// A port number as a setting gives it (0 to 65535).
std::optional<quint16> portNumber(const QString &text);

// The TCP port the server of the data folder takes connections on when it is started with the folder alone: the
// last "port" of its settings file, else DefaultServerPort. 0 when the file cannot be read or sets no port a server
// would take there (0 itself lets the system pick one).
quint16 serverPortOf(const QString &dataFolder);

// The value of the last line "<field> <base64>" of a key file's text, decoded; empty when there is none. The text
// is read where it lies: of its lines only the value asked for is copied.
QByteArray keyFileField(QByteArrayView text, QByteArrayView field);

// The public key of the data folder's key file; empty when the folder has none or it cannot be read.
QByteArray serverPublicKeyOf(const QString &dataFolder);

} // namespace qvn::net
