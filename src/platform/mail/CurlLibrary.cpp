/*
 * Loads libcurl at run time and fills a table of pointers to its functions. load() opens the
 * library, resolves each function and runs curl_global_init. Curl() runs load() once under
 * std::call_once and afterwards hands out the table, or nullptr with the stored reason, on every
 * call.
 */
#include "platform/mail/CurlLibrary.h"

#include <QLibrary>

#include <mutex>

namespace qvn::mail {

namespace {

// The result of one load: the function table (zero-filled until resolved), whether it is usable,
// and the reason when it is not.
struct Loaded {
    CurlLibrary api{};
    bool ok = false;
    QString why;
};

template <class F>
bool resolve(QLibrary &library, const char *name, F &function, QString &why)
{
    // Stores the symbol's address in function; the first missing name becomes the reason, and
    // later misses leave it as it is.
    function = reinterpret_cast<F>(library.resolve(name));
    if (!function && why.isEmpty())
        why = QStringLiteral("libcurl lacks %1.").arg(QString::fromLatin1(name));
    return function != nullptr;
}

Loaded load()
{
    Loaded l;
    // libcurl.so.4, the name libcurl has kept through every release since 2006; kept loaded for the rest of the
    // run, as a library the program was linked with would be.
    static QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load()) {
        l.why = QStringLiteral("libcurl could not be loaded: %1").arg(library.errorString());
        return l;
    }
    CurlLibrary &a = l.api;
    QString &why = l.why;
    // Bitwise & instead of && so that every name is resolved even after one is missing.
    const bool all = resolve(library, "curl_global_init", a.global_init, why) &
                     resolve(library, "curl_easy_init", a.easy_init, why) &
                     resolve(library, "curl_easy_setopt", a.easy_setopt, why) &
                     resolve(library, "curl_easy_perform", a.easy_perform, why) &
                     resolve(library, "curl_easy_getinfo", a.easy_getinfo, why) &
                     resolve(library, "curl_easy_strerror", a.easy_strerror, why) &
                     resolve(library, "curl_easy_cleanup", a.easy_cleanup, why) &
                     resolve(library, "curl_slist_append", a.slist_append, why) &
                     resolve(library, "curl_slist_free_all", a.slist_free_all, why) &
                     resolve(library, "curl_mime_init", a.mime_init, why) &
                     resolve(library, "curl_mime_free", a.mime_free, why) &
                     resolve(library, "curl_mime_addpart", a.mime_addpart, why) &
                     resolve(library, "curl_mime_data", a.mime_data, why) &
                     resolve(library, "curl_mime_type", a.mime_type, why) &
                     resolve(library, "curl_mime_encoder", a.mime_encoder, why) &
                     resolve(library, "curl_mime_filename", a.mime_filename, why);
    if (!all)
        return l;
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        why = QStringLiteral("libcurl could not start.");
        return l;
    }
    l.ok = true;
    return l;
}

} // namespace

const CurlLibrary *Curl(QString *why)
{
    static std::once_flag once;
    static Loaded loaded;
    // The outcome, failure included, is kept for the rest of the run, so a library that did not
    // load is not tried again and each caller gets the same reason.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && why)
        *why = loaded.why;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace qvn::mail
