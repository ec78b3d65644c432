// Scratch directories for tests that write files or run the program.
#ifndef AMBREL_TESTS_SUPPORT_TEMP_DIR_H
#define AMBREL_TESTS_SUPPORT_TEMP_DIR_H

#include <string>

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes away. Each test gets its own, so tests may run in parallel.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the directory.
    std::string file(const std::string& name) const;
    // Writes `contents` to `name` inside the directory and answers its path.
    std::string write(const std::string& name, const std::string& contents) const;

private:
    std::string path_;
};

// The whole contents of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

#endif
