#pragma once
// Owning wrappers over libcurl handles, freed through the function table that made them.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/http/curl_api.h"

namespace platform::curl {

struct EasyDeleter {
    const Api* api = nullptr;
    void operator()(CURL* easy) const { api->easyCleanup(easy); }
};
struct MultiDeleter {
    const Api* api = nullptr;
    void operator()(CURLM* multi) const { api->multiCleanup(multi); }
};
struct SlistDeleter {
    const Api* api = nullptr;
    void operator()(curl_slist* list) const { api->slistFreeAll(list); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// A header list that grows in place; curl_slist_append may return null on allocation failure,
// in which case the old list is still valid and kept.
class Slist {
public:
    Slist() = default;
    explicit Slist(const Api* api) : m_List(nullptr, SlistDeleter{api}) {}

    bool Append(const std::string& line) {
        const Api* api = m_List.get_deleter().api;
        curl_slist* grown = api->slistAppend(m_List.get(), line.c_str());
        if (!grown) return false;
        m_List.release();
        m_List.reset(grown);
        return true;
    }
    curl_slist* Get() const { return m_List.get(); }

private:
    std::unique_ptr<curl_slist, SlistDeleter> m_List;
};

}  // namespace platform::curl
