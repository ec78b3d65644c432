// lib3mf loaded at run time: the library found with every entry point, and the reasons given when
// a file is not there or is not lib3mf; the program itself starts without lib3mf and fails a 3MF
// write, with its message and exit status 1, when the library cannot be loaded.
#include <gtest/gtest.h>

#include <string>

#include "lib3mf_library.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

TEST(Lib3mfLibrary, LoadsOrSaysWhy) {
    const struct {
        const char* fileName;
        bool loads;
        const char* reason;  // a part of the loader's message
    } cases[] = {
        {AMBREL_LIB3MF_SONAME, true, ""},
        {"libambrel-no-such-library.so.1", false, "libambrel-no-such-library.so.1"},
        // A library that exists but is not lib3mf lacks the first entry point asked for.
        {"libc.so.6", false, "lib3mf_createmodel"},
    };
    for (const auto& c : cases) {
        Lib3mfLibrary library;
        std::string problem;
        EXPECT_EQ(LoadLib3mf(c.fileName, library, problem), c.loads) << c.fileName << ": " << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.fileName << ": " << problem;
        if (!c.loads) continue;
        EXPECT_TRUE(problem.empty()) << problem;
        for (const void* entry :
             {reinterpret_cast<const void*>(library.model.create),
              reinterpret_cast<const void*>(library.model.setUnit),
              reinterpret_cast<const void*>(library.model.setBuildUuid),
              reinterpret_cast<const void*>(library.model.queryWriter),
              reinterpret_cast<const void*>(library.objects.add),
              reinterpret_cast<const void*>(library.objects.setName),
              reinterpret_cast<const void*>(library.objects.setUuid),
              reinterpret_cast<const void*>(library.objects.setGeometry),
              reinterpret_cast<const void*>(library.items.add),
              reinterpret_cast<const void*>(library.items.setUuid),
              reinterpret_cast<const void*>(library.writer.getStreamSize),
              reinterpret_cast<const void*>(library.writer.writeToBuffer),
              reinterpret_cast<const void*>(library.release)})
            EXPECT_NE(entry, nullptr);
    }
}

// The program needs no lib3mf to start: the dynamic loader is never asked for it.
TEST(Lib3mfLibrary, TheProgramDoesNotLinkIt) {
    if (!HaveCommand("readelf")) GTEST_SKIP() << "binutils is not installed";
    const Outcome needed =
        Shell("readelf -d " + ShellQuoted(AMBREL_EXE) + " | grep NEEDED");
    ASSERT_EQ(needed.status, 0);
    EXPECT_NE(needed.out.find("libc.so"), std::string::npos) << needed.out;
    EXPECT_EQ(needed.out.find("3MF"), std::string::npos) << needed.out;
}

// A damaged lib3mf, found first on the library path: the 3MF write fails with the loader's
// reason and exit status 1, and the other mesh formats do not notice.
TEST(Lib3mfLibrary, AWriteWithoutTheLibraryFailsClearly) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (ReadFile(font).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    TempDir libraries, dir;
    libraries.write(AMBREL_LIB3MF_SONAME, "not a library");
    const auto run = [&](const char* format) {
        return Shell("cd " + ShellQuoted(dir.path()) + " && LD_LIBRARY_PATH=" +
                     ShellQuoted(libraries.path()) + " " + ShellQuoted(AMBREL_EXE) +
                     " font=" + ShellQuoted(font) + " char=A verbose=OFF format=" + format +
                     " </dev/null 2>&1");
    };
    const Outcome failed = run("3MF");
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find("\nERROR: Unable to load lib3mf, which writes the 3MF format ("),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find(libraries.file(AMBREL_LIB3MF_SONAME)), std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("ERROR:  Unable to write output file."), std::string::npos)
        << failed.out;
    const Outcome written = run("STL");
    EXPECT_EQ(written.status, 0) << written.out;
    EXPECT_EQ(written.out, "");
}

}  // namespace
