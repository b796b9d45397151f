#pragma once
// Owning wrappers over libcurl handles.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace platform::curl {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// A header list that grows in place; curl_slist_append may return null on allocation failure,
// in which case the old list is still valid and kept.
class Slist {
public:
    bool Append(const std::string& line) {
        curl_slist* grown = curl_slist_append(m_List.get(), line.c_str());
        if (!grown) return false;
        m_List.release();
        m_List.reset(grown);
        return true;
    }
    curl_slist* Get() const { return m_List.get(); }

private:
    std::unique_ptr<curl_slist, SlistDeleter> m_List;
};

// Process-wide initialisation, done once before the first handle is made.
void EnsureGlobalInit();

}  // namespace platform::curl
