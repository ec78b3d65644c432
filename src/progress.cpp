#include "progress.h"

#include <unistd.h>

#include <iostream>

namespace {

// Whether standard output is a terminal, where somebody watches the spinner turn; asked once.
bool spinnerIsWatched() {
    static const bool watched = isatty(STDOUT_FILENO) != 0;
    return watched;
}

}  // namespace

void ConsoleProgress::Spin(char character) {
    std::cout << character;
    if (spinnerIsWatched()) std::cout.flush();
}

void ConsoleProgress::TakeBack() { std::cout << '\b' << std::flush; }
