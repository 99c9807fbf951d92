// SPDX-License-Identifier: Apache-2.0
// Sensor files that hang (a stuck bus, a hung embedded controller): the pass keeps its one
// deadline, a reload and a new chip still apply, the chip list and labels are read within the
// deadline too, and the operator's processor mask is kept. A hanging file is a FIFO: its open
// waits for a writer, as a read from a stuck bus waits for the bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "monitor/Service.h"
#include "tests/monitor/FakeChips.h"

namespace ver2::monitor::test {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// A sensor file that hangs from hold() until it is released: then the waiting open gets
// `content`, and the file is a regular one with it from then on. libsensors lists a chip's
// regular files only, so a sensor's file hangs from the second pass on (a name or label file,
// which libsensors opens without listing it, from the start).
class HeldFile {
  public:
    HeldFile(std::filesystem::path path, std::string content)
        : path_(std::move(path)), content_(std::move(content)) {
        FakeChips::set(path_, content_);
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void hold() {
        const std::filesystem::path fifo = path_.string() + ".held";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
        std::filesystem::rename(fifo, path_);
        held_ = true;
    }
    // Whether a reader waits in its open.
    bool waited() const {
        const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        keep_ = fd;  // kept open: the reader's open has returned, it now waits for data
        return true;
    }
    void release() {
        if (!held_) return;
        held_ = false;
        const std::filesystem::path regular = path_.string() + ".new";
        FakeChips::set(regular, content_);
        // A reader waiting in its open gets the content; then the file is a plain one.
        const int fd = keep_ >= 0 ? keep_ : open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        keep_ = -1;
        std::filesystem::rename(regular, path_);
        if (fd >= 0) {
            const std::string line = content_ + "\n";
            (void)!write(fd, line.data(), line.size());
            close(fd);
        }
    }

  private:
    std::filesystem::path path_;
    std::string content_;
    bool held_ = false;
    mutable int keep_ = -1;
};

// Releases `file` after `after` from another thread, so that code that waits for it does not
// wait for ever but is seen to have waited.
std::jthread releaseLater(HeldFile& file, milliseconds after) {
    return std::jthread([&file, after](std::stop_token stop) {
        const auto end = Steady::now() + after;
        while (!stop.stop_requested() && Steady::now() < end)
            std::this_thread::sleep_for(milliseconds(10));
        file.release();
    });
}

milliseconds since(Steady::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Steady::now() - start);
}

// Passes until `done` says the file is as expected, for at most a second.
template <class Done>
ValuesContent passUntil(ChipPass& pass, Done done) {
    ValuesContent v = pass();
    for (int i = 0; i < 100 && !done(v); ++i) {
        std::this_thread::sleep_for(milliseconds(10));
        v = pass();
    }
    return v;
}

// The bound the tests hold a pass to: its 500 ms deadline and room for a loaded machine;
// waiting for the hung files in turn takes several seconds.
constexpr milliseconds kPassBound{2000};

// Eight sensors that hang, read before the fan (libsensors lists voltages first): the batch
// has one deadline, so the fan failure is in the first pass with them, which ends on time,
// and the file says which sensors gave no answer.
TEST(Hang, EightHungSensorsShareOneDeadlineAndTheFanFailureIsInThatPass) {
    withFakeChips([] {
        Files files{{"fan1_input", "100"}, {"fan1_min", "600"}};
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656", files);
        std::vector<std::unique_ptr<HeldFile>> held;
        for (int i = 0; i < 8; ++i)
            held.push_back(
                std::make_unique<HeldFile>(chip / ("in" + std::to_string(i) + "_input"), "3300"));
        ChipPass pass;
        EXPECT_EQ(status(pass(), Item::Voltage), kOk);
        for (auto& h : held) h->hold();
        std::vector<std::jthread> releasers;
        for (auto& h : held) releasers.push_back(releaseLater(*h, milliseconds(3000)));
        const auto start = Steady::now();
        ValuesContent v = pass();
        EXPECT_LT(since(start), kPassBound);
        EXPECT_EQ(status(v, Item::Fans), kFailure);
        EXPECT_EQ(status(v, Item::Voltage), kWarning);
        EXPECT_EQ(texts(v),
                  "1Voltage 0: could not be read (no answer within 500 ms) (and 7 more)\n"
                  "2Fan 1: 100 rpm, minimum 600 rpm\n");
        const auto second = Steady::now();
        v = pass();                                // the hung ones are skipped at once
        EXPECT_LT(since(second), kPassBound / 4);  // no deadline waited for
        EXPECT_EQ(status(v, Item::Fans), kFailure);
    });
}

// Eight sensors whose reads each take 250 ms (inside the deadline, one by one 2 s): read side
// by side, the pass ends within its deadline with all of them and the fan failure in it.
TEST(Hang, EightSlowSensorsAreReadSideBySide) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "100"}, {"fan1_min", "600"}});
        std::vector<std::unique_ptr<HeldFile>> held;
        for (int i = 0; i < 8; ++i)
            held.push_back(
                std::make_unique<HeldFile>(chip / ("in" + std::to_string(i) + "_input"), "3300"));
        ChipPass pass;
        pass();
        for (auto& h : held) h->hold();
        // Each answers 250 ms after its reader has come, as a slow bus would.
        std::vector<std::jthread> buses;
        for (auto& h : held)
            buses.emplace_back([&file = *h](std::stop_token stop) {
                while (!stop.stop_requested() && !file.waited())
                    std::this_thread::sleep_for(milliseconds(2));
                std::this_thread::sleep_for(milliseconds(250));
                file.release();
            });
        const auto start = Steady::now();
        const ValuesContent v = pass();
        EXPECT_LT(since(start), kPassBound * 3 / 4);
        EXPECT_EQ(status(v, Item::Fans), kFailure) << texts(v);
        EXPECT_EQ(status(v, Item::Voltage), kOk) << texts(v);  // each answered in time
        EXPECT_EQ(texts(v), "2Fan 1: 100 rpm, minimum 600 rpm\n");
    });
}

// While a read hangs, a reload applies its [sensor] sections and a chip that appears is read.
TEST(Hang, AReloadAndANewChipApplyWhileAReadHangs) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "1200"}, {"temp1_input", "40000"}});
        HeldFile held(chip / "temp2_input", "41000");
        ver2::test::TempDir dir;
        Options o;
        o.outDir = dir.path() / "out";
        const auto config = [&](const std::string& ini) {
            Config c = parseConfig(ini, "test.ini");
            c.sensorsConfig = dir.write("sensors.conf", "").string();
            return c;
        };
        std::ostringstream out, err;
        Service service(o, config(""), out, err, {{"sensor chips", makeChipSource}});
        const auto file = [&] { return ver2::test::slurp(o.outDir / kValuesFileName); };
        const auto t0 = Service::Clock::time_point{};
        service.pass(t0);
        held.hold();
        service.pass(t0);
        EXPECT_NE(file().find("IPC_FANS=1\n"), std::string::npos) << file();
        EXPECT_NE(file().find("could not be read (no answer within 500 ms)"), std::string::npos)
            << file();
        service.reload(config("[sensor nct6798/fan1]\nfail_below = 1500\n"));
        service.pass(t0 + std::chrono::seconds(1));
        EXPECT_NE(file().find("IPC_FANS=3\n"), std::string::npos) << file();
        EXPECT_NE(file().find("=2Fan 1: 1200 rpm, minimum 1500 rpm\n"), std::string::npos)
            << file();
        FakeChips::chip(1, "it8728", "platform:it87.2608",
                        {{"fan1_input", "100"}, {"fan1_min", "600"}});
        service.pass(t0 + std::chrono::seconds(2));
        EXPECT_NE(file().find("=2Fan 1 (it8728): 100 rpm, minimum 600 rpm (and 1 more)\n"),
                  std::string::npos)
            << file();
    });
}

// libsensors opens a label file and, at its start, each chip's name file: both are read
// within the pass's deadline too. A held label leaves the sensor its plain name until it
// answers; a held name file leaves the chips unread (said in the file) until it answers.
TEST(Hang, AHeldLabelOrChipNameDoesNotDelayTheFirstFile) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "100"}, {"fan1_min", "600"}});
        HeldFile label(chip / "fan1_label", "Pump");
        label.hold();
        auto releaser = releaseLater(label, milliseconds(3000));
        {
            ChipPass pass;
            const auto start = Steady::now();
            ValuesContent v = pass();
            EXPECT_LT(since(start), kPassBound);
            EXPECT_EQ(texts(v), "2Fan 1: 100 rpm, minimum 600 rpm\n");
            label.release();
            v = passUntil(pass, [](const ValuesContent& c) {
                return texts(c).find("Pump") != std::string::npos;
            });
            EXPECT_EQ(texts(v), "2Pump: 100 rpm, minimum 600 rpm\n");
        }
        HeldFile name(chip / "name", "nct6798");
        name.hold();
        auto nameReleaser = releaseLater(name, milliseconds(3000));
        ChipPass pass;
        const auto start = Steady::now();
        ValuesContent v = pass();
        EXPECT_LT(since(start), kPassBound);
        EXPECT_EQ(texts(v), "1Sensor chips: no answer within 500 ms while the chip list is read\n");
        EXPECT_TRUE(pass.source().present());  // a source that hangs, not a machine without one
        name.release();
        v = passUntil(pass,
                      [](const ValuesContent& c) { return status(c, Item::Fans) == kFailure; });
        EXPECT_EQ(texts(v), "2Pump: 100 rpm, minimum 600 rpm\n");
    });
}

std::string allowedList(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Cpus_allowed_list:", 0) == 0)
            return line.substr(line.find_last_of(" \t") + 1);
    return "";
}

// An operator's `taskset -a -p -c N PID` made while a batch waits for a slow read is kept: no
// thread of the process is given back a wider mask afterwards.
TEST(Hang, TheOperatorsProcessorMaskMadeDuringABatchIsKept) {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    if (CPU_COUNT(&mask) < 2) GTEST_SKIP() << "one processor only: no mask to narrow";
    int last = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mask)) last = c;
    withFakeChips([&] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "1200"}, {"temp1_input", "40000"}});
        HeldFile held(chip / "temp2_input", "41000");
        ChipPass pass;
        pass();
        held.hold();
        // The passes run in a thread of their own, which stays until the masks are checked.
        std::promise<void> passed, checked;
        std::thread passing([&] {
            pass();
            pass();
            passed.set_value();
            checked.get_future().wait();
        });
        std::this_thread::sleep_for(milliseconds(200));  // the batch waits for temp2
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            sched_setaffinity(std::stoi(task.path().filename().string()), sizeof one, &one);
        passed.get_future().wait();
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            const pid_t tid = std::stoi(task.path().filename().string());
            EXPECT_EQ(allowedList(tid), std::to_string(last)) << "thread " << tid;
        }
        checked.set_value();
        passing.join();
        held.release();
    });
}

// The worker keeps a sensor's file open and reads it again at every pass. Off sysfs (here) a
// file put in place of a kept one is read instead, also once the chip's directory has been
// still for long enough that its files are no longer looked at one by one: a fan's new value
// and a sensor file that now hangs are both seen at the next pass.
TEST(Hang, AFilePutInPlaceOfAKeptOneIsReadAtTheNextPass) {
    withFakeChips([] {
        const auto chip = FakeChips::chip(0, "nct6798", "platform:nct6775.656",
                                          {{"fan1_input", "1200"}, {"fan1_min", "600"}});
        HeldFile held(chip / "in0_input", "3300");
        const auto changedAgo = [&](int seconds) {  // the directory's last change long ago
            const time_t when = time(nullptr) - seconds;
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, chip.c_str(), times, 0), 0);
        };
        ChipPass pass;
        changedAgo(600);
        pass();
        EXPECT_EQ(status(pass(), Item::Fans), kOk);
        // A new file, and the next pass only after a long time (a long interval).
        FakeChips::set(chip / "fan1_input.new", "100");
        std::filesystem::rename(chip / "fan1_input.new", chip / "fan1_input");
        changedAgo(300);
        EXPECT_EQ(status(pass(), Item::Fans), kFailure);
        EXPECT_EQ(status(pass(), Item::Voltage), kOk);
        // A file that now hangs, the next pass at once.
        held.hold();
        const auto start = Steady::now();
        const ValuesContent v = pass();
        EXPECT_LT(since(start), kPassBound);
        EXPECT_EQ(status(v, Item::Voltage), kWarning);
        EXPECT_EQ(texts(v),
                  "1Voltage 0: could not be read (no answer within 500 ms)\n"
                  "2Fan 1: 100 rpm, minimum 600 rpm\n");
        held.release();
    });
}

}  // namespace
}  // namespace ver2::monitor::test
