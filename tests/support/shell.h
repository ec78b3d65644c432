// Running commands from the tests: the built program in a scratch directory, the system Python
// with fontTools or ezdxf, POV-Ray.
#ifndef AMBREL_TESTS_SUPPORT_SHELL_H
#define AMBREL_TESTS_SUPPORT_SHELL_H

#include <string>
#include <vector>

#include "support/temp_dir.h"

// `text` in single quotes for /bin/sh, inner quotes escaped.
std::string ShellQuoted(const std::string& text);

// What a command printed and its exit status (-1 when it did not exit normally).
class Outcome {
public:
    std::string out;
    std::string err;
    int status = -1;
};

// Runs a /bin/sh command and collects its standard output (standard error is left alone).
Outcome Shell(const std::string& command);

// Runs the built program in `dir` with the given words, no input, collecting both streams.
Outcome RunAmbrel(const TempDir& dir, const std::vector<std::string>& words);

// Whether an executable of this name is on the search path.
bool HaveCommand(const std::string& name);

// Whether the system Python can import `module`.
bool HavePythonModule(const std::string& module);

#endif
