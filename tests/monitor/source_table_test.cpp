// SPDX-License-Identifier: Apache-2.0
// The service over a table of sources: a new kind of source is one class and one row; the
// machine's own sources are written before the outside ones answer; a machine without any
// source says so; the output directory and the wall clock may change under a running service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "monitor/Service.h"
#include "tests/TestFiles.h"

namespace ver2::monitor {
namespace {

using namespace std::chrono_literals;
using ver2::test::slurp;
using ver2::test::TempDir;

// A fifth kind of source: the cabinet's door switch, from a file the test writes. It is the
// whole of what a new source needs besides its row in the table.
class DoorSource : public Source {
  public:
    explicit DoorSource(const SourceSetting& setting) : file_(setting.sysfs + "/door") {}
    void collect(Snapshot& out, Clock::time_point) override {
        const std::string state = std::filesystem::exists(file_) ? slurp(file_) : "";
        present_ = !state.empty();
        if (!present_) return;
        Reading r;
        r.item = Item::Temperature, r.id = "door", r.name = "Cabinet door";
        if (state != "closed\n") r.flagLevel = kWarning, r.flagText = "open";
        out.readings.push_back(r);
    }
    std::chrono::milliseconds deadline() const override { return 0ms; }
    std::string found() const override { return present_ ? "door: found" : "door: none found"; }
    bool present() const override { return present_; }

  private:
    std::filesystem::path file_;
    bool present_ = false;
};

std::unique_ptr<Source> makeDoorSource(const SourceSetting& s) {
    return std::make_unique<DoorSource>(s);
}

// An outside source that answers only once the test lets it.
std::atomic<bool> gRelease{false};
class SlowSource : public Source {
  public:
    explicit SlowSource(const SourceSetting&) {}
    void collect(Snapshot& out, Clock::time_point) override {
        while (!gRelease) std::this_thread::sleep_for(5ms);
        Reading r;
        r.item = Item::HardDisk, r.id = "slow", r.name = "Slow disk";
        out.readings.push_back(r);
    }
    std::chrono::milliseconds deadline() const override { return 60s; }
    bool outside() const override { return true; }
    std::string found() const override { return "slow: found"; }
    bool present() const override { return true; }
};

std::unique_ptr<Source> makeSlowSource(const SourceSetting& s) {
    return std::make_unique<SlowSource>(s);
}

class Table : public ::testing::Test {
  protected:
    Options options() const {
        Options o;
        o.sysfs = sys.str();
        o.outDir = out.path() / "values";
        return o;
    }
    std::string file() const { return slurp(out.path() / "values" / kValuesFileName); }
    TempDir sys, out;
    std::ostringstream text, err;
};

TEST_F(Table, AFifthSourceIsOneClassAndOneRow) {
    std::vector<SourceKind> table = machineSources();
    ASSERT_EQ(table.size(), 4u);
    table.push_back({"cabinet door", makeDoorSource});  // the one row
    sys.write("door", "open\n");
    Service service(options(), Config{}, text, err, table);
    service.pass(Service::Clock::time_point{});
    EXPECT_NE(file().find("IPC_TEMP=2\n"), std::string::npos) << file();
    EXPECT_NE(file().find("Cabinet door: open"), std::string::npos) << file();
    const auto lines = service.sources();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "door: found");
    sys.write("door", "closed\n");
    service.pass(Service::Clock::time_point{} + 1s);
    EXPECT_NE(file().find("IPC_TEMP=1\n"), std::string::npos) << file();
}

TEST_F(Table, TheFirstFileCarriesTheMachinesSensorsBeforeAnOutsideSourceAnswers) {
    sys.write("door", "open\n");
    gRelease = false;
    Service service(options(), Config{}, text, err,
                    {{"cabinet door", makeDoorSource}, {"slow", makeSlowSource}});
    std::atomic<bool> done{false};
    std::thread pass([&] {
        service.pass(Service::Clock::time_point{});
        done = true;
    });
    bool early = false;
    for (int i = 0; i < 2000 && !early; ++i) {
        const auto path = out.path() / "values" / kValuesFileName;
        early = !done && std::filesystem::exists(path) &&
                slurp(path).find("Cabinet door: open") != std::string::npos;
        std::this_thread::sleep_for(10ms);
    }
    gRelease = true;
    pass.join();
    EXPECT_TRUE(early) << "the first file waited for the outside source";
    EXPECT_NE(file().find("IPC_HARDDISK=1\n"), std::string::npos) << file();
}

TEST_F(Table, AMachineWithoutAnySourceSaysSoInTheFileAndOnStderr) {
    Service service(options(), Config{}, text, err, {{"cabinet door", makeDoorSource}});
    service.pass(Service::Clock::time_point{});
    service.pass(Service::Clock::time_point{} + 1s);
    EXPECT_EQ(file(),
              "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=1\nMESSAGE_1=3No sensor source found: no sensor "
              "chip, power supply, disk health or UPS\n");
    const std::string log = err.str();
    EXPECT_NE(log.find("No sensor source found"), std::string::npos) << log;
    EXPECT_EQ(log.find("No sensor source found"), log.rfind("No sensor source found")) << log;
    EXPECT_NE(log.find("door: none found"), std::string::npos) << log;
    sys.write("door", "closed\n");  // a source appears: the information goes
    service.pass(Service::Clock::time_point{} + 2s);
    EXPECT_NE(file().find("NO_OF_MESSAGES=0\n"), std::string::npos) << file();
}

TEST_F(Table, AnOutputDirectoryRemovedOrMadeAgainIsWrittenIntoAtTheNextPass) {
    sys.write("door", "closed\n");
    Service service(options(), Config{}, text, err, {{"cabinet door", makeDoorSource}});
    const auto t0 = Service::Clock::time_point{};
    ASSERT_TRUE(service.pass(t0));
    const auto dir = out.path() / "values";
    std::filesystem::remove_all(dir);  // removed: made again by the service
    EXPECT_TRUE(service.pass(t0 + 1s));
    EXPECT_NE(file().find("IPC_TEMP=1\n"), std::string::npos);
    std::filesystem::remove_all(dir);  // removed and made again by another
    std::filesystem::create_directory(dir);
    sys.write("door", "open\n");
    EXPECT_TRUE(service.pass(t0 + 2s));
    EXPECT_NE(file().find("IPC_TEMP=2\n"), std::string::npos);
    const std::string log = err.str();
    EXPECT_NE(log.find(dir.string() + " was removed; writing into the new directory"),
              std::string::npos)
        << log;
    // A second service is still refused there: the new directory is locked as the first was.
    EXPECT_THROW(Service(options(), Config{}, text, err, {{"cabinet door", makeDoorSource}}),
                 std::runtime_error);
}

TEST_F(Table, AWallClockJumpForwardWritesTheFileAgainAtOnce) {
    sys.write("door", "closed\n");
    auto wall = std::chrono::system_clock::now();
    Options o = options();
    o.wallClock = [&wall] { return wall; };
    Service service(o, Config{}, text, err, {{"cabinet door", makeDoorSource}});
    const auto t0 = Service::Clock::time_point{};
    ASSERT_TRUE(service.pass(t0));
    wall += 1s;
    EXPECT_FALSE(service.pass(t0 + 1s));  // unchanged and not due
    wall += 2h;                           // the clock is set forward, a second later
    EXPECT_TRUE(service.pass(t0 + 2s));
    wall += 1s;
    EXPECT_FALSE(service.pass(t0 + 3s));
}

}  // namespace
}  // namespace ver2::monitor
