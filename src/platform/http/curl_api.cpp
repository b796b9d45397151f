#include "platform/http/curl_api.h"

#include "platform/core/library_loads.h"

namespace platform::curl {
namespace {

Result<Api> Open(const std::string& name) {
    // Never unmapped: libcurl's TLS back-end keeps process-wide state that outlives any one client.
    Result<SharedLibrary> library = SharedLibrary::Open(name, SharedLibrary::Unload::Never);
    if (!library) return library.status();
    Api api;
    const SharedLibrary& lib = *library;
    for (Status s :
         {lib.Resolve(api.globalInit, "curl_global_init"), lib.Resolve(api.easyInit, "curl_easy_init"),
          lib.Resolve(api.easyCleanup, "curl_easy_cleanup"), lib.Resolve(api.easySetopt, "curl_easy_setopt"),
          lib.Resolve(api.easyGetinfo, "curl_easy_getinfo"),
          lib.Resolve(api.easyStrerror, "curl_easy_strerror"), lib.Resolve(api.multiInit, "curl_multi_init"),
          lib.Resolve(api.multiCleanup, "curl_multi_cleanup"),
          lib.Resolve(api.multiAddHandle, "curl_multi_add_handle"),
          lib.Resolve(api.multiRemoveHandle, "curl_multi_remove_handle"),
          lib.Resolve(api.multiPerform, "curl_multi_perform"),
          lib.Resolve(api.multiInfoRead, "curl_multi_info_read"),
          lib.Resolve(api.multiPoll, "curl_multi_poll"), lib.Resolve(api.multiWakeup, "curl_multi_wakeup"),
          lib.Resolve(api.slistAppend, "curl_slist_append"),
          lib.Resolve(api.slistFreeAll, "curl_slist_free_all")}) {
        if (!s) return s;
    }
    // Once per library, before any handle is made; not thread-safe itself, so it runs inside the load.
    if (const CURLcode code = api.globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return Status::Error(name + ": cannot initialise (" + api.easyStrerror(code) + ")");
    api.library = std::move(*library);
    return api;
}

LibraryLoads<Api>& TheLoads() {
    // Never destroyed: handles made through the tables live in statics (the shared client) whose
    // destructors run at exit in no order relative to this, and the library stays mapped anyway.
    static LibraryLoads<Api>* const loads = new LibraryLoads<Api>(kLibrary, &Open);
    return *loads;
}

}  // namespace

void Preload(const std::string& library) {
    TheLoads().Preload(library);
}

Result<const Api*> Load(const std::string& library) {
    return TheLoads().Load(library);
}

}  // namespace platform::curl
