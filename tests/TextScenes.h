// SPDX-License-Identifier: Apache-2.0
#pragma once
// Installations with non-ASCII directory names, values and inventories in every encoding the
// panel reads, and broken pictures; each run through the programs `ver2 run` and `ver2 show`,
// and reduced to what the operator sees, so every backend can be compared on it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Pictures.h"
#include "tests/TestFiles.h"

namespace ver2::test::scenes {

// What the operator sees: the pictures and field colours of the picture boxes and the surface,
// the symbols and texts of the message lines, the version captions, and the reports in order.
using View = std::map<std::string, std::string>;

inline std::string pictureText(const nlohmann::json& p) {
    return p.is_null() ? "null" : "\"" + p.get<std::string>() + "\"";
}

inline View viewOfDump(const nlohmann::json& d, const std::vector<std::string>& reports) {
    View v;
    v["Ver2"] = pictureText(d["Ver2"]["Picture"]);
    for (int i = 0; i < 7; ++i)
        v["DiagPic(" + std::to_string(i + 1) + ")"] =
            std::to_string(d["DiagPic"][i]["BackColor"].get<int32_t>()) + " " +
            pictureText(d["DiagPic"][i]["Picture"]);
    for (int i = 0; i < 8; ++i) {
        const auto& s = d["InfoSym"][i];
        v["InfoSym(" + std::to_string(i + 1) + ")"] =
            pictureText(s["Picture"]) + (s["Visible"].get<bool>() ? " shown" : " hidden");
        v["InfoText(" + std::to_string(i + 1) + ")"] = d["InfoText"][i]["Caption"];
    }
    for (int i = 0; i < 2; ++i)
        v["VersionText(" + std::to_string(i + 1) + ")"] = d["VersionText"][i]["Caption"];
    std::string all;
    for (const std::string& r : reports) all += r + "\n";
    v["reports"] = all;
    return v;
}

// The same from the elements of a backend's toolkit (headless or Qt).
template <class Kit>
View viewOfKit(const Kit& kit, const std::vector<std::string>& reports) {
    auto picture = [](const auto& p) { return p ? "\"" + p->path + "\"" : std::string("null"); };
    auto key = [](const auto* e) { return e->name + "(" + std::to_string(e->index) + ")"; };
    View v;
    v["Ver2"] = picture(kit.surface->picture);
    for (const auto* p : kit.pictureBoxes)
        v[key(p)] = std::to_string(p->backColor) + " " + picture(p->picture);
    for (const auto* m : kit.images)
        if (m->name == "InfoSym")
            v[key(m)] = picture(m->picture) + (m->visible ? " shown" : " hidden");
    for (const auto* l : kit.labels)
        if (l->name == "InfoText" || l->name == "VersionText") v[key(l)] = l->caption;
    std::string all;
    for (const std::string& r : reports) all += r + "\n";
    v["reports"] = all;
    return v;
}

inline const char* const kItems[] = {"Cab", "Fan", "Volt", "Batt", "HD", "Temp", "Accu"};

// Every picture the panel names, both layout widths, as small GIFs and BMPs.
inline void writePictures(const std::filesystem::path& base) {
    using namespace pictures;
    const std::filesystem::path dir = base / "Kastrel";
    std::filesystem::create_directories(dir);
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    const std::string colour = gif({.width = 6, .height = 6, .palette = {{30, 90, 200}}});
    const std::string grey = gif({.width = 6, .height = 6, .palette = {{90, 90, 90}}});
    const std::string symbol = gif({.width = 4, .height = 4, .palette = {{200, 30, 30}}});
    for (const char* w : {"1280", "800"}) {
        for (const char* item : kItems) {
            put(std::string("KastrelVer2_") + item + "_" + w + ".gif", colour);
            put(std::string("KastrelVer2_") + item + "Gr_" + w + ".gif", grey);
        }
        for (int n = 1; n <= 4; ++n)
            put("KastrelVer2_Mess" + std::to_string(n) + "_" + w + ".gif", symbol);
        put(std::string("KastrelVer2_") + w + ".bmp",
            bmp({.width = 4, .height = 2, .rows = std::string(24, '\x46')}));
    }
}

// One machine below a temporary directory: the installation (base), the directory named by
// Temp and the directory of drive C:, each under a name outside ASCII by default, and the
// environment pointing there for as long as the scene lives.
struct Scene {
    TempDir root;
    std::filesystem::path base, temp, drive;
    std::vector<std::unique_ptr<ScopedEnv>> env;

    explicit Scene(const std::string& baseName = "Anlage_\xC3\xA4",
                   const std::string& tempName =
                       "\xD0\xB4\xD0\xB8\xD0\xB0\xD0\xB3\xD0\xBD\xD0\xBE"
                       "\xD1\x81\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB0",
                   const std::string& driveName = "Laufwerk_\xC3\x87")
        : base(root.path() / baseName),
          temp(root.path() / tempName),
          drive(root.path() / driveName) {
        std::filesystem::create_directories(base);
        std::filesystem::create_directories(temp);
        std::filesystem::create_directories(drive);
        writePictures(base);
        setEnv("Temp", temp.string() + "/");
        setEnv("TEMP", std::nullopt);
        setEnv("VER2_DRIVE_C", drive.string());
        setEnv("SERVICEPACKDIR", std::nullopt);
        setEnv("VER2_CODEPAGE", std::nullopt);
    }
    // The environment comes back in the reverse order it was changed in.
    ~Scene() {
        while (!env.empty()) env.pop_back();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    void setEnv(const char* name, const std::optional<std::string>& value) {
        env.push_back(std::make_unique<ScopedEnv>(name, value ? value->c_str() : nullptr));
    }
    static void write(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string baseText() const { return base.string() + "/"; }
    std::filesystem::path picture(const std::string& name) const { return base / "Kastrel" / name; }
};

// The host's first calls, as `ver2 run` takes them.
inline std::string hostScript(const Scene& s, int cabinet = 1) {
    return "put Verzeichnis " + s.baseText() + "\nput BildInit True\nput BildShow True\nput Temp " +
           std::to_string(cabinet) + "\nput DatenLesen True\ndump\n";
}

// Runs the `ver2` program with the arguments and reads its JSON Lines: the reports in order
// and the last dump.
inline View runProgram(const Scene& s, const std::string& arguments) {
    const std::filesystem::path out = s.root.path() / "out.jsonl";
    const std::string command = std::string(VER2_BIN_DIR) + "/ver2 " + arguments + " >" +
                                shellQuoted(out.string()) + " 2>/dev/null";
    [[maybe_unused]] const int status = std::system(command.c_str());
    std::vector<std::string> reports;
    nlohmann::json dump;
    std::istringstream lines(slurp(out));
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.contains("report")) reports.push_back(j["report"]);
        if (j.contains("dump")) dump = j["dump"];
    }
    if (dump.is_null()) return {{"no dump", slurp(out)}};
    return viewOfDump(dump, reports);
}

inline View runVer2Run(const Scene& s, int cabinet = 1) {
    const std::filesystem::path script = s.root.path() / "host.ver2";
    Scene::write(script, hostScript(s, cabinet));
    return runProgram(s, "run " + shellQuoted(script.string()));
}

inline View runVer2Show(const Scene& s, int cabinet = 1) {
    return runProgram(s, "show --json --cabinet " + std::to_string(cabinet) + " --base " +
                             shellQuoted(s.baseText()));
}

// Pieces of the installation's files.
inline std::string valuesFile(const std::string& messagesInCodePage, int fans = 1) {
    return "[MB_DIAG_CURRENT]\r\nIPC_FANS=" + std::to_string(fans) +
           "\r\nIPC_VOLTAGE=1\r\nIPC_CMOS_BAT=1\r\nIPC_HARDDISK=1\r\nIPC_TEMP=1\r\n"
           "UPS_WORKING=1\r\nUPS_STATE_OF_CHARGE=80\r\nNO_OF_MESSAGES=1\r\nMESSAGE_1=" +
           messagesInCodePage + "\r\n";
}

// UTF-16 behind its byte-order mark, from UTF-16 code units.
inline std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// The text cases: each lays out a scene and says what the operator must see.
struct TextCase {
    const char* what;
    std::function<void(Scene&)> layOut;
    std::map<std::string, std::string> expected;  // entries of the view
};

inline std::vector<TextCase> textCases() {
    const std::string gaps = "\x81\x8D\x8F\x90\x9D";
    return {
        {"Windows-1252 files below non-ASCII directories, CR-only inventory, UTF-16LE index",
         [gaps](Scene& s) {
             Scene::write(s.temp / "MBDiagValues.ini", valuesFile("1L\xFC"
                                                                  "fter " +
                                                                  gaps + "\x80"));
             Scene::write(s.base / "Parameter" / "Program.ini",
                          "[Project]\r\nVersion=2.4 \xE4\r\n");
             Scene::write(s.drive / "Software.txt",
                          "Service Pack 2 (Version: 2.1)\rService Pack 3 (Version: 3.1)\r");
             Scene::write(s.drive / "ServicePacks" / "InstallSP.ini",
                          utf16(u"[ServicePack]\r\nSPIndex=4\r\n", false));
         },
         {{"InfoText(1)",
           "L\xC3\xBC"
           "fter \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xE2\x82\xAC"},
          {"VersionText(1)", "Version 2.4 \xC3\xA4"},
          {"VersionText(2)", "Service Pack 3.1 (4)"},
          {"reports", ""}}},
        {"UTF-16BE parameter file, over-long inventory line, CR LF, index file without the key",
         [](Scene& s) {
             Scene::write(s.temp / "MBDiagValues.ini", valuesFile("2plain"));
             Scene::write(s.base / "Parameter" / "Program.ini",
                          utf16(u"[Project]\r\nVersion=5.0 \u03A9\r\n", true));
             Scene::write(s.drive / "Software.txt",
                          "Service Pack 2 (Version: 2.1)\r\nService Pack 9 (Version: " +
                              std::string(70000, '9') + ")\r\nOther line\r\n");
             Scene::write(s.drive / "ServicePacks" / "InstallSP.ini",
                          utf16(u"[ServicePack]\nOther=4\n", true));
         },
         {{"InfoText(1)", "plain"},
          {"VersionText(1)", "Version 5.0 \xCE\xA9"},
          {"VersionText(2)", "Service Pack 2.1"},
          {"reports", ""}}},
        {"Temp found under another letter case, service packs in a non-ASCII SERVICEPACKDIR",
         [](Scene& s) {
             s.setEnv("Temp", std::nullopt);
             s.setEnv("TEMP", s.temp.string());
             Scene::write(s.temp / "MBDiagValues.ini", valuesFile("3\xC9tat"));
             const std::filesystem::path sp = s.root.path() / "\xC3\x8Dnfo";
             Scene::write(sp / "InstallSP.ini", "[ServicePack]\nSPIndex=7\n");
             s.setEnv("SERVICEPACKDIR", sp.string());
         },
         {{"InfoText(1)", "\xC3\x89tat"},
          {"VersionText(2)", "Service Pack 0.0 (7)"},
          {"reports", ""}}},
    };
}

// Where a broken picture goes: the status picture shown for the fans' status 1, the symbol of
// message 1, and the background of the large layout.
inline const char* const kBrokenTargets[] = {"KastrelVer2_Fan_1280.gif",
                                             "KastrelVer2_Mess1_1280.gif", "KastrelVer2_1280.bmp"};

// Replaces every target by the broken kind (or by a directory).
inline void breakPictures(const Scene& s, const pictures::Broken* broken) {
    for (const char* name : kBrokenTargets) {
        std::filesystem::remove(s.picture(name));
        if (broken)
            Scene::write(s.picture(name), broken->bytes);
        else
            std::filesystem::create_directory(s.picture(name));
    }
}

}  // namespace ver2::test::scenes
