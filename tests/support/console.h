// The console as the tests see it: standard output captured in the test process, and progress
// text with the triangulator's spinner taken out.
#ifndef AMBREL_TESTS_SUPPORT_CONSOLE_H
#define AMBREL_TESTS_SUPPORT_CONSOLE_H

#include <sstream>
#include <streambuf>
#include <string>

// Collects everything written to std::cout while it exists.
class CapturedConsole {
public:
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* saved;
};

// The console text as a user sees it once the spinner is gone: every character that a
// backspace takes back is removed with the backspace. A spinner character left standing (a
// triangulation that stopped) stays.
std::string WithoutSpinner(const std::string& console);

#endif
