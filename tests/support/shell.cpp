/*
 * Runs commands through a pipe that carries standard output only; RunAmbrel therefore sends the
 * error stream to a file and reads it once the command has ended.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // An inner quote closes the string, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Outcome Shell(const std::string& command) {
    Outcome run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    // Reached only after the output is read to its end; closing sooner could break the pipe under
    // a command still writing.
    const int wait = pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}

Outcome RunAmbrel(const TempDir& dir, const std::vector<std::string>& words) {
    // A directory of its own keeps the error file out of `dir`.
    TempDir errors;
    std::string command = "cd " + ShellQuoted(dir.path()) + " && exec " + ShellQuoted(AMBREL_EXE);
    for (const std::string& word : words) command += " " + ShellQuoted(word);
    command += " </dev/null 2>" + ShellQuoted(errors.file("stderr"));
    Outcome run = Shell(command);
    run.err = ReadFile(errors.file("stderr"));
    return run;
}

bool HaveCommand(const std::string& name) {
    return Shell("command -v " + ShellQuoted(name) + " >/dev/null 2>&1").status == 0;
}

bool HavePythonModule(const std::string& module) {
    return Shell("/usr/bin/python3 -c " + ShellQuoted("import " + module) + " >/dev/null 2>&1")
               .status == 0;
}
