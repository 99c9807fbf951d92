// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <memory>
#include <string>

#include "panel/Ver2.h"
#include "support/Guard.h"
#include "support/IniReaders.h"
#include "support/Int16.h"

namespace ver2 {

namespace {

constexpr const char* kSection = "MB_DIAG_CURRENT";
constexpr const char* kStaleWarning = "Last entry is older then 20 minutes";
constexpr int64_t kMinuteMicros = 60'000'000;  // one minute in DateTime units
constexpr int kResetAttempts = 6;
constexpr int kResetPauseMs = 500;

template <class T>
T& object(const std::unique_ptr<T>& p) {
    if (!p) raise(err::ObjectRequired, "Object required", "Ver2");
    return *p;
}

// Stale when more than twenty minutes lie between the last write and now; exactly twenty
// minutes, and a write stamped in the future, are fresh. Compared in whole microseconds.
bool olderThanTwentyMinutes(DateTime lastModified, DateTime now) {
    if (now.micros <= lastModified.micros) return false;
    const uint64_t age =
        static_cast<uint64_t>(now.micros) - static_cast<uint64_t>(lastModified.micros);
    return age > static_cast<uint64_t>(20 * kMinuteMicros);
}

// The symbol is the value of the first character: a digit gives 0..9, anything else 0.
int16_t symbolOf(const std::string& raw) {
    if (raw.empty() || raw[0] < '0' || raw[0] > '9') return 0;
    return static_cast<int16_t>(raw[0] - '0');
}

// The text from the second character on; the value is UTF-8, so the first character may be
// several bytes long.
std::string textOf(const std::string& raw) {
    std::size_t i = raw.empty() ? 0 : 1;
    while (i < raw.size() && (static_cast<unsigned char>(raw[i]) & 0xC0) == 0x80) ++i;
    return raw.substr(i);
}

}  // namespace

// The refresh: item statuses and messages from the values file, then the display.
void Ver2::WerteLesen() {
    Guard g{platform_.messageBox, "V2 WerteLesen # "};
    auto marker = [&](std::string_view m) { g.setTag("V2 WerteLesen # ", m); };
    int16_t attributes = 0;
    bool stale = false;
    DateTime lastModified{};
    DateTime now{};
    std::unique_ptr<FileSystemObject> fso;
    std::unique_ptr<ScriptFile> file;
    const auto profileInt = [&](const char* key) {
        return LoadIniInteger(platform_.profile, platform_.messageBox, kSection, key, f_.WerteDatei,
                              false);
    };

    marker("1");
    g([&] { f_.DiagStatus[1] = f_.TempWert; });
    g([&] { attributes = platform_.files.getAttributes(f_.WerteDatei); });

    marker("2");
    g([&] { fso = platform_.scripting.createObject("Scripting.FileSystemObject"); });

    marker("3");
    g([&] { file = object(fso).getFile(f_.WerteDatei); });

    marker("4");
    g([&] { lastModified = object(file).dateLastModified(); });
    g([&] { now = platform_.clock.now(); });

    marker("5");
    g([&] { stale = olderThanTwentyMinutes(lastModified, now); });

    const bool archive = (attributes & attr::Archive) != 0;
    if (g.test([&] { return archive || f_.ErstesLesen || stale; })) {
        // Statuses, count and messages of this read block come from one version of the file,
        // the one its first lookup finds; a write meanwhile is read by the next refresh, as
        // the reset records the stamp of step 1. The block is no statement: it cannot fail.
        const ProfileReadBlock oneVersion(platform_.profile);
        marker("61");
        if (g.test([&] { return !stale; })) {
            g([&] { f_.DiagStatus[2] = profileInt("IPC_FANS"); });
            g([&] { f_.DiagStatus[3] = profileInt("IPC_VOLTAGE"); });
            g([&] { f_.DiagStatus[4] = profileInt("IPC_CMOS_BAT"); });
            g([&] { f_.DiagStatus[5] = profileInt("IPC_HARDDISK"); });
            g([&] { f_.DiagStatus[6] = profileInt("IPC_TEMP"); });
            g([&] { f_.DiagStatus[7] = profileInt("UPS_WORKING"); });
            g([&] { f_.DiagStatus[8] = profileInt("UPS_STATE_OF_CHARGE"); });
            if (g.test([&] { return archive; })) {
                marker("632 # " + f_.WerteDatei);
                int16_t failed = 0;
                bool reset = false;
                while (!reset && failed < kResetAttempts) {
                    // A failed attempt is only counted.
                    reset =
                        Guard::attempt([&] { platform_.files.setAttributesNormal(f_.WerteDatei); });
                    if (!reset) {
                        g([&] { failed = add16(failed, 1); });
                        g([&] { platform_.clock.sleep(kResetPauseMs); });
                    }
                }
                if (!reset) {
                    // The attempts left no error details behind. Ending here keeps the display
                    // and ErstesLesen as they were, so the next refresh reads and tries again.
                    g.report(ErrorRecord{});
                    return;
                }
            }
        } else {
            for (int i = 2; i <= 7; ++i) g([&] { f_.DiagStatus[i] = 0; });
        }

        if (g.test([&] { return !stale || f_.ErstesLesen; })) {
            marker("66");
            g([&] { f_.MeldungAnzahl = profileInt("NO_OF_MESSAGES"); });
            if (g.test([&] { return f_.MeldungAnzahl < 0; })) g([&] { f_.MeldungAnzahl = 0; });
        }

        marker("71");
        if (g.test([&] { return !stale || f_.ErstesLesen; })) {
            const int16_t count = f_.MeldungAnzahl;  // the bound is taken once
            std::string raw;
            for (int16_t n = 1; n <= count;) {
                g([&] {
                    raw = LoadIniString(platform_.profile, platform_.messageBox, kSection,
                                        "MESSAGE_" + std::to_string(n), f_.WerteDatei, false);
                });
                g([&] { f_.MeldungText[n] = textOf(raw); });
                g([&] { f_.MeldungSymbol[n] = symbolOf(raw); });
                bool stepped = false;
                g([&] {
                    n = add16(n, 1);
                    stepped = true;
                });
                if (!stepped) break;  // the counter cannot pass 32767
            }
        }

        marker("72 " + std::to_string(f_.MeldungAnzahl));
        if (g.test([&] { return stale && f_.MeldungText[f_.MeldungAnzahl] != kStaleWarning; })) {
            g([&] { f_.MeldungAnzahl = add16(f_.MeldungAnzahl, 1); });
            g([&] { f_.MeldungText[f_.MeldungAnzahl] = kStaleWarning; });
            g([&] { f_.MeldungSymbol[f_.MeldungAnzahl] = 1; });
        }

        marker("73");
        ScrollBarComponent& bar = e_.ScrollBar;
        if (g.test([&] { return f_.MeldungAnzahl > 8; })) {
            g([&] { bar.setProperty(scrollbar::Maximum, f_.MeldungAnzahl); });
            if (g.test([&] {
                    return add16(toInt16(bar.getProperty(scrollbar::Position)), 7) >
                           f_.MeldungAnzahl;
                })) {
                g([&] { bar.setProperty(scrollbar::Position, sub16(f_.MeldungAnzahl, 7)); });
            }
            if (g.test([&] { return !toBool(bar.getProperty(scrollbar::Visible)); }))
                g([&] { bar.setProperty(scrollbar::Visible, true); });
            if (g.test([&] { return !toBool(bar.getProperty(scrollbar::Enabled)); }))
                g([&] { bar.setProperty(scrollbar::Enabled, true); });
        } else {
            g([&] { bar.setProperty(scrollbar::Maximum, int16_t{8}); });
            g([&] { bar.setProperty(scrollbar::Position, int16_t{1}); });
            if (g.test([&] { return toBool(bar.getProperty(scrollbar::Visible)); }))
                g([&] { bar.setProperty(scrollbar::Visible, false); });
            if (g.test([&] { return toBool(bar.getProperty(scrollbar::Enabled)); }))
                g([&] { bar.setProperty(scrollbar::Enabled, false); });
        }
        g([&] { bar.setProperty(scrollbar::Refresh, true); });
    }

    StatusAnzeigen(g);  // markers "8" and "9"
    TexteAnzeigen();
    g([&] { f_.ErstesLesen = false; });
}

}  // namespace ver2
