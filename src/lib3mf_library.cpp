/*
 * Fills one table of lib3mf function pointers by symbol name: findAll is the lookup step passed to
 * LoadSharedLibrary, and SystemLib3mf keeps a single table for the process.
 */
#include "lib3mf_library.h"

#include "shared_library.h"

namespace {

void findModel(EntryFinder& f, Lib3mfLibrary::Model& model) {
    // The compiler cannot match the string to the field, so a wrong pairing would call a function
    // through another's signature.
    f.find("lib3mf_createmodel", model.create);
    f.find("lib3mf_model_setunit", model.setUnit);
    f.find("lib3mf_model_setbuilduuidutf8", model.setBuildUuid);
    f.find("lib3mf_model_querywriter", model.queryWriter);
}

void findObjects(EntryFinder& f, Lib3mfLibrary::Objects& objects) {
    f.find("lib3mf_model_addmeshobject", objects.add);
    f.find("lib3mf_object_setnameutf8", objects.setName);
    f.find("lib3mf_object_setuuidutf8", objects.setUuid);
    f.find("lib3mf_meshobject_setgeometry", objects.setGeometry);
}

void findAll(EntryFinder& f, Lib3mfLibrary& l) {
    findModel(f, l.model);
    findObjects(f, l.objects);
    f.find("lib3mf_model_addbuilditem", l.items.add);
    f.find("lib3mf_builditem_setuuidutf8", l.items.setUuid);
    f.find("lib3mf_writer_getstreamsize", l.writer.getStreamSize);
    f.find("lib3mf_writer_writetobuffer", l.writer.writeToBuffer);
    f.find("lib3mf_release", l.release);
}

}  // namespace

bool LoadLib3mf(const char* fileName, Lib3mfLibrary& library, std::string& problem) {
    return LoadSharedLibrary(fileName, findAll, library, problem);
}

const Lib3mfLibrary* SystemLib3mf(std::string& problem) {
    static Lib3mfLibrary library;
    static std::string failure;
    // Runs once, even when first calls race, so a failed load is not retried. It writes to the two
    // statics above, which must therefore be declared first.
    static const bool loaded = LoadLib3mf(AMBREL_LIB3MF_SONAME, library, failure);
    problem = failure;
    return loaded ? &library : nullptr;
}
