/*
 * Wraps the dynamic loader's open, look-up and close calls, so that a failure leaves the loader's
 * own message in `problem`, or a fallback text naming the file or symbol.
 */
#include "shared_library.h"

#include <dlfcn.h>

namespace {

// What the dynamic loader reported last, or `fallback` when it reported nothing.
std::string loaderError(const std::string& fallback) {
    const char* reason = dlerror();
    return reason != nullptr ? reason : fallback;
}

}  // namespace

void* EntryFinder::lookUp(const char* name) {
    // Drops any older error, so that a symbol whose address is null is not reported with a stale
    // message.
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr) problem = loaderError(std::string(name) + " is null");
    return address;
}

void* OpenSharedLibrary(const char* fileName, std::string& problem) {
    dlerror();
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) problem = loaderError(std::string(fileName) + " cannot be loaded");
    return handle;
}

void CloseSharedLibrary(void* handle) { dlclose(handle); }
