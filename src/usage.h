// The usage text of --help and the version line of --version.
#ifndef AMBREL_USAGE_H
#define AMBREL_USAGE_H

#include <string>

// The whole usage text: synopsis, the keywords by group with their values and defaults, the
// configuration files and where the full reference is.
std::string UsageText();

// "ambrel VERSION" and a line break.
std::string VersionText();

#endif
