#include "platform/proto/SingleUserSocket.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qvn::proto {

QString singleUserSocketName()
{
    QString user;
    const uid_t uid = geteuid();
    std::vector<char> buf(16384);
    passwd pwd{};
    passwd *found = nullptr;
    if (getpwuid_r(uid, &pwd, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        user = QString::fromLocal8Bit(found->pw_name);
    if (user.isEmpty())
        user = QString::number(uid);
    // The name becomes a file name under the runtime folder: keep it to plain characters.
    for (QChar &c : user) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'_' || c == u'-';
        if (!plain)
            c = u'_';
    }
    return QStringLiteral("qvnserver-") + user;
}

} // namespace qvn::proto
