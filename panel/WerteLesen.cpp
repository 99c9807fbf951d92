// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <memory>
#include <string>

#include "panel/Ver2.h"
#include "platform/ValuesFile.h"
#include "support/Guard.h"
#include "support/IniReaders.h"
#include "support/Int16.h"

namespace ver2 {

namespace {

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

}  // namespace

// The refresh: item statuses and messages from the values file, then the display.
void Ver2::WerteLesen() {
    Guard guard{platform_.messageBox, "V2 WerteLesen # "};
    auto marker = [&](std::string_view m) { guard.setTag("V2 WerteLesen # ", m); };
    int16_t attributes = 0;
    bool stale = false;
    DateTime lastModified{};
    DateTime now{};
    std::unique_ptr<FileSystemObject> fso;
    std::unique_ptr<ScriptFile> file;
    const auto profileInt = [&](const char* key) {
        return LoadIniInteger(platform_.profile, platform_.messageBox, values::kSection, key,
                              fields_.WerteDatei, false);
    };

    marker("1");
    guard([&] { fields_.DiagStatus[1] = fields_.TempWert; });
    guard([&] { attributes = platform_.files.getAttributes(fields_.WerteDatei); });

    marker("2");
    guard([&] { fso = platform_.scripting.createObject("Scripting.FileSystemObject"); });

    marker("3");
    guard([&] { file = object(fso).getFile(fields_.WerteDatei); });

    marker("4");
    guard([&] { lastModified = object(file).dateLastModified(); });
    guard([&] { now = platform_.clock.now(); });

    marker("5");
    guard([&] { stale = olderThanTwentyMinutes(lastModified, now); });

    const bool archive = (attributes & attr::Archive) != 0;
    if (guard.test([&] { return archive || fields_.ErstesLesen || stale; })) {
        // Statuses, count and messages of this read block come from one version of the file,
        // the one its first lookup finds; a write meanwhile is read by the next refresh, as
        // the reset records the stamp of step 1. The block is no statement: it cannot fail.
        const ProfileReadBlock oneVersion(platform_.profile);
        marker("61");
        if (guard.test([&] { return !stale; })) {
            guard([&] { fields_.DiagStatus[2] = profileInt(values::kFans); });
            guard([&] { fields_.DiagStatus[3] = profileInt(values::kVoltage); });
            guard([&] { fields_.DiagStatus[4] = profileInt(values::kCmosBattery); });
            guard([&] { fields_.DiagStatus[5] = profileInt(values::kHardDisk); });
            guard([&] { fields_.DiagStatus[6] = profileInt(values::kTemperature); });
            guard([&] { fields_.DiagStatus[7] = profileInt(values::kUpsWorking); });
            guard([&] { fields_.DiagStatus[8] = profileInt(values::kUpsCharge); });
            if (guard.test([&] { return archive; })) {
                marker("632 # " + fields_.WerteDatei);
                int16_t failed = 0;
                bool reset = false;
                while (!reset && failed < kResetAttempts) {
                    // A failed attempt is only counted.
                    reset = Guard::attempt(
                        [&] { platform_.files.setAttributesNormal(fields_.WerteDatei); });
                    if (!reset) {
                        guard([&] { failed = add16(failed, 1); });
                        guard([&] { platform_.clock.sleep(kResetPauseMs); });
                    }
                }
                if (!reset) {
                    // The attempts left no error details behind. Ending here keeps the display
                    // and ErstesLesen as they were, so the next refresh reads and tries again.
                    guard.report(ErrorRecord{});
                    return;
                }
            }
        } else {
            for (int i = 2; i <= 7; ++i) guard([&] { fields_.DiagStatus[i] = 0; });
        }

        if (guard.test([&] { return !stale || fields_.ErstesLesen; })) {
            marker("66");
            guard([&] { fields_.MeldungAnzahl = profileInt(values::kMessageCount); });
            if (guard.test([&] { return fields_.MeldungAnzahl < 0; }))
                guard([&] { fields_.MeldungAnzahl = 0; });
        }

        marker("71");
        if (guard.test([&] { return !stale || fields_.ErstesLesen; })) {
            const int16_t count = fields_.MeldungAnzahl;  // the bound is taken once
            std::string raw;
            for (int16_t n = 1; n <= count;) {
                guard([&] {
                    raw = LoadIniString(platform_.profile, platform_.messageBox, values::kSection,
                                        values::messageKey(n), fields_.WerteDatei, false);
                });
                guard([&] { fields_.MeldungText[n] = values::messageText(raw); });
                guard([&] { fields_.MeldungSymbol[n] = values::messageSymbol(raw); });
                bool stepped = false;
                guard([&] {
                    n = add16(n, 1);
                    stepped = true;
                });
                if (!stepped) break;  // the counter cannot pass 32767
            }
        }

        marker("72 " + std::to_string(fields_.MeldungAnzahl));
        if (guard.test([&] {
                return stale && fields_.MeldungText[fields_.MeldungAnzahl] != kStaleWarning;
            })) {
            guard([&] { fields_.MeldungAnzahl = add16(fields_.MeldungAnzahl, 1); });
            guard([&] { fields_.MeldungText[fields_.MeldungAnzahl] = kStaleWarning; });
            guard([&] { fields_.MeldungSymbol[fields_.MeldungAnzahl] = 1; });
        }

        marker("73");
        ScrollBarComponent& bar = elements_.ScrollBar;
        if (guard.test([&] { return fields_.MeldungAnzahl > 8; })) {
            guard([&] { bar.setProperty(scrollbar::Maximum, fields_.MeldungAnzahl); });
            if (guard.test([&] {
                    return add16(toInt16(bar.getProperty(scrollbar::Position)), 7) >
                           fields_.MeldungAnzahl;
                })) {
                guard(
                    [&] { bar.setProperty(scrollbar::Position, sub16(fields_.MeldungAnzahl, 7)); });
            }
            if (guard.test([&] { return !toBool(bar.getProperty(scrollbar::Visible)); }))
                guard([&] { bar.setProperty(scrollbar::Visible, true); });
            if (guard.test([&] { return !toBool(bar.getProperty(scrollbar::Enabled)); }))
                guard([&] { bar.setProperty(scrollbar::Enabled, true); });
        } else {
            guard([&] { bar.setProperty(scrollbar::Maximum, int16_t{8}); });
            guard([&] { bar.setProperty(scrollbar::Position, int16_t{1}); });
            if (guard.test([&] { return toBool(bar.getProperty(scrollbar::Visible)); }))
                guard([&] { bar.setProperty(scrollbar::Visible, false); });
            if (guard.test([&] { return toBool(bar.getProperty(scrollbar::Enabled)); }))
                guard([&] { bar.setProperty(scrollbar::Enabled, false); });
        }
        guard([&] { bar.setProperty(scrollbar::Refresh, true); });
    }

    StatusAnzeigen(guard);  // markers "8" and "9"
    TexteAnzeigen();
    guard([&] { fields_.ErstesLesen = false; });
}

}  // namespace ver2
