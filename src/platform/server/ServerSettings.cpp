/*
 * Turns "key = value" settings into fields of a ServerSettings, and throws SettingsError with a
 * message naming the key for any value it cannot accept. applySetting parses one pair and
 * overwrites the matching field, except "allow", which adds to the list already held.
 * readConfigFile passes each setting of the data folder's file through applySetting and prefixes
 * any failure with the file path and line number. checkSettings then checks the fields the server
 * cannot run without. So the order of calls decides whether repeated "allow" lines accumulate onto
 * an earlier list.
 */
#include "platform/server/ServerSettings.h"

#include "platform/net/Discovery.h"
#include "platform/net/ServerFolder.h"

#include <QDir>
#include <QHostInfo>

namespace qvn::server {

namespace {

// Every parse failure goes through here, so callers can treat a failed check as never returning.
[[noreturn]] void bad(const QString &text)
{
    throw SettingsError(text.toStdString());
}

quint16 parsePort(const QString &key, const QString &value)
{
    const std::optional<quint16> port = net::portNumber(value);
    if (!port)
        bad(QStringLiteral("%1: \"%2\" is not a port number (0 to 65535)").arg(key, value));
    return *port;
}

int parseSeconds(const QString &key, const QString &value)
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || v <= 0 || v > 86400)
        bad(QStringLiteral("%1: \"%2\" is not a number of seconds (above 0, at most 86400)").arg(key, value));
    // Fractional seconds are allowed and truncated to milliseconds: "1.5" gives 1500. The cap of
    // 86400 keeps the result at 86,400,000 at most, well inside an int. A tiny value such as
    // "0.0001" passes here but yields 0 ms, which checkSettings rejects.
    return int(v * 1000);
}

bool isOff(const QString &value)
{
    // Matches "off" in any letter case, with surrounding spaces ignored.
    return value.trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString ServerSettings::effectiveName() const
{
    // An explicit name wins. Otherwise the host name is used with every "@" removed, and a fixed
    // name if nothing is left. A 70-character host name keeps only its first 63 characters.
    QString n = name.trimmed();
    if (n.isEmpty()) {
        n = QHostInfo::localHostName();
        n.remove(u'@');
        if (n.isEmpty())
            n = QStringLiteral("qvnserver");
    }
    return n.left(63);
}

void applySetting(ServerSettings &s, const QString &rawKey, const QString &value)
{
    // Keys are matched trimmed and lowercased, so "Port" and " port " both work. The unknown-key
    // message still shows the key as the user wrote it.
    const QString key = rawKey.trimmed().toLower();
    const QString v = value.trimmed();
    if (key == QLatin1String("port")) {
        s.port = parsePort(key, v);
    } else if (key == QLatin1String("discovery-port")) {
        // "off" only clears the flag and leaves discoveryPort as it was; any other value turns
        // discovery back on.
        if (isOff(v)) {
            s.discovery = false;
        } else {
            s.discovery = true;
            s.discoveryPort = parsePort(key, v);
        }
    } else if (key == QLatin1String("name")) {
        if (!net::isServerName(v))
            bad(QStringLiteral("name: \"%1\" is not a server name (1 to 63 characters, no \"@\")").arg(v));
        s.name = v;
    } else if (key == QLatin1String("allow")) {
        // Networks are appended to whatever list s already holds, and empty parts between doubled
        // commas are skipped. So a value with no networks is an error only when no earlier "allow"
        // has given one.
        QList<NetworkRange> list = s.allow.value_or(QList<NetworkRange>());
        for (const QString &part : v.split(u',', Qt::SkipEmptyParts)) {
            const auto r = parseNetworkRange(part);
            if (!r)
                bad(QStringLiteral("allow: \"%1\" is not a network (for example 192.168.1.0/24)").arg(part.trimmed()));
            list.append(*r);
        }
        if (list.isEmpty())
            bad(QStringLiteral("allow: no network given"));
        s.allow = list;
    } else if (key == QLatin1String("listen")) {
        QHostAddress a;
        if (!a.setAddress(v))
            bad(QStringLiteral("listen: \"%1\" is not an address").arg(v));
        s.listenAddress = a;
    } else if (key == QLatin1String("single-user")) {
        if (isOff(v)) {
            s.singleUser = false;
        } else {
            // A name must be non-empty, contain no "/" and be printable text; anything else is
            // rejected rather than stored.
            if (v.isEmpty() || v.contains(u'/') || !net::isPrintableText(v))
                bad(QStringLiteral("single-user: \"%1\" is not a local socket name").arg(v));
            s.singleUser = true;
            s.singleUserName = v;
        }
    } else if (key == QLatin1String("ping-interval")) {
        s.pingIntervalMs = parseSeconds(key, v);
    } else if (key == QLatin1String("ping-timeout")) {
        s.pingTimeoutMs = parseSeconds(key, v);
    } else if (int *limit = key == QLatin1String("max-connections")             ? &s.maxConnections
                            : key == QLatin1String("max-connections-per-peer")  ? &s.maxConnectionsPerPeer
                            : key == QLatin1String("max-connections-per-login") ? &s.maxConnectionsPerLogin
                            : key == QLatin1String("max-connections-per-user")  ? &s.maxConnectionsPerUser
                                                                                : nullptr) {
        // The four max-connections keys share one check by choosing a pointer to the field they
        // set. A key matching none of them yields nullptr and falls through to the branches below.
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < 1 || n > 10000)
            bad(QStringLiteral("%1: \"%2\" is not a number from 1 to 10000").arg(key, v));
        *limit = n;
    } else if (key == QLatin1String("max-arriving-memory")) {
        bool ok = false;
        const int mib = v.toInt(&ok);
        if (!ok || mib < 1 || mib > 65536)
            bad(QStringLiteral("%1: \"%2\" is not a number of MiB from 1 to 65536").arg(key, v));
        // Converted in 64-bit arithmetic because the upper limit of 65536 MiB is 68,719,476,736
        // bytes, far beyond an int.
        s.maxArrivingBytes = qint64(mib) * 1024 * 1024;
    } else {
        bad(QStringLiteral("unknown setting \"%1\"").arg(rawKey.trimmed()));
    }
}

void readConfigFile(ServerSettings &s)
{
    const net::ServerSettingsFile file = net::readServerSettingsFile(s.dataFolder);
    // The command line has not been applied yet, so a list from the file simply accumulates.
    for (const net::ServerSetting &setting : file.settings) {
        try {
            applySetting(s, setting.key, setting.value);
        } catch (const SettingsError &e) {
            // The inner message is kept and prefixed with the file's path and the line number of
            // the setting, so the user can find the line.
            bad(QStringLiteral("%1 line %2: %3")
                    .arg(QDir(s.dataFolder).filePath(QLatin1String(net::ServerConfigFileName)))
                    .arg(setting.line)
                    .arg(QString::fromStdString(e.what())));
        }
    }
    // A read error of the file is raised only after every setting that was read has been applied.
    // A bad setting on an earlier line is therefore reported first.
    if (!file.error.isEmpty())
        bad(file.error);
}

void checkSettings(const ServerSettings &s)
{
    if (s.dataFolder.isEmpty())
        bad(QStringLiteral("no data folder given"));
    // Ping times can only be zero here when parseSeconds truncated a tiny value.
    if (s.pingIntervalMs <= 0 || s.pingTimeoutMs <= 0)
        bad(QStringLiteral("the ping interval and time-out must be above 0"));
}

} // namespace qvn::server
