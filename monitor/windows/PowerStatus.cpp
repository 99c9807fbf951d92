// SPDX-License-Identifier: Apache-2.0
#include "monitor/windows/PowerStatus.h"

#include "platform/windows/Win32.h"

namespace ver2::monitor {

// Reports the system's battery or UPS as a single charge reading. On each pass the source copies
// the Windows power status into state_, and powerReading() turns that into a reading, or into
// nothing when there is no battery or the configuration ignores it. The source remembers whether a
// battery was ever seen, so a later absence produces a notice. found() describes the same stored
// state.
std::optional<Reading> powerReading(const PowerState& state, const Config& config) {
    if (state.batteryFlag == 255 || (state.batteryFlag & 128)) return std::nullopt;
    const SensorRule* rule = config.ruleFor("power_status", "power_status", "battery", "");
    if (rule && rule->ignore) return std::nullopt;
    Reading r;
    r.item = Item::Ups, r.unit = Unit::Percent, r.charge = true;
    r.id = "power_status/battery";
    r.name = rule && rule->label ? *rule->label : "UPS";
    // An unknown charge (255) falls outside the range, so the reading stays but is marked
    // unreadable.
    if (state.percent >= 0 && state.percent <= 100) r.value = state.percent;
    r.unreadable = !r.value;
    r.limits = mergedLimits(rule, {}, config.defaults[int(Item::Ups)]);
    // Only 0 raises the flag; an unknown line status (255) does not count as running on battery.
    if (state.acLine == 0) r.flagLevel = kWarning, r.flagText = "on battery";
    return r;
}

namespace {

class PowerStatusSource : public Source {
  public:
    explicit PowerStatusSource(const Config& config) : config_(config) {}
    void collect(Snapshot& out, Clock::time_point) override {
        SYSTEM_POWER_STATUS s{};
        found_ = false;
        // A failed call is treated like a machine without a battery: powerReading() returns
        // nothing for flag 255.
        if (!GetSystemPowerStatus(&s)) s.BatteryFlag = 255;
        state_ = {s.ACLineStatus, s.BatteryFlag, s.BatteryLifePercent};
        auto reading = powerReading(state_, config_);
        found_ = reading.has_value();
        // Never goes back to false, so the notice below repeats on every pass while the battery is
        // missing, and a machine that never had one gets none.
        seen_ = seen_ || found_;
        if (reading)
            out.readings.push_back(std::move(*reading));
        else if (seen_)  // unplugged, or its driver gone
            out.notices.push_back({kSymInfo, "gone power_status", "UPS is no longer found"});
    }
    std::chrono::milliseconds deadline() const override { return std::chrono::milliseconds(50); }
    std::string found() const override {
        if (!found_) return "power status (GetSystemPowerStatus): no battery or UPS";
        // With acLine 0 and percent 80 the line ends "on battery, 80 %"; a percent of 255 leaves
        // the charge out.
        return std::string("power status (GetSystemPowerStatus): a battery or UPS, ") +
               (state_.acLine == 0   ? "on battery"
                : state_.acLine == 1 ? "on line"
                                     : "line status unknown") +
               (state_.percent <= 100 ? ", " + std::to_string(state_.percent) + " %" : "");
    }
    bool present() const override { return found_; }

  private:
    const Config& config_;
    PowerState state_;
    bool found_ = false, seen_ = false;
};

}  // namespace

std::unique_ptr<Source> makePowerStatusSource(const SourceSetting& setting) {
    return std::make_unique<PowerStatusSource>(setting.config);
}

}  // namespace ver2::monitor
