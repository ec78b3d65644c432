#include "lib3mf_library.h"

#include <dlfcn.h>

namespace {

// Sets `entry` to the library's function `name`; false when the library has none.
template <class Function>
bool find(void* handle, const char* name, Function& entry, std::string& problem) {
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        const char* reason = dlerror();
        problem = reason != nullptr ? reason : std::string(name) + " is null";
        return false;
    }
    // POSIX guarantees that a function's address from dlsym converts to its pointer type.
    entry = reinterpret_cast<Function>(address);
    return true;
}

bool findModel(void* handle, Lib3mfLibrary::Model& model, std::string& problem) {
    return find(handle, "lib3mf_createmodel", model.create, problem) &&
           find(handle, "lib3mf_model_setunit", model.setUnit, problem) &&
           find(handle, "lib3mf_model_setbuilduuidutf8", model.setBuildUuid, problem) &&
           find(handle, "lib3mf_model_querywriter", model.queryWriter, problem);
}

bool findObjects(void* handle, Lib3mfLibrary::Objects& objects, std::string& problem) {
    return find(handle, "lib3mf_model_addmeshobject", objects.add, problem) &&
           find(handle, "lib3mf_object_setnameutf8", objects.setName, problem) &&
           find(handle, "lib3mf_object_setuuidutf8", objects.setUuid, problem) &&
           find(handle, "lib3mf_meshobject_setgeometry", objects.setGeometry, problem);
}

bool findAll(void* handle, Lib3mfLibrary& l, std::string& problem) {
    return findModel(handle, l.model, problem) && findObjects(handle, l.objects, problem) &&
           find(handle, "lib3mf_model_addbuilditem", l.items.add, problem) &&
           find(handle, "lib3mf_builditem_setuuidutf8", l.items.setUuid, problem) &&
           find(handle, "lib3mf_writer_getstreamsize", l.writer.getStreamSize, problem) &&
           find(handle, "lib3mf_writer_writetobuffer", l.writer.writeToBuffer, problem) &&
           find(handle, "lib3mf_release", l.release, problem);
}

}  // namespace

bool LoadLib3mf(const char* fileName, Lib3mfLibrary& library, std::string& problem) {
    dlerror();
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        problem = reason != nullptr ? reason : std::string(fileName) + " cannot be loaded";
        return false;
    }
    Lib3mfLibrary found;
    if (!findAll(handle, found, problem)) {
        dlclose(handle);
        return false;
    }
    // The handle is never closed: the functions stay valid for the rest of the run, and a
    // library unloaded before exit would leave the leak checker without its symbols.
    library = found;
    return true;
}

const Lib3mfLibrary* SystemLib3mf(std::string& problem) {
    static Lib3mfLibrary library;
    static std::string failure;
    static const bool loaded = LoadLib3mf(AMBREL_LIB3MF_SONAME, library, failure);
    problem = failure;
    return loaded ? &library : nullptr;
}
