#pragma once
// libcurl is opened when a request needs it instead of when the program starts, and closed again
// when nothing holds it. Linked in, its tree of TLS, Kerberos, LDAP and SSH libraries is loaded
// and relocated before main() runs: about a quarter of the window's start-up time and several MiB,
// for a version check made later, or an upload the user may never start. Kept open after that
// check, the tree stays resident for as long as the program sits idle in the tray. dlopen() of
// the stable ABI (libcurl.so.4) defers and bounds all of it.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace vimbra::curl {

// The functions the program calls, each named without its "curl_" prefix.
#define VIMBRA_CURL_FUNCTIONS(X)                                                                   \
    X(global_init)                                                                                 \
    X(global_cleanup)                                                                              \
    X(easy_init)                                                                                   \
    X(easy_cleanup)                                                                                \
    X(easy_setopt)                                                                                 \
    X(easy_getinfo)                                                                                \
    X(easy_strerror)                                                                               \
    X(multi_init)                                                                                  \
    X(multi_cleanup)                                                                               \
    X(multi_add_handle)                                                                            \
    X(multi_remove_handle)                                                                         \
    X(multi_perform)                                                                               \
    X(multi_poll)                                                                                  \
    X(multi_wakeup)                                                                                \
    X(multi_info_read)                                                                             \
    X(slist_append)                                                                                \
    X(slist_free_all)                                                                              \
    X(share_init)                                                                                  \
    X(share_setopt)                                                                                \
    X(share_cleanup)

struct Api {
#define VIMBRA_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    VIMBRA_CURL_FUNCTIONS(VIMBRA_CURL_MEMBER)
#undef VIMBRA_CURL_MEMBER
};

// One opened libcurl with every function of Api found in it.
class Library {
public:
    explicit Library(const char* soname);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    // Null when the library could not be opened or lacks a function; error() says which.
    const Api* api() const { return complete_ ? &api_ : nullptr; }
    const std::string& error() const { return error_; }

private:
    struct Closer {
        void operator()(void* handle) const noexcept;
    };
    std::unique_ptr<void, Closer> handle_;
    Api api_;
    bool complete_ = false;
    std::string error_;
};

// A hold on the process's libcurl. The first hold opens it and initialises it globally; when the
// last hold is let go, from any thread, it is cleaned up and closed. Whatever stays loaded after
// that (OpenSSL pins itself) is the libraries' own choice.
using Hold = std::shared_ptr<const Api>;

// A hold on the process's libcurl; null when it cannot be opened or initialised, with `error`
// (when given) saying why.
Hold Acquire(std::string* error = nullptr);

// The process's libcurl where a handle of it exists, so a hold is alive.
const Api& Lib();

} // namespace vimbra::curl
