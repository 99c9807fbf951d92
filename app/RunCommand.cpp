// SPDX-License-Identifier: Apache-2.0
#include "app/RunCommand.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/Dump.h"
#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"

#ifndef _WIN32
// Carries out a script of text commands on one headless panel and writes the outcome as JSON
// Lines. `runScript` reads and numbers the lines and hands those that hold a command to
// `Driver::execute`, which cuts words off the front, converts them with the parse helpers and then
// acts on the panel, the simulated toolkit, the screen, the environment or a file. A `LineError`
// thrown on that path becomes an error line and the script goes on with the next one. Panel,
// screen and environment keep their state from line to line, so the order of the commands matters.
extern char** environ;
#endif

namespace ver2 {

namespace {

using nlohmann::json;

// Sets (or with nullopt removes) a variable of this process's environment, where the
// environment service reads it. Names are one without regard to letter case, as in a Windows
// environment: on Linux every variable spelled otherwise goes first, so "env TEMP=a" then
// "env Temp=b" leaves one variable, and "unenv TEMP" removes it.
void setVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    setEnvironmentVariable(name, value);
#else
    // The names are collected first and removed afterwards, because `unsetenv` changes the very
    // array this loop walks. They are copied into strings for the same reason: the views point
    // into the environment's own memory.
    std::vector<std::string> spellings;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view e(*entry);
        // An entry without '=' gives npos here, so the whole entry counts as its name.
        const std::string_view n = e.substr(0, e.find('='));
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                // Folds only A to Z, whatever the locale, so names that differ in other letters
                // stay distinct.
                auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
                return lower(a) == lower(b);
            }))
            spellings.emplace_back(n);
    }
    for (const std::string& n : spellings) unsetenv(n.c_str());
    // With nullopt the removal above is the whole job.
    if (value) setenv(name.c_str(), value->c_str(), 1);
#endif
}

// A line that cannot be carried out; the message says what is wrong.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Cuts the next blank-separated word off the front of `rest` and returns it, or an empty string
// when only blanks are left. Blanks before the word are skipped, but just one after it is
// consumed: "put Temp 5" yields "put" and leaves "Temp 5". Callers rely on this to take what
// remains verbatim.
std::string word(std::string& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) {
        rest.clear();
        return {};
    }
    const std::size_t end = rest.find(' ', start);
    std::string w = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? std::string{} : rest.substr(end + 1);
    return w;
}

// A decimal whole number ("010" is ten); with `hexAllowed` also 0x followed by hex digits, the
// way dispatch ids are written.
long long parseInteger(const std::string& text, const char* what, bool hexAllowed = false) {
    // More than two characters are required, so a bare "0x" is not taken for hex; it then fails as
    // a decimal because `stoll` stops at the x.
    const bool hex =
        hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    try {
        std::size_t used = 0;
        const std::string digits = hex ? text.substr(2) : text;
        const long long v = std::stoll(digits, &used, hex ? 16 : 10);
        // `stoll` stops quietly at the first character it cannot use, so "12abc" is caught by
        // comparing lengths. The check of the first digit refuses "0x-5", since `stoll` would
        // accept a sign after the removed prefix.
        if (used == digits.size() && (!hex || std::isxdigit(static_cast<unsigned char>(digits[0]))))
            return v;
    } catch (const std::exception&) {
    }
    // Reached both when `stoll` threw (no digits, or a value too large for long long) and when
    // characters were left over, so these cases share one message.
    throw LineError(std::string(what) +
                    (hexAllowed ? " must be a decimal or 0x hex number, not \""
                                : " must be a decimal whole number, not \"") +
                    text + "\"");
}

// Like `parseInteger`, takes the text only if it is used up to its end. Zero, negative numbers and
// NaN fail the comparison with 0, and a missing word arrives as an empty string, which makes
// `stof` throw and ends in the same message.
float parseNumber(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        const float v = std::stof(text, &used);
        if (used == text.size() && v > 0) return v;
    } catch (const std::exception&) {
    }
    throw LineError(std::string(what) + " must be a positive number, not \"" + text + "\"");
}

// The value of a property put, typed as a dispatch caller would pass it.
Variant propertyValue(int32_t dispid, const std::string& text) {
    if (dispid == Ver2::kVerzeichnis) return text;
    if (dispid == Ver2::kTemp) {
        const long long v = parseInteger(text, "Temp");
        // Checked while the value is still a long long; after the cast to 16 bits, 32768 would
        // have become -32768 unnoticed.
        if (v < INT16_MIN || v > INT16_MAX)
            throw LineError("Temp must lie in -32768..32767, not " + text);
        return static_cast<int16_t>(v);
    }
    // The ids handled above have returned by now, so whatever property is left is treated as a
    // switch. The spelling is exact: "true" is refused.
    if (text == "True" || text == "1") return true;
    if (text == "False" || text == "0") return false;
    throw LineError(std::string(Ver2::nameOf(dispid)) + " takes True, False, 1 or 0, not \"" +
                    text + "\"");
}

// Bool, 16-bit integer and string become the matching JSON type; a variant holding anything else
// prints as null.
json variantJson(const Variant& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const int16_t* i = std::get_if<int16_t>(&v)) return *i;
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}

// Holds the panel and its headless surroundings for the length of a script. The report callback
// captures `this`, so a Driver must stay where it was built; `runScript` keeps it as a local
// variable.
class Driver {
  public:
    explicit Driver(std::ostream& out) : out_(out), panel_(backend_.platform()) {
        backend_.messageBox.onReport = [this](const std::string& text) {
            print({{"report", text}});
        };
    }

    void execute(std::string line) {
        std::string rest = line;
        const std::string command = word(rest);
        if (command == "put" || command == "putid") {
            const int32_t id = dispid(word(rest), command == "putid");
            // Verzeichnis keeps the rest of the line verbatim, blanks and all.
            const std::string value = id == Ver2::kVerzeichnis ? rest : word(rest);
            // Only Verzeichnis may be set to an empty string; for other properties an empty word
            // means that the line ended too early.
            if (id != Ver2::kVerzeichnis && value.empty()) throw LineError("missing value");
            call(id, Access::Put, propertyValue(id, value));
        } else if (command == "get" || command == "getid") {
            const std::string name = word(rest);
            const int32_t id = dispid(name, command == "getid");
            if (id == Ver2::kDatenLesen) throw LineError("DatenLesen cannot be read");
            const Variant v = call(id, Access::Get, {});
            // The answer repeats the property as it was asked for: `get` echoes the name, `getid`
            // the parsed number, so "getid 0x10" would be answered under 16.
            print({{command, command == "get" ? json(name) : json(id)}, {"value", variantJson(v)}});
        } else if (command == "scroll" || command == "scroll-raw") {
            const long long pos = parseInteger(word(rest), "the position");
            // The limit serves both commands and is tested before the casts below, so `rawMove`
            // receives the number that was written.
            if (pos < INT16_MIN || pos > INT16_MAX) throw LineError("position out of range");
            if (command == "scroll")
                backend_.toolkit.scrollBar->operatorMove(static_cast<int>(pos));
            else
                backend_.toolkit.scrollBar->rawMove(static_cast<int16_t>(pos));
        } else if (command == "screen") {
            const float w = parseNumber(word(rest), "the width");
            const float h = parseNumber(word(rest), "the height");
            const std::string tx = word(rest), ty = word(rest);
            // Both scales are optional. "screen 800 600" uses 15 twips per pixel both ways,
            // "screen 800 600 12" uses 12 for both, and a fourth number sets the vertical scale
            // apart.
            const float tppx = tx.empty() ? 15 : parseNumber(tx, "twips per pixel");
            const float tppy = ty.empty() ? tppx : parseNumber(ty, "twips per pixel");
            backend_.screen.set(w, h, tppx, tppy);
        } else if (command == "env") {
            // Splits at the first '=' only, so "env A=b=c" gives A the value "b=c". The value may
            // hold blanks or be empty; the name may not be empty.
            const std::size_t eq = rest.find('=');
            if (eq == std::string::npos || eq == 0) throw LineError("env takes NAME=VALUE");
            setVariable(rest.substr(0, eq), rest.substr(eq + 1));
        } else if (command == "unenv") {
            const std::string name = word(rest);
            if (name.empty()) throw LineError("unenv takes a NAME");
            setVariable(name, std::nullopt);
        } else if (command == "touch") {
            // A file as its writer leaves it: modified just now (a sample values file would
            // otherwise be as old as its checkout, and stale after 20 minutes).
            const std::string path = word(rest);
            if (path.empty()) throw LineError("touch takes a PATH");
            std::error_code ec;
            std::filesystem::last_write_time(
                std::filesystem::path(std::u8string(path.begin(), path.end())),
                std::filesystem::file_time_type::clock::now(), ec);
            if (ec) throw LineError("cannot touch \"" + path + "\": " + ec.message());
        } else if (command == "dump") {
            print({{"dump", dumpPanel(panel_, backend_)}});
        } else {
            throw LineError("unknown command \"" + command + "\"");
        }
    }

    // Flushes after each object, so a program reading the output through a pipe gets the line at
    // once rather than when a buffer fills.
    void print(const json& j) { out_ << jsonLine(j) << '\n' << std::flush; }

  private:
    int32_t dispid(const std::string& text, bool byId) {
        if (text.empty()) throw LineError("missing property");
        if (byId) {
            const long long id = parseInteger(text, "the dispatch id", true);
            if (Ver2::nameOf(static_cast<int32_t>(id)).empty())
                throw LineError("unknown dispatch id " + text);
            return static_cast<int32_t>(id);
        }
        if (auto id = Ver2::dispidOf(text)) return *id;
        throw LineError("unknown property \"" + text + "\"");
    }

    // Turns the panel's `invalid_argument` into a `LineError`, which `runScript` reports before
    // going on. An exception of another type is not caught there and ends the run.
    Variant call(int32_t id, Access access, const Variant& value) {
        try {
            return panel_.invoke(id, access, value);
        } catch (const std::invalid_argument& e) {
            throw LineError(e.what());
        }
    }

    std::ostream& out_;
    // Declared before `panel_` because the panel is constructed from this backend's platform;
    // members are destroyed in reverse order, so the backend also outlives the panel.
    HeadlessBackend backend_;
    Ver2 panel_;
};

}  // namespace

int runScript(std::istream& script, std::ostream& out) {
    Driver driver(out);
    int status = 0;
    std::string line;
    // Blank lines and comments are counted too, so the number in an error is the one an editor
    // shows.
    for (long number = 1; std::getline(script, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Windows editors save a script with a UTF-8 byte-order mark before its first line.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        try {
            driver.execute(line.substr(first));
        } catch (const LineError& e) {
            driver.print({{"error", "line " + std::to_string(number) + ": " + e.what()}});
            // Stays 1 once set; later lines that succeed do not clear it.
            status = 1;
        }
    }
    return status;
}

Command addRunCommand(CLI::App& app) {
    // Shared with the returned function, because CLI11 writes into this string at parse time,
    // after `addRunCommand` has returned.
    auto script = std::make_shared<std::string>("-");
    CLI::App* run = app.add_subcommand(
        "run", "Drive a headless panel from a script (one command per line) and print JSON Lines");
    run->add_option("FILE", *script, "Script file, or - for standard input")->capture_default_str();
    return {run, [script] {
                if (*script == "-") return runScript(std::cin, std::cout);
                std::ifstream in(*script);
                if (!in) {
                    std::cerr << "ver2 run: cannot open script \"" << *script
                              << "\": check the path (use - for standard input)\n";
                    // 2 marks a script that could not be opened, apart from the 1 that `runScript`
                    // returns for failed lines.
                    return 2;
                }
                return runScript(in, std::cout);
            }};
}

}  // namespace ver2
