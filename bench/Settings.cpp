// SPDX-License-Identifier: Apache-2.0
#include "bench/Settings.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace ver2::bench {

// Holds the run sizes in one object, created on first use with its defaults, which takeSettings
// overwrites from the command line before the benchmarks read them.
Settings& settings() {
    static Settings s;
    return s;
}

bool takeSettings(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        int* target = nullptr;
        const char* value = nullptr;
        for (auto [name, field] : {std::pair{"--refreshes=", &settings().refreshes},
                                   std::pair{"--launches=", &settings().launches},
                                   std::pair{"--alarms=", &settings().alarms}}) {
            if (std::strncmp(argv[i], name, std::strlen(name)) == 0) {
                target = field;
                value = argv[i] + std::strlen(name);
            }
        }
        // Arguments that are not ours move down over the removed ones in their old order, ready
        // for another parser.
        if (target == nullptr) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        // The whole text must be a number: "5x" stops at the x and "" has no digits, so both are
        // refused, as are 0 and 10001.
        if (*value == '\0' || *end != '\0' || n < 1 || n > 10000) {
            std::cerr << "ver2-bench: " << argv[i] << ": a whole number from 1 to 10000\n";
            return false;
        }
        *target = static_cast<int>(n);
    }
    argc = kept;
    // Keeps argv null-terminated at its new, possibly shorter length.
    argv[argc] = nullptr;
    return true;
}

}  // namespace ver2::bench
