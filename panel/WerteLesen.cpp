// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

constexpr const char* kTag = "V2 WerteLesen # ";

// Each step of the refresh names itself in the reports: "V2 WerteLesen # 61".
void mark(Guard& guard, std::string_view marker) {
    guard.setTag(kTag, marker);
}

}  // namespace

// The refresh: item statuses and messages from the values file, then the display. Every
// statement runs under the refresh's guard, which reports a failing one and goes on with the
// next; the steps below are grouped as the refresh reads.
void Ver2::WerteLesen() {
    Guard guard{platform_.messageBox, kTag};
    const ValuesFileCheck check = checkValuesFile(guard);
    if (guard.test([&] { return check.archive || fields_.ErstesLesen || check.stale; })) {
        // Statuses, count and messages of this read block come from one version of the file,
        // the one its first lookup finds; a write meanwhile is read by the next refresh, as
        // the reset records the stamp of step 1. The block is no statement: it cannot fail.
        const ProfileReadBlock oneVersion(platform_.profile);
        if (!readStatuses(guard, check)) return;
        readMessages(guard, check.stale);
        appendStaleWarning(guard, check.stale);
        setScrollRange(guard);
    }
    StatusAnzeigen(guard);  // markers "8" and "9"
    TexteAnzeigen();
    guard([&] { fields_.ErstesLesen = false; });
}

// Steps 1 to 5: item 1 from the host, the values file's archive flag and its age.
Ver2::ValuesFileCheck Ver2::checkValuesFile(Guard& guard) {
    int16_t attributes = 0;
    DateTime lastModified{};
    DateTime now{};
    std::unique_ptr<FileSystemObject> fso;
    std::unique_ptr<ScriptFile> file;
    ValuesFileCheck check;

    mark(guard, "1");
    guard([&] { fields_.DiagStatus[1] = fields_.TempWert; });
    guard([&] { attributes = platform_.files.getAttributes(fields_.WerteDatei); });

    mark(guard, "2");
    guard([&] { fso = platform_.scripting.createObject("Scripting.FileSystemObject"); });

    mark(guard, "3");
    guard([&] { file = object(fso).getFile(fields_.WerteDatei); });

    mark(guard, "4");
    guard([&] { lastModified = object(file).dateLastModified(); });
    guard([&] { now = platform_.clock.now(); });

    mark(guard, "5");
    guard([&] { check.stale = olderThanTwentyMinutes(lastModified, now); });
    check.archive = (attributes & attr::Archive) != 0;
    return check;
}

int16_t Ver2::valuesInteger(const char* key) {
    return LoadIniInteger(platform_.profile, platform_.messageBox, values::kSection, key,
                          fields_.WerteDatei, false);
}

// Step 61: items 2 to 7 and the charge from the file, and its archive flag cleared once they
// are read; a stale file shows items 2 to 7 as not monitored. False when the flag could not be
// cleared: the refresh then ends, keeping the display and ErstesLesen, so the next one reads
// and tries again.
bool Ver2::readStatuses(Guard& guard, const ValuesFileCheck& check) {
    mark(guard, "61");
    if (!guard.test([&] { return !check.stale; })) {
        for (int i = 2; i <= 7; ++i) guard([&] { fields_.DiagStatus[i] = 0; });
        return true;
    }
    guard([&] { fields_.DiagStatus[2] = valuesInteger(values::kFans); });
    guard([&] { fields_.DiagStatus[3] = valuesInteger(values::kVoltage); });
    guard([&] { fields_.DiagStatus[4] = valuesInteger(values::kCmosBattery); });
    guard([&] { fields_.DiagStatus[5] = valuesInteger(values::kHardDisk); });
    guard([&] { fields_.DiagStatus[6] = valuesInteger(values::kTemperature); });
    guard([&] { fields_.DiagStatus[7] = valuesInteger(values::kUpsWorking); });
    guard([&] { fields_.DiagStatus[8] = valuesInteger(values::kUpsCharge); });
    if (!guard.test([&] { return check.archive; })) return true;

    mark(guard, "632 # " + fields_.WerteDatei);
    int16_t failed = 0;
    while (failed < kResetAttempts) {
        // A failed attempt is only counted.
        if (Guard::attempt([&] { platform_.files.setAttributesNormal(fields_.WerteDatei); }))
            return true;
        guard([&] { failed = add16(failed, 1); });
        guard([&] { platform_.clock.sleep(kResetPauseMs); });
    }
    // The attempts left no error details behind.
    guard.report(ErrorRecord{});
    return false;
}

// Steps 66 and 71: the message count and the messages, unless the file is stale (a stale file
// right after an initialisation is still read, so its messages are shown once).
void Ver2::readMessages(Guard& guard, bool stale) {
    if (guard.test([&] { return !stale || fields_.ErstesLesen; })) {
        mark(guard, "66");
        guard([&] { fields_.MeldungAnzahl = valuesInteger(values::kMessageCount); });
        if (guard.test([&] { return fields_.MeldungAnzahl < 0; }))
            guard([&] { fields_.MeldungAnzahl = 0; });
    }

    mark(guard, "71");
    if (!guard.test([&] { return !stale || fields_.ErstesLesen; })) return;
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

// Step 72: a stale file gets the stale warning as its last message, once.
void Ver2::appendStaleWarning(Guard& guard, bool stale) {
    mark(guard, "72 " + std::to_string(fields_.MeldungAnzahl));
    if (guard.test(
            [&] { return stale && fields_.MeldungText[fields_.MeldungAnzahl] != kStaleWarning; })) {
        guard([&] { fields_.MeldungAnzahl = add16(fields_.MeldungAnzahl, 1); });
        guard([&] { fields_.MeldungText[fields_.MeldungAnzahl] = kStaleWarning; });
        guard([&] { fields_.MeldungSymbol[fields_.MeldungAnzahl] = 1; });
    }
}

// Step 73: the scroll bar's range for the messages; shown and enabled only for more than the
// eight rows, its position kept so that the last page stays full.
void Ver2::setScrollRange(Guard& guard) {
    mark(guard, "73");
    ScrollBarComponent& bar = elements_.ScrollBar;
    if (guard.test([&] { return fields_.MeldungAnzahl > 8; })) {
        guard([&] { bar.setProperty(scrollbar::Maximum, fields_.MeldungAnzahl); });
        if (guard.test([&] {
                return add16(toInt16(bar.getProperty(scrollbar::Position)), 7) >
                       fields_.MeldungAnzahl;
            })) {
            guard([&] { bar.setProperty(scrollbar::Position, sub16(fields_.MeldungAnzahl, 7)); });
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

}  // namespace ver2
