#pragma once
// libcurl, loaded when the first message goes out instead of with the program: with the TLS, LDAP, Kerberos and
// SSH libraries it brings along it is a third of the libraries the program would load before its first window,
// and most runs send no mail. Its functions are called through the table here.

#include <QString>

#include <curl/curl.h>

namespace qvn::mail {

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *curl);
    CURLcode (*easy_getinfo)(CURL *curl, CURLINFO info, ...);
    const char *(*easy_strerror)(CURLcode code);
    void (*easy_cleanup)(CURL *curl);
    curl_slist *(*slist_append)(curl_slist *list, const char *text);
    void (*slist_free_all)(curl_slist *list);
    curl_mime *(*mime_init)(CURL *curl);
    void (*mime_free)(curl_mime *mime);
    curl_mimepart *(*mime_addpart)(curl_mime *mime);
    CURLcode (*mime_data)(curl_mimepart *part, const char *data, size_t size);
    CURLcode (*mime_type)(curl_mimepart *part, const char *type);
    CURLcode (*mime_encoder)(curl_mimepart *part, const char *encoding);
    CURLcode (*mime_filename)(curl_mimepart *part, const char *name);
};

// The library, loaded and set up on the first call; nullptr when it could not be loaded, with the reason in why.
const CurlLibrary *Curl(QString *why = nullptr);

} // namespace qvn::mail
