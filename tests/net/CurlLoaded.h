#pragma once
// Whether the process has libcurl loaded right now (asked of the dynamic loader, which opens
// nothing for the question).
#include <dlfcn.h>

namespace vimbra::test {

inline bool CurlLoaded() {
    void* handle = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace vimbra::test
