#pragma once
// The libcurl functions the HTTP facility calls, resolved from the library opened on first need rather
// than linked: libcurl and its dependencies (TLS, Kerberos, LDAP, SSH, HTTP/2, ...) cost a program that
// makes no request about 14 ms at every start. The header still gives the types and constants.
#include <curl/curl.h>

#include <string>

#include "platform/core/shared_library.h"
#include "platform/core/status.h"

namespace platform::curl {

// The run-time library of the -dev package the build compiles against.
inline constexpr const char* kLibrary = "libcurl.so.4";

// Members are named apart from the functions: curl.h defines some of those as type-checking macros.
struct Api {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

    SharedLibrary library;
};

// Starts loading `library` on a worker thread, once per process and name, and returns at once.
void Preload(const std::string& library = kLibrary);

// The table of `library`, opened, resolved and initialised (curl_global_init) at the first need, waiting
// for a load already under way. The error says what could not be loaded ("libcurl.so.4: <why>"); it is
// kept, so later calls answer the same at once.
Result<const Api*> Load(const std::string& library = kLibrary);

}  // namespace platform::curl
