#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace vimbra::curl {

void Library::Closer::operator()(void* handle) const noexcept {
    dlclose(handle);
}

Library::Library(const char* soname) {
    dlerror();
    handle_.reset(dlopen(soname, RTLD_NOW | RTLD_LOCAL));
    if (!handle_) {
        const char* why = dlerror();
        error_ = std::string(soname) + " cannot be opened: " + (why ? why : "unknown reason");
        return;
    }
    std::string missing;
#define VIMBRA_CURL_FIND(name)                                                                     \
    api_.name = reinterpret_cast<decltype(api_.name)>(dlsym(handle_.get(), "curl_" #name));        \
    if (api_.name == nullptr)                                                                      \
        missing += (missing.empty() ? "curl_" : ", curl_") + std::string(#name);
    VIMBRA_CURL_FUNCTIONS(VIMBRA_CURL_FIND)
#undef VIMBRA_CURL_FIND
    if (!missing.empty()) {
        error_ = std::string(soname) + " lacks " + missing;
        return;
    }
    complete_ = true;
}

Library::~Library() = default;

namespace {
struct ProcessLibrary {
    // Kept open for the whole process: libcurl's TLS library cannot be unloaded anyway.
    Library library{"libcurl.so.4"};
    bool initialised = false;
};

ProcessLibrary& Opened() {
    static ProcessLibrary opened;
    static std::once_flag once;
    std::call_once(once, [] {
        if (const Api* api = opened.library.api())
            opened.initialised = api->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return opened;
}
} // namespace

const Api* Process(std::string* error) {
    ProcessLibrary& opened = Opened();
    if (opened.initialised)
        return opened.library.api();
    if (error != nullptr)
        *error = opened.library.api() == nullptr ? opened.library.error()
                                                 : std::string("libcurl could not be initialised");
    return nullptr;
}

const Api& Lib() {
    const Api* api = Process();
    if (api == nullptr)
        std::abort(); // a curl handle exists only once the library is open
    return *api;
}

} // namespace vimbra::curl
