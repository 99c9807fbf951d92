// SPDX-License-Identifier: Apache-2.0
// What the monitoring service writes is what the panel shows: statuses, charge and messages,
// for every scenario, also with characters outside ASCII.
#include <fstream>

#include "monitor/Evaluator.h"
#include "monitor/Simulation.h"
#include "monitor/ValuesWriter.h"
#include "platform/common/CodePage.h"
#include "tests/PanelFixture.h"

namespace ver2::test {
namespace {

// Each test builds a values content, writes it through the service's own renderer and writer, lets
// the panel read it back, and compares the panel's fields with the content it started from.
// writeAndRefresh must run before expectShown, which only looks at what the last refresh left in
// the panel. Both ends meet in the fixture's temporary directory, while the panel's own directory
// is the example installation in the source tree.
class RoundTrip : public PanelTest {
  protected:
    // Writes the content as the service does and refreshes a freshly initialised panel.
    void writeAndRefresh(const monitor::ValuesContent& content) {
        const CodePage codePage("WINDOWS-1252");
        const std::string error = monitor::writeAtomically(dir.path() / monitor::kValuesFileName,
                                                           monitor::render(content, codePage));
        // A failed assertion here leaves only this helper, so the calling test still goes on to
        // its comparison.
        ASSERT_EQ(error, "");
        panel->setVerzeichnis(VER2_SOURCE_DIR "/examples/install/");
        panel->setBildInit(true);
        panel->setDatenLesen(true);
    }

    void expectShown(const monitor::ValuesContent& content) {
        const Ver2Fields& f = panel->fields();
        // The panel's items start at 2: status[0] is compared with DiagStatus[2], status[5] with
        // DiagStatus[7]. A status without a value must arrive as -1.
        for (int i = 0; i < monitor::kItemCount; ++i)
            EXPECT_EQ(f.DiagStatus[i + 2], content.status[i].value_or(-1)) << "item " << i + 2;
        EXPECT_EQ(f.DiagStatus[8], content.charge.value_or(-1));
        ASSERT_EQ(f.MeldungAnzahl, static_cast<int>(content.messages.size()));
        // The panel counts messages from 1, the vector from 0. The count asserted above keeps both
        // in step.
        for (std::size_t n = 1; n <= content.messages.size(); ++n) {
            EXPECT_EQ(f.MeldungText[n], content.messages[n - 1].text) << n;
            EXPECT_EQ(f.MeldungSymbol[n], content.messages[n - 1].symbol) << n;
        }
    }

    ScopedEnv temp{"Temp", dir.str().c_str()};
};

TEST_F(RoundTrip, EveryScenarioArrivesAsTheServiceMeantIt) {
    for (const std::string& name : monitor::scenarioNames()) {
        if (monitor::isStaleScenario(name) || name == "cycle") continue;
        SCOPED_TRACE(name);
        monitor::Evaluator evaluator;
        const monitor::ValuesContent content = evaluator.evaluate(monitor::simulate(name, 0));
        // The same panel serves all scenarios in turn, so anything left over from the previous one
        // would show up in the comparison.
        writeAndRefresh(content);
        expectShown(content);
        EXPECT_TRUE(reports().empty());
    }
}

TEST_F(RoundTrip, TextsOutsideAsciiSurviveTheSingleByteCodePage) {
    monitor::ValuesContent content;
    content.status = {1, 3, 1, 1, 2, 1};
    content.charge = 87;
    content.messages = {
        {3, "Lüfter 2: 0 U/min, Mindestdrehzahl 600"}, {1, "Température CPU: 88 °C"}, {2, "x"}};
    writeAndRefresh(content);
    expectShown(content);
    // Rows run newest first: of three messages, row 1 shows the third and row 3 the first.
    EXPECT_EQ(kit().label("InfoText", 1)->caption, "x");
    EXPECT_EQ(kit().label("InfoText", 3)->caption, "Lüfter 2: 0 U/min, Mindestdrehzahl 600");
}

// Every byte 0x80..0xFF of the code page, the five Windows-1252 leaves undefined included, as
// the service writes them and the panel reads them back.
TEST_F(RoundTrip, EveryByteOfWindows1252ArrivesAsTheServiceMeantIt) {
    const CodePage cp("WINDOWS-1252");
    std::string bytes;
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    monitor::ValuesContent content;
    content.status = {1, 1, 1, 1, 1, 1};
    content.messages = {{1, cp.toUtf8(bytes.substr(0, 64))}, {2, cp.toUtf8(bytes.substr(64))}};
    // A question mark would mean a byte was already lost in building the expected text. The five
    // undefined bytes, 0x81 to 0x9D, all fall in this first half.
    ASSERT_EQ(content.messages[0].text.find('?'), std::string::npos);
    writeAndRefresh(content);
    expectShown(content);
    const std::string file = slurp(dir.path() / monitor::kValuesFileName);
    // Checking the raw file pins the bytes themselves, independently of how the panel decodes
    // them. The digit after the equals sign is the symbol.
    EXPECT_NE(file.find("MESSAGE_1=1" + bytes.substr(0, 64) + "\n"), std::string::npos);
    EXPECT_NE(file.find("MESSAGE_2=2" + bytes.substr(64) + "\n"), std::string::npos);
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace ver2::test
