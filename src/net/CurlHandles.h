#pragma once
// Owners for the libcurl handles: each one is released exactly once, whatever path a request
// takes.
#include "net/CurlLibrary.h"

#include <memory>

namespace vimbra::curl {

struct EasyDeleter {
    void operator()(CURL* h) const noexcept { Lib().easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const noexcept { Lib().multi_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const noexcept { Lib().slist_free_all(l); }
};
struct ShareDeleter {
    void operator()(CURLSH* h) const noexcept { Lib().share_cleanup(h); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
// Connections shared by the requests of one task (one at a time), so they go over one login.
using Share = std::unique_ptr<CURLSH, ShareDeleter>;

// Appends a line to the list; false when curl cannot allocate it (the list is kept).
inline bool Append(Slist& list, const char* line) {
    curl_slist* grown = Lib().slist_append(list.get(), line);
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

} // namespace vimbra::curl
