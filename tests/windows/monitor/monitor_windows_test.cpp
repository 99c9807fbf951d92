// SPDX-License-Identifier: Apache-2.0
// The Windows parts of the monitor under Wine.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "monitor/Evaluator.h"
#include "monitor/Nut.h"
#include "monitor/ValuesWriter.h"
#include "monitor/windows/Control.h"
#include "monitor/windows/EventLog.h"
#include "monitor/windows/HardwareMonitor.h"
#include "monitor/windows/PowerStatus.h"
#include "monitor/windows/ThermalZones.h"
#include "platform/windows/Win32.h"

namespace ver2::monitor {
namespace {

namespace fs = std::filesystem;

// The three numbers of a power status are the line status, the battery flag and the charge in
// percent, as Windows gives them. A flag of 128 or 255 yields no reading, so a machine without a
// battery shows no UPS item instead of an unreadable one.
TEST(WindowsSources, ThePowerStatusIsAUpsOnlyWithABatteryAndOffLineIsOnBattery) {
    const Config config;
    EXPECT_FALSE(powerReading({1, 128, 255}, config));    // no system battery: no source
    EXPECT_FALSE(powerReading({255, 255, 255}, config));  // unknown status: no source
    const auto online = powerReading({1, 8, 97}, config);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->value, 97);
    EXPECT_TRUE(online->charge);
    EXPECT_EQ(online->flagLevel, kOk);
    // The reading itself carries only a warning, for being off line, although 15 % is low:
    // powerReading does not judge the charge. That is left to the evaluator, which turns the same
    // reading into a failure below.
    const auto battery = powerReading({0, 2, 15}, config);
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->flagLevel, kWarning);
    EXPECT_EQ(battery->flagText, "on battery");
    const auto unknown = powerReading({0, 1, 255}, config);  // a charge never given as 0
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->value);
    EXPECT_TRUE(unknown->unreadable);

    // Through the evaluator: the UPS item and its charge, with the charge limits.
    Evaluator evaluator;
    // A snapshot with this one reading. Its flag asks for a warning and its charge breaks the
    // failure limit; the worse of the two becomes the item's status, and both troubles share one
    // message.
    const ValuesContent c = evaluator.evaluate({{*battery}, {}});
    EXPECT_EQ(c.status[int(Item::Ups)], kFailure);  // 15 % is below the 20 % failure limit
    EXPECT_EQ(c.charge, 15);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_NE(c.messages[0].text.find("on battery"), std::string::npos) << c.messages[0].text;
}

TEST(WindowsSources, AThermalZoneIsReadInKelvinWithItsCriticalTripPoint) {
    // The label is given for TZ01 only, so TZ00 shows the built-in name and TZ01 the configured
    // one. Both come through the same function, which looks the section up by the id it derives
    // from the instance name.
    Config config = parseConfig("[sensor acpi_thermal/TZ01]\nlabel = Cabinet\n", "t.ini");
    ASSERT_TRUE(config.errors.empty()) << config.errors[0];
    // Both numbers are tenths of a kelvin and the offset is 2731 tenths: (3282 - 2731) / 10 = 55.1
    // °C and (3732 - 2731) / 10 = 100.1 °C. An offset of 273.15 would give 55.05 and break the
    // tolerance of 1e-9.
    const Reading r = thermalReading("ACPI\\ThermalZone\\TZ00_0", 3282, 3732, config);
    EXPECT_EQ(r.id, "acpi_thermal/TZ00");
    EXPECT_EQ(r.name, "Thermal zone TZ00");
    ASSERT_TRUE(r.value);
    EXPECT_NEAR(*r.value, 55.1, 1e-9);
    // The trip point becomes the failure limit. value_or(0) makes a limit that is not set fail the
    // comparison instead of reading an empty optional.
    EXPECT_NEAR(r.limits.failAbove.value_or(0), 100.1, 1e-9);
    EXPECT_EQ(thermalReading("ACPI\\ThermalZone\\TZ01_0", 3000, 0, config).name, "Cabinet");
    // No trip point: the temperature section's defaults; no temperature: unreadable, not 0.
    const Reading bare = thermalReading("TZ02", 0, 0, config);
    // Converted like the others, a raw 0 would show as -273.1 °C; it has to be taken as no
    // temperature before the conversion.
    EXPECT_TRUE(bare.unreadable);
    EXPECT_EQ(bare.limits.failAbove, 95);
}

// The rows a hardware monitor publishes, as the panel's items and messages.
TEST(WindowsSources, AHardwareMonitorsSensorsAreTheItemsWithTheConfiguredLimits) {
    const Config config = parseConfig(
        "[fans]\nfail_below = 300\n"
        "[sensor lpc-nct6798d/fan2]\nlabel = Cabinet fan\n"
        "[sensor */Vcore]\nwarn_above = 1.5\n"
        "[sensor lpc-nct6798d/fan4]\nignore = yes\n",
        "t.ini");
    ASSERT_TRUE(config.errors.empty()) << config.errors[0];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row is a published sensor and what must come of it. The id drops the leading slash,
    // joins the hardware's parts with a dash and puts type and index together: /lpc/nct6798d/fan/2
    // becomes lpc-nct6798d/fan2. With `reading` false (an ignored sensor, or a type the panel has
    // no item for, such as Load) the columns after it are fillers that are not compared.
    const struct {
        HardwareSensor sensor;
        bool reading;
        Item item;
        // The expected message starts with the digit of its symbol: 2 where a failure limit is
        // broken, 1 for a warning or a value that could not be read (NaN).
        const char *id, *name, *message;  // message: the evaluator's, "" for none
    } cases[] = {
        {{"/lpc/nct6798d/fan/0", "/lpc/nct6798d", "Fan #1", "Fan", 1180},
         true,
         Item::Fans,
         "lpc-nct6798d/fan0",
         "Fan #1",
         ""},
        {{"/lpc/nct6798d/fan/2", "/lpc/nct6798d", "Fan #3", "Fan", 120},
         true,
         Item::Fans,
         "lpc-nct6798d/fan2",
         "Cabinet fan",
         "2Cabinet fan: 120 rpm, minimum 300 rpm"},
        {{"/lpc/nct6798d/fan/4", "/lpc/nct6798d", "Fan #5", "Fan", 0},
         false,
         Item::Fans,
         "",
         "",
         ""},
        {{"/lpc/nct6798d/voltage/8", "/lpc/nct6798d", "VBAT", "Voltage", 2.41},
         true,
         Item::CmosBattery,
         "lpc-nct6798d/voltage8",
         "CMOS battery",
         "2CMOS battery: 2.41 V, minimum 2.50 V"},
        {{"/lpc/nct6798d/voltage/0", "/lpc/nct6798d", "Vcore", "Voltage", 1.62},
         true,
         Item::Voltage,
         "lpc-nct6798d/voltage0",
         "Voltage Vcore",
         "1Voltage Vcore: 1.62 V, maximum 1.50 V"},
        {{"/hdd/0/temperature/0", "/hdd/0", "Temperature", "Temperature", 58},
         true,
         Item::HardDisk,
         "hdd-0/temperature0",
         "Disk 0 temperature",
         "1Disk 0 temperature: 58 °C, maximum 55 °C"},
        {{"/amdcpu/0/temperature/2", "/amdcpu/0", "Core (Tctl/Tdie)", "Temperature", 71},
         true,
         Item::Temperature,
         "amdcpu-0/temperature2",
         "Core (Tctl/Tdie) temperature",
         ""},
        {{"/amdcpu/0/temperature/3", "/amdcpu/0", "CPU Package", "Temperature", nan},
         true,
         Item::Temperature,
         "amdcpu-0/temperature3",
         "CPU Package temperature",
         "1CPU Package temperature: could not be read"},
        {{"/amdcpu/0/load/0", "/amdcpu/0", "CPU Total", "Load", 12}, false, Item::Fans, "", "", ""},
    };
    for (const auto& c : cases) {
        // A new set for each row, so that no fan is remembered as turning from a row before.
        std::set<std::string> spinning;
        const auto r = hardwareReading(c.sensor, config, spinning);
        ASSERT_EQ(r.has_value(), c.reading) << c.sensor.identifier;
        if (!r) continue;
        EXPECT_EQ(r->item, c.item) << c.sensor.identifier;
        EXPECT_EQ(r->id, c.id);
        EXPECT_EQ(r->name, c.name);
        // A new evaluator with this reading alone: messages[0] can only be about this sensor.
        const ValuesContent v = Evaluator().evaluate({{*r}, {}});
        EXPECT_EQ(
            v.messages.empty() ? "" : std::to_string(v.messages[0].symbol) + v.messages[0].text,
            c.message)
            << c.sensor.identifier;
    }
    // A fan that turned and stops has failed, minimum or not; one that never turned and has
    // none is an empty header.
    const Config none;
    // One set is kept over the next three calls, and their order matters. The first 0 rpm gives no
    // reading; 900 rpm makes the fan known as turning; the same 0 rpm is then a failure. Sensor
    // and configuration are equal in the first and third call, so the set is what tells them
    // apart.
    std::set<std::string> spinning;
    HardwareSensor fan{"/lpc/it8728f/fan/1", "/lpc/it8728f", "Fan #2", "Fan", 0};
    EXPECT_FALSE(hardwareReading(fan, none, spinning));
    fan.value = 900;
    ASSERT_TRUE(hardwareReading(fan, none, spinning));
    fan.value = 0;
    const auto stopped = hardwareReading(fan, none, spinning);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->flagLevel, kFailure);
    EXPECT_EQ(stopped->flagText, "stopped");
}

TEST(WindowsEventLog, AnEntryPerChangeOfAMessageNotPerPassOrMovingReading) {
    const Message fan{kSymError, "Fan 2: 0 rpm, minimum 600 rpm", 5};
    const Message ups80{kSymWarning, "UPS: on battery, 80 %", 3};
    const Message ups75{kSymWarning, "UPS: on battery, 75 %", 3};
    const Message ups15{kSymError, "UPS: battery low, on battery, 15 %, minimum 20 %", 3};
    // The messages of two passes in a row and the entries the step between them must write.
    struct Case {
        std::vector<Message> before, after;
        std::vector<std::string> entries;
    };
    // A message that is new gets an entry, an unchanged one none. From 80 % to 75 % only the
    // number moves, so nothing is written; at 15 % symbol and wording change too, and the new text
    // is written. A message that went is named by its part before the colon, while the UPS message
    // that stayed beside it adds nothing.
    const std::vector<Case> cases = {
        {{}, {fan}, {"Fan 2: 0 rpm, minimum 600 rpm"}},
        {{fan}, {fan}, {}},
        {{ups80}, {ups75}, {}},
        {{ups75}, {ups15}, {ups15.text}},
        {{fan, ups80}, {ups80}, {"Fan 2: no longer reported"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const Event& e : messageChanges(c.before, c.after)) texts.push_back(e.text);
        EXPECT_EQ(texts, c.entries);
    }
    EXPECT_EQ(messageChanges({}, {ups15})[0].kind, EventKind::Error);
    // The kind is taken from the text of the log line alone, so rewording such a line can change
    // how it is filed in the event log.
    EXPECT_EQ(lineKind("reload: C:\\x.ini has errors; the configuration in use is kept"),
              EventKind::Warning);
    EXPECT_EQ(lineKind("configuration reloaded from C:\\x.ini"), EventKind::Information);
}

TEST(WindowsOutputDir, ReplacesWholeLocksOutASecondServiceAndSeesAnEdit) {
    const fs::path dir = fs::temp_directory_path() / "ver2-monitor-test";
    // A run that broke off may have left files here, which would change what the steps below see.
    fs::remove_all(dir);
    OutputDir first;
    // open and write return an empty string on success and the trouble in words otherwise. The
    // directory was just removed, so this open also shows that a missing last level is created.
    ASSERT_EQ(first.open(dir, false), "");
    ASSERT_EQ(first.write(kValuesFileName, "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=0\n"), "");
    const auto stamp = first.stamp(kValuesFileName);
    ASSERT_TRUE(stamp);
    {
        // `first` still holds the directory, so the second open must be refused. The block ends
        // `second` before the writing goes on.
        OutputDir second;
        EXPECT_EQ(second.open(dir, false),
                  "another ver2-monitor is already writing into " + dir.string());
    }
    // A reader that holds the old file (the panel reads it in a few milliseconds) is waited
    // for; it reads the whole old content, the name then gives the whole new one.
    HANDLE reader = CreateFileW((dir / kValuesFileName).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Keeps the old file open for 150 ms while the main thread goes on to replace it, so that the
    // write below meets a handle still in use.
    std::thread panel([reader] {
        Sleep(150);
        CloseHandle(reader);
    });
    // Zeroed, and read with one byte less than its size, so that the text is always terminated for
    // the comparison.
    char buf[64] = {};
    DWORD n = 0;
    ReadFile(reader, buf, sizeof buf - 1, &n, nullptr);
    EXPECT_STREQ(buf, "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=0\n");
    EXPECT_EQ(first.write(kValuesFileName, "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=1\n"), "");
    panel.join();
    // Opened as binary: in text mode a CR LF would be read back as LF and an added CR would not
    // show.
    std::ifstream in(dir / kValuesFileName, std::ios::binary);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), "[MB_DIAG_CURRENT]\nNO_OF_MESSAGES=1\n");  // LF kept, no CR added
    in.close();
    const auto replaced = first.stamp(kValuesFileName);
    EXPECT_NE(replaced, stamp);
    // The panel clears the archive attribute of the file it read: no change of the file.
    ASSERT_TRUE(SetFileAttributesW((dir / kValuesFileName).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(first.stamp(kValuesFileName), replaced);
    // Gives the edit a time of last write clearly later than that of the replacement.
    Sleep(20);
    // The stream is a temporary, closed at the end of the statement, so the edit is in the file
    // before the stamp is taken again.
    std::ofstream(dir / kValuesFileName, std::ios::app) << "MESSAGE_1=1edited\n";
    EXPECT_NE(first.stamp(kValuesFileName), replaced);
    EXPECT_FALSE(first.removed());
    // Leftovers of a killed run go; the stale demonstration sets the time back.
    std::ofstream(dir / ".MBDiagValues.ini.123") << "x";
    first.removeLeftovers(kValuesFileName);
    EXPECT_FALSE(fs::exists(dir / ".MBDiagValues.ini.123"));
    const std::time_t back = std::time(nullptr) - 25 * 60;
    ASSERT_TRUE(first.setModified(kValuesFileName, back));
    // Both times are of the file clock, which needs no conversion. The file is set back 25 minutes
    // and 24 are asked for, which leaves a minute for rounding.
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(dir / kValuesFileName);
    EXPECT_GT(age, std::chrono::minutes(24));
    // Only the last level is ever created: "missing" does not exist, so "deeper" is refused and
    // the message names the whole path.
    EXPECT_EQ(OutputDir().open(dir / "missing" / "deeper", false),
              "cannot create " + (dir / "missing" / "deeper").string() +
                  ": its parent directory does not exist");
}

// A server on 127.0.0.1 that is not upsd but behaves as a server may: it takes one connection
// and hands it to `serve`. The real upsd is asked by tests/windows/monitor/service.sh.
class LoopbackServer {
  public:
    explicit LoopbackServer(std::function<void(SOCKET)> serve) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        // The port in the zeroed address is 0, so the system picks a free one; getsockname then
        // tells which. Tests can thus run beside other servers.
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // The socket listens and `port` is set before the thread starts, so a client may connect
        // as soon as the constructor returns, even ahead of accept. `serve` is copied, since the
        // parameter ends with the constructor.
        thread_ = std::thread([this, serve] {
            const SOCKET c = accept(listener_, nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            serve(c);
            closesocket(c);
        });
    }
    ~LoopbackServer() {
        closesocket(listener_);  // ends an accept that no connection came to
        // Waits for `serve` to return, its sleeps included. WSACleanup has to come after it, as
        // the thread uses sockets until then.
        thread_.join();
        WSACleanup();
    }
    uint16_t port = 0;

  private:
    SOCKET listener_;
    std::thread thread_;
};

// The request line the client sent (up to its line end).
std::string request(SOCKET c) {
    // Reads byte by byte so that nothing after the line end is taken: a second call gets the next
    // request. If the client closes first, what came so far is returned, possibly nothing.
    std::string line;
    char ch;
    while (recv(c, &ch, 1, 0) == 1 && ch != '\n') line += ch;
    return line;
}

void sendAll(SOCKET c, const std::string& text) {
    send(c, text.data(), int(text.size()), 0);
}

// One pass of a NUT source against `port`, with the tool timeout `timeout`.
Reading onePass(uint16_t port, int timeout, std::chrono::milliseconds* took = nullptr) {
    Config config;
    config.toolTimeout = timeout;
    config.nut = "ups@127.0.0.1:" + std::to_string(port);
    Snapshot s;
    const auto t0 = std::chrono::steady_clock::now();
    {
        // The source lives in a block of its own, so the time measured includes closing it.
        NutSource source(config, makeNutLink());
        source.collect(s);
    }
    if (took)
        *took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(s.readings.size(), 1u);
    // EXPECT_EQ lets the function go on, so a pass without a reading returns an empty one instead
    // of indexing an empty list.
    return s.readings.empty() ? Reading{} : s.readings[0];
}

TEST(WindowsNut, AnAnswerInPiecesWithCrLfIsReadWhole) {
    std::string asked;
    const std::string answer =
        "BEGIN LIST VAR ups\r\nVAR ups battery.charge \"55\"\r\n"
        "VAR ups ups.status \"OB DISCHRG\"\r\nVAR ups ups.mfr \"A \\\"quoted\\\" maker\"\r\n"
        "END LIST VAR ups\r\n";
    // The server is declared after `asked` and `answer`, which its thread uses by reference: it is
    // destroyed first, and its destructor joins the thread.
    LoopbackServer server([&](SOCKET c) {
        asked = request(c);
        // A few bytes a segment, so that lines and words are cut across reads.
        for (std::size_t i = 0; i < answer.size(); i += 3) {
            sendAll(c, answer.substr(i, 3));
            Sleep(1);
        }
        // Holds the connection open, so the client has to find the end of the answer by its END
        // LIST line and not by a close.
        request(c);  // until the client closes
    });
    const Reading r = onePass(server.port, 5);
    EXPECT_EQ(asked, "LIST VAR ups");
    EXPECT_EQ(r.id, "nut/ups");
    EXPECT_EQ(r.value, 55);
    EXPECT_EQ(r.flagLevel, kWarning);
    EXPECT_EQ(r.flagText, "on battery");
}

TEST(WindowsNut, EveryTroubleOfTheConnectionIsAWarningThatSaysIt) {
    const struct {
        const char* name;
        std::function<void(SOCKET)> serve;
        const char* says;  // after "no answer from upsd at 127.0.0.1:PORT"
    } cases[] = {
        {"never answers", [](SOCKET c) { recv(c, nullptr, 0, 0), Sleep(2500); }, " within 1 s"},
        {"closes", [](SOCKET c) { request(c); }, " (upsd closed the connection)"},
        {"an endless line",
         [](SOCKET c) {
             request(c);
             // 9000 bytes without a line end pass the limit of 8192. The sleep after it keeps the
             // connection open beyond the timeout of 1 s, so that a close cannot be what is
             // reported.
             sendAll(c, std::string(9000, 'x'));
             Sleep(1500);
         },
         " (a line of more than 8192 bytes)"},
    };
    for (const auto& t : cases) {
        LoopbackServer server(t.serve);
        std::chrono::milliseconds took{};
        const Reading r = onePass(server.port, 1, &took);
        EXPECT_EQ(r.flagLevel, kWarning) << t.name;
        EXPECT_EQ(r.flagText,
                  "no answer from upsd at 127.0.0.1:" + std::to_string(server.port) + t.says)
            << t.name;
        // The server's sleeps run in its own thread and are joined after this check, so they do
        // not count; 3 s leaves slack over the timeout of 1 s.
        EXPECT_LT(took, std::chrono::seconds(3)) << t.name << ": not bounded by the timeout";
    }
    // Nothing listens on the port: refused.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET bound = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    bind(bound, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(bound, reinterpret_cast<sockaddr*>(&a), &len);
    // The system gave this port a moment ago and nothing listens on it now, so a connection to it
    // is refused at once.
    closesocket(bound);
    const uint16_t port = ntohs(a.sin_port);
    EXPECT_EQ(onePass(port, 1).flagText,
              "no answer from upsd at 127.0.0.1:" + std::to_string(port) +
                  " (connection refused: upsd is not running there)");
    WSACleanup();
}

// A stop (the service's stop event) ends a wait for a upsd that hangs at once, and the pass
// says what the pass before said, not that upsd does not answer.
TEST(WindowsNut, AStopEndsAWaitForUpsdAndTheLastReadingStands) {
    // The server takes a single connection and expects both requests on it, so the source has to
    // keep it between passes. The lines end in LF alone here, which must be read as well as CR LF.
    LoopbackServer server([](SOCKET c) {
        request(c);
        sendAll(c,
                "BEGIN LIST VAR ups\nVAR ups ups.status \"OL\"\n"
                "VAR ups battery.charge \"88\"\nEND LIST VAR ups\n");
        request(c);  // the second pass's request: never answered
        Sleep(3000);
    });
    Config config;
    // Far more than the 2 s allowed below, as is the server's sleep of 3 s: only the stop can end
    // the second pass in time.
    config.toolTimeout = 10;
    config.nut = "ups@127.0.0.1:" + std::to_string(server.port);
    NutSource source(config, makeNutLink());
    Snapshot first, second;
    source.collect(first);
    ASSERT_EQ(first.readings.size(), 1u);
    ASSERT_EQ(first.readings[0].value, 88);
    // The delay lets the second pass send its request and start waiting before the event is set.
    std::thread stop([] {
        Sleep(300);
        SetEvent(stopEvent());
    });
    const auto t0 = std::chrono::steady_clock::now();
    source.collect(second);
    const auto took = std::chrono::steady_clock::now() - t0;
    stop.join();
    // The event is shared beyond this test, so the stop must not carry over to later ones. The
    // join comes first, or the event could be set again after the reset.
    ResetEvent(stopEvent());
    EXPECT_LT(took, std::chrono::seconds(2)) << "the stop waited for upsd";
    EXPECT_EQ(second.readings, first.readings);
}

TEST(WindowsCompat, FnmatchMatchesTheChipPatternsOfTheConfiguration) {
    struct Case {
        const char *pattern, *name;
        bool match;
    };
    // The pattern must cover the whole name: acpitz does not match acpitz-acpi-0. In it87?8-* the
    // ? stands for the 2 of it8728, [!7] refuses its 7, and a\* matches only a real star.
    for (const Case& c : std::vector<Case>{{"nct6798-*", "nct6798-isa-0290", true},
                                           {"*-isa-*", "nct6798-isa-0290", true},
                                           {"*-isa-*", "coretemp-pci-0000", false},
                                           {"*", "anything", true},
                                           {"it87?8-*", "it8728-isa-0a30", true},
                                           {"it8[67]*", "it8728-isa", true},
                                           {"it8[!7]*", "it8728-isa", false},
                                           {"a\\*", "a*", true},
                                           {"a\\*", "ab", false},
                                           {"acpitz", "acpitz-acpi-0", false}})
        EXPECT_EQ(fnmatch(c.pattern, c.name, 0) == 0, c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace ver2::monitor
