/*
 * Swaps the std::cout buffer for a string stream's until destruction, and applies backspaces to
 * console text.
 */
#include "support/console.h"

#include <iostream>

CapturedConsole::CapturedConsole() : saved(std::cout.rdbuf(captured.rdbuf())) {}

CapturedConsole::~CapturedConsole() { std::cout.rdbuf(saved); }

std::string WithoutSpinner(const std::string& console) {
    std::string text;
    for (char c : console) {
        // A backspace with nothing left to erase is kept.
        if (c == '\b' && !text.empty()) {
            text.pop_back();
        } else {
            text += c;
        }
    }
    return text;
}
