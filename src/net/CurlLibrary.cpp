#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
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
// The opened library of the live holds; every function of Api found, global_init done.
struct Opened {
    Library library{"libcurl.so.4"};
    bool initialised = false;
    ~Opened() {
        const Api* api = library.api();
        if (initialised && api != nullptr)
            api->global_cleanup();
    }
};

// Opening and closing are serialised: a hold taken while the last one is being let go opens the
// library a second time, and libcurl counts global_init and global_cleanup calls just as dlopen
// counts opens, so the second open stays valid when the first one closes.
std::mutex& Guard() {
    static std::mutex guard;
    return guard;
}
std::weak_ptr<Opened>& Current() {
    static std::weak_ptr<Opened> current;
    return current;
}
// Lib()'s answer, set while a hold is alive.
std::atomic<const Api*>& Active() {
    static std::atomic<const Api*> active{nullptr};
    return active;
}
} // namespace

Hold Acquire(std::string* error) {
    const std::lock_guard<std::mutex> lock(Guard());
    std::shared_ptr<Opened> opened = Current().lock();
    if (!opened) {
        auto fresh = std::make_unique<Opened>();
        if (const Api* api = fresh->library.api())
            fresh->initialised = api->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!fresh->initialised) {
            if (error != nullptr)
                *error = fresh->library.api() == nullptr
                             ? fresh->library.error()
                             : std::string("libcurl could not be initialised");
            return nullptr;
        }
        opened.reset(fresh.release(), [](Opened* closing) {
            const std::lock_guard<std::mutex> closeLock(Guard());
            const Api* api = closing->library.api();
            Active().compare_exchange_strong(api, nullptr);
            delete closing;
        });
        Current() = opened;
        Active().store(opened->library.api());
    }
    const Api* api = opened->library.api();
    return Hold(std::move(opened), api);
}

const Api& Lib() {
    const Api* api = Active().load();
    if (api == nullptr)
        std::abort(); // a curl handle exists only while a hold is alive
    return *api;
}

} // namespace vimbra::curl
