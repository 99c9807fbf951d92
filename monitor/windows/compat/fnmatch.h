// SPDX-License-Identifier: Apache-2.0
#pragma once
// fnmatch() for the Windows build, which the C library there lacks: the shell patterns of the
// configuration's chip names ("nct6798-*", "*-isa-*"): "*", "?" and "[...]" (with "!" or "^"
// and ranges), "\" quoting the next character. Flags are not supported (the configuration
// passes 0).
#define FNM_NOMATCH 1

inline int fnmatch(const char* pattern, const char* string, int /*flags*/) {
    const char* p = pattern;
    const char* s = string;
    const char *starP = nullptr, *starS = nullptr;
    while (*s) {
        bool matched = false;
        const char* next = p;
        if (*p == '*') {
            starP = ++p, starS = s;
            continue;
        }
        if (*p == '?') {
            matched = true, next = p + 1;
        } else if (*p == '[') {
            const char* q = p + 1;
            const bool negate = *q == '!' || *q == '^';
            if (negate) ++q;
            bool in = false;
            const char* start = q;
            while (*q && (*q != ']' || q == start)) {
                if (q[1] == '-' && q[2] && q[2] != ']') {
                    if (*s >= q[0] && *s <= q[2]) in = true;
                    q += 3;
                } else {
                    if (*s == *q) in = true;
                    ++q;
                }
            }
            if (*q == ']') {
                matched = in != negate, next = q + 1;
            } else {
                matched = *s == '[', next = p + 1;  // no closing bracket: a plain "["
            }
        } else {
            const char c = *p == '\\' && p[1] ? p[1] : *p;
            matched = *p && c == *s, next = p + (*p == '\\' && p[1] ? 2 : 1);
        }
        if (matched) {
            p = next, ++s;
        } else if (starP) {
            p = starP, s = ++starS;
        } else {
            return FNM_NOMATCH;
        }
    }
    while (*p == '*') ++p;
    return *p ? FNM_NOMATCH : 0;
}
