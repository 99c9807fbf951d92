// SPDX-License-Identifier: Apache-2.0
// `ver2 show`: its options and the operator's text view.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/ShowCommand.h"
#include "support/Layout.h"
#include "tests/TestFiles.h"

namespace ver2::test {

// Checks the WIDTHxHEIGHT@TWIPS form, where a missing last part means 15. The rejected inputs
// include an @ with nothing after it, a zero width, a negative factor and trailing text.
TEST(ShowScreenOption, AcceptsWidthHeightAndOptionalTwipsPerPixelOnly) {
    struct Case {
        const char* text;
        bool ok;
        float w, h, tpp;
    };
    const Case cases[] = {
        {"800x600", true, 800, 600, 15},
        {"1280x1024@15", true, 1280, 1024, 15},
        {"1920x1080@12", true, 1920, 1080, 12},
        {"800x600@", false, 0, 0, 0},
        {"800x", false, 0, 0, 0},
        {"800*600", false, 0, 0, 0},
        {"0x600", false, 0, 0, 0},
        {"800x600@-1", false, 0, 0, 0},
        {"800x600junk", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh object for each case, so that the defaults show whether a rejected input has
        // stored anything.
        ShowOptions o;
        const auto problem = parseScreen(c.text, o);
        EXPECT_EQ(!problem.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(o.width, c.w);
            EXPECT_EQ(o.height, c.h);
            EXPECT_EQ(o.twipsPerPixel, c.tpp);
        } else {
            EXPECT_NE(problem->find(c.text), std::string::npos) << "the message names the input";
            // None of the rejected inputs contains 1280, so a width of 800 stored before the error
            // was found would show up here.
            EXPECT_EQ(o.width, 1280) << "a rejected value changed the options";
        }
    }
}

// The project's pictures as the base, the sample drive C, values in a temporary directory.
class ShowCommand : public ::testing::Test {
  protected:
    // The layout is shared by the whole process, and values set by an earlier test would otherwise
    // carry over.
    ShowCommand() { layout() = {}; }

    // The charge is passed as text and goes into the file as it stands.
    std::string values(int messages, const std::string& charge = "50") {
        std::string s =
            "[MB_DIAG_CURRENT]\nIPC_FANS=2\nIPC_VOLTAGE=3\nIPC_CMOS_BAT=1\nIPC_HARDDISK=0\n"
            "IPC_TEMP=1\nUPS_WORKING=1\nUPS_STATE_OF_CHARGE=" +
            charge + "\nNO_OF_MESSAGES=" + std::to_string(messages) + "\n";
        // The symbol digit is the message number modulo 5 and so stays within 0 to 4: message 3 is
        // written as "3Message 3", message 9 as "4Message 9".
        for (int n = 1; n <= messages; ++n)
            s += "MESSAGE_" + std::to_string(n) + "=" + std::to_string(n % 5) + "Message " +
                 std::to_string(n) + "\n";
        return s;
    }
    int show(ShowOptions o = {}) {
        // A test that sets no base gets the project's own pictures.
        if (o.base.empty()) o.base = std::string(VER2_SOURCE_DIR) + "/assets/";
        // Emptied first, so the streams hold the output of the latest run alone.
        out.str({});
        err.str({});
        return runShow(o, out, err);
    }
    bool printed(const std::string& line) const {
        // The added line breaks make this a match of whole lines, the first one included:
        // "Reports: 3" is not found in "Reports: 30".
        return ("\n" + out.str()).find("\n" + line + "\n") != std::string::npos;
    }

    TempDir dir;
    // Members are constructed in the order of declaration, so dir has to stand above this one.
    ScopedEnv temp{"Temp", dir.str().c_str()};
    ScopedEnv drive{"VER2_DRIVE_C", (std::string(VER2_SOURCE_DIR) + "/examples/drive-c").c_str()};
    ScopedEnv servicePacks{"SERVICEPACKDIR", nullptr};
    std::ostringstream out, err;
};

TEST_F(ShowCommand, PrintsItemsChargeMessagesAndVersionAndExitsZeroWithoutReports) {
    dir.write("MBDiagValues.ini", values(3));
    ASSERT_EQ(show(), 0) << out.str();
    // Half of the bar's 1050 twips is 525. Three messages fit into the eight rows, so the scroll
    // bar is hidden while its range still ends at 8.
    for (const char* line : {
             "  2 fans            status 2      field yellow     picture KastrelVer2_Fan_1280.gif",
             "  3 voltages        status 3      field red        picture KastrelVer2_Volt_1280.gif",
             "  5 hard disk       status 0      field light grey picture KastrelVer2_HDGr_1280.gif",
             "UPS charge: 50 %, bar 50 % (525 of 1050 twips)",
             "Messages: 3, scroll position 1 of 8, scroll bar hidden",
             "  1 [3] Message 3",
             "  3 [1] Message 1",
             "  4 -",
             "  Service Pack 2.1 (4)",
             "Reports: 0",
         })
        EXPECT_TRUE(printed(line)) << line << "\n" << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(ShowCommand, SmallScreenAndCabinetStatusAreHonoured) {
    dir.write("MBDiagValues.ini", values(9, "33"));
    ShowOptions o;
    // parseScreen returns a problem or nothing, so false means the text was accepted and o now
    // holds 800 by 600.
    ASSERT_FALSE(parseScreen("800x600", o));
    // The cabinet status comes from the options; the values file written above has no entry for
    // it.
    o.cabinet = 2;
    ASSERT_EQ(show(o), 0) << out.str();
    EXPECT_TRUE(printed(
        "  1 cabinet         status 2      field yellow     picture KastrelVer2_Cab_800.gif"));
    // 33 % of 615 is 202.95, and the fraction is dropped.
    EXPECT_TRUE(printed("UPS charge: 33 %, bar 33 % (202 of 615 twips)")) << out.str();
    EXPECT_TRUE(printed("Messages: 9, scroll position 1 of 9, scroll bar shown")) << out.str();
}

TEST_F(ShowCommand, MissingValuesFileIsListedAndExitsOne) {
    // The run still prints its whole view, with the old-entry warning as the single message,
    // before it ends with 1.
    ASSERT_EQ(show(), 1);
    EXPECT_TRUE(printed("Reports: 3")) << out.str();
    for (const char* line :
         {"  Number:53 Description:File not found ESource:Ver2EFunction:V2 WerteLesen # 1",
          "  Number:53 Description:File not found ESource:ScriptingEFunction:V2 WerteLesen # 3",
          "  Number:424 Description:Object required ESource:Ver2EFunction:V2 WerteLesen # 4"})
        EXPECT_TRUE(printed(line)) << line << "\n" << out.str();
    EXPECT_TRUE(printed("  1 [1] Last entry is older then 20 minutes")) << out.str();
    EXPECT_TRUE(printed("UPS charge: not shown"));
    EXPECT_EQ(err.str(), "ver2 show: the panel reported 3 failures\n");
}

TEST_F(ShowCommand, JsonPrintsTheReportsThenTheDump) {
    ShowOptions o;
    o.json = true;
    ASSERT_EQ(show(o), 1);
    std::istringstream lines(out.str());
    std::vector<nlohmann::json> parsed;
    // The parser throws on text that isn't JSON, so a stray line in the output fails the test.
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    // Three reports for the missing values file and one dump, in that order.
    ASSERT_EQ(parsed.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(parsed[i].contains("report"));
    const nlohmann::json& dump = parsed[3].at("dump");
    EXPECT_EQ(dump.at("MeldungAnzahl"), 1);
    EXPECT_EQ(dump.at("Verzeichnis"), std::string(VER2_SOURCE_DIR) + "/assets/");
}

}  // namespace ver2::test
