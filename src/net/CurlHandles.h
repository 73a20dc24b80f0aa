#pragma once
// Owners for the libcurl handles: each one is released exactly once, whatever path a request
// takes.
#include <curl/curl.h>

#include <memory>

namespace vimbra::curl {

struct EasyDeleter {
    void operator()(CURL* h) const noexcept { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const noexcept { curl_multi_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Appends a line to the list; false when curl cannot allocate it (the list is kept).
inline bool Append(Slist& list, const char* line) {
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// curl_global_init once for the process, before any thread uses curl.
void EnsureGlobalInit();

} // namespace vimbra::curl
