// lib3mf, loaded at run time: the program opens the library only when it writes a 3MF file, so
// that every other run starts without resolving it and what it draws in (libzip, libcrypto, ...).
// The entry points are the few of lib3mf 1.8's C interface that the 3MF writer calls, each with
// the type the library's own header declares.
#ifndef AMBREL_LIB3MF_LIBRARY_H
#define AMBREL_LIB3MF_LIBRARY_H

#include <string>

#include <Model/COM/NMR_DLLInterfaces.h>

// The file name the dynamic loader is asked for (the library's soname).
#ifndef AMBREL_LIB3MF_SONAME
#define AMBREL_LIB3MF_SONAME "lib3MF.so.1"
#endif

class Lib3mfLibrary {
public:
    class Model {
    public:
        decltype(&NMR::lib3mf_createmodel) create = nullptr;
        decltype(&NMR::lib3mf_model_setunit) setUnit = nullptr;
        decltype(&NMR::lib3mf_model_setbuilduuidutf8) setBuildUuid = nullptr;
        decltype(&NMR::lib3mf_model_querywriter) queryWriter = nullptr;
    };
    // One mesh object a character, each with its build item.
    class Objects {
    public:
        decltype(&NMR::lib3mf_model_addmeshobject) add = nullptr;
        decltype(&NMR::lib3mf_object_setnameutf8) setName = nullptr;
        decltype(&NMR::lib3mf_object_setuuidutf8) setUuid = nullptr;
        decltype(&NMR::lib3mf_meshobject_setgeometry) setGeometry = nullptr;
    };
    class BuildItems {
    public:
        decltype(&NMR::lib3mf_model_addbuilditem) add = nullptr;
        decltype(&NMR::lib3mf_builditem_setuuidutf8) setUuid = nullptr;
    };
    class Writer {
    public:
        decltype(&NMR::lib3mf_writer_getstreamsize) getStreamSize = nullptr;
        decltype(&NMR::lib3mf_writer_writetobuffer) writeToBuffer = nullptr;
    };

    Model model;
    Objects objects;
    BuildItems items;
    Writer writer;
    decltype(&NMR::lib3mf_release) release = nullptr;  // of any instance
};

// Opens the library `fileName` and finds every entry point in it. On failure answers false and
// says in `problem` what the loader reported (the library missing, or an entry point missing in
// it); the library is then not kept open. A library once loaded stays loaded until the process
// ends.
bool LoadLib3mf(const char* fileName, Lib3mfLibrary& library, std::string& problem);

// The program's lib3mf (AMBREL_LIB3MF_SONAME), loaded by the first call; null when it cannot be
// loaded, with the reason in `problem`.
const Lib3mfLibrary* SystemLib3mf(std::string& problem);

#endif
