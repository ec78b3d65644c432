// Libraries the program opens at run time, on the first call that needs one, instead of linking
// them: a table class of the library's entry points is filled by name from the open library,
// and handed over only when every entry point was found.
#ifndef AMBREL_SHARED_LIBRARY_H
#define AMBREL_SHARED_LIBRARY_H

#include <string>

// Looks entry points up in an open library; the first one missing is the reason kept, and every
// later look-up is skipped.
class EntryFinder {
public:
    explicit EntryFinder(void* library) : handle(library) {}

    template <class Function>
    void find(const char* name, Function& entry) {
        if (!problem.empty()) return;
        void* address = lookUp(name);
        // POSIX guarantees that a function's address from dlsym converts to its pointer type.
        if (address != nullptr) entry = reinterpret_cast<Function>(address);
    }

    void* handle;
    std::string problem;

private:
    // The address of `name`, or null with the reason in `problem`.
    void* lookUp(const char* name);
};

// Opens the library `fileName`; null with the loader's reason in `problem` when it cannot.
void* OpenSharedLibrary(const char* fileName, std::string& problem);
void CloseSharedLibrary(void* handle);

// Opens `fileName` and fills a table of its entry points with `findAll`; on failure answers
// false with the reason in `problem`, and the library is not kept open. A library once loaded
// stays loaded: its functions stay valid for the rest of the run, and a library unloaded before
// exit would leave the leak checker without its symbols.
template <class Library>
bool LoadSharedLibrary(const char* fileName, void (*findAll)(EntryFinder&, Library&),
                       Library& library, std::string& problem) {
    void* handle = OpenSharedLibrary(fileName, problem);
    if (handle == nullptr) return false;
    EntryFinder finder(handle);
    Library found;
    findAll(finder, found);
    if (!finder.problem.empty()) {
        problem = finder.problem;
        CloseSharedLibrary(handle);
        return false;
    }
    library = found;
    problem.clear();
    return true;
}

#endif
