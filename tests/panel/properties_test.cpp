// SPDX-License-Identifier: Apache-2.0
// The five properties by name and by dispatch id, and what the control does with them.
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/RunCommand.h"
#include "tests/PanelFixture.h"

namespace ver2::test {
namespace {

using Properties = PanelTest;

// Looks each name up in both directions, then sends one number and one text through invoke and
// reads them back the same way.
TEST_F(Properties, EachPropertyIsReachedByItsNameAndDispatchId) {
    // The ids run on from 0x68030000 in steps of one, so Temp ends at 0x68030004, which the driver
    // tests below write in decimal as 1745027076.
    const std::pair<const char*, int32_t> ids[] = {{"DatenLesen", 0x68030000},
                                                   {"BildShow", 0x68030001},
                                                   {"BildInit", 0x68030002},
                                                   {"Verzeichnis", 0x68030003},
                                                   {"Temp", 0x68030004}};
    for (auto [name, id] : ids) {
        EXPECT_EQ(Ver2::dispidOf(name), id) << name;
        EXPECT_EQ(Ver2::nameOf(id), name);
    }
    // The lookup is case sensitive: "temp" gives an empty result although "Temp" is known.
    EXPECT_FALSE(Ver2::dispidOf("temp"));

    // The argument is spelled int16_t because the value travels with its type, and std::get below
    // throws if the property comes back as another one.
    panel->invoke(0x68030004, Access::Put, int16_t{-7});
    EXPECT_EQ(std::get<int16_t>(panel->invoke(0x68030004, Access::Get)), -7);
    panel->invoke(0x68030003, Access::Put, std::string("C:\\Panel\\"));
    EXPECT_EQ(std::get<std::string>(panel->invoke(0x68030003, Access::Get)), "C:\\Panel\\");
    // The direct getter must see what dispatch stored, so both routes work on the same value.
    EXPECT_EQ(panel->Verzeichnis(), "C:\\Panel\\");
}

// Covers four refusals: reading a property that can just be written, a text for a number, a bool
// for a text, and an unknown id. The text "3" is refused too, so nothing is converted on the way
// in.
TEST_F(Properties, DispatchRefusesWhatACallerCouldNotPassBeforeTheControlSeesIt) {
    EXPECT_THROW(panel->invoke(Ver2::kDatenLesen, Access::Get), std::invalid_argument);
    EXPECT_THROW(panel->invoke(Ver2::kTemp, Access::Put, std::string("3")), std::invalid_argument);
    EXPECT_THROW(panel->invoke(Ver2::kVerzeichnis, Access::Put, true), std::invalid_argument);
    EXPECT_THROW(panel->invoke(0x12345, Access::Get), std::invalid_argument);
    // A refused call throws to its caller and leaves no other trace: Temp keeps its initial 0 and
    // no report is raised.
    EXPECT_EQ(panel->Temp(), 0);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Properties, BildInitAndBildShowStoreFalseAsGivenWithoutTestingIt) {
    panel->setBildInit(true);
    EXPECT_TRUE(panel->BildInit());
    panel->setBildInit(false);
    EXPECT_FALSE(panel->BildInit());
    EXPECT_TRUE(panel->fields().ErstesLesen) << "False still runs the initialisation";
    panel->setBildShow(false);
    EXPECT_FALSE(panel->BildShow());
}

// A 2 x 1 pixel 24-bit BMP, enough for the loader's content check.
std::string tinyBmp() {
    // The result is 62 bytes long: a 14-byte file header, a 40-byte info header and 8 bytes of
    // pixels.
    std::string b = "BM";
    auto le32 = [&](uint32_t v) {
        // Lowest byte first, as BMP requires, whatever the byte order of the host: 62 becomes 3E
        // 00 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [&](uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    // The comma operator evaluates from left to right, so the fields land in the order written.
    // The pixel offset 54 is 14 + 40.
    le32(62), le32(0), le32(54);                    // file size, reserved, pixel offset
    le32(40), le32(2), le32(1), le16(1), le16(24);  // info header: size, width, height
    // No compression, 8 bytes of pixel data, 2835 pixels per metre in both directions (about 72
    // dpi), and no palette entries.
    le32(0), le32(8), le32(2835), le32(2835), le32(0), le32(0);
    // Two pixels of 3 bytes make 6, and BMP pads each row to a multiple of 4, hence 8.
    b.append(8, '\0');
    return b;
}

TEST_F(Properties, BildShowBeforeBildInitReportsOnceAndTheSurfaceKeepsItsPicture) {
    dir.write("Kastrel/KastrelVer2_1280.bmp", tinyBmp());
    panel->setVerzeichnis(dir.str() + "/");
    panel->setBildShow(true);
    // Kept in a variable because reading the reports also empties them; the later check for an
    // empty list relies on that.
    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "Number:53 Description:File not found ESource:Ver2EFunction:V2 BildShow Let");
    EXPECT_EQ(kit().surface->picture, nullptr);
    EXPECT_TRUE(panel->BildShow());

    // With the layout width known, the background named after it is shown.
    layout().AufloesungText = "1280";
    // Writing False shows the picture as well: the write itself triggers the loading, not the
    // value written.
    panel->setBildShow(false);
    EXPECT_TRUE(reports().empty());
    ASSERT_NE(kit().surface->picture, nullptr);
    // The path keeps the backslash the panel puts after the folder name, although the file was
    // written with a slash, so the loader has to accept both separators.
    EXPECT_EQ(kit().surface->picture->path, dir.str() + "/Kastrel\\KastrelVer2_1280.bmp");

    // A base set later is used at once; a missing file leaves the last picture.
    panel->setVerzeichnis(dir.str() + "/elsewhere/");
    panel->setBildShow(true);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(kit().surface->picture->path, dir.str() + "/Kastrel\\KastrelVer2_1280.bmp");
}

// The driver: one command per line, JSON Lines out, bad lines reported and the script going on.
std::pair<std::string, int> run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    // runScript has to finish before out.str() is read, or the returned text would lack the later
    // lines.
    const int status = runScript(in, out);
    return {out.str(), status};
}

TEST(Driver, CarriesOutEachLineAndReportsBadOnesWithTheirNumber) {
    auto [out, status] =
        run("# a comment\n"
            "\n"
            "put Temp 3\n"
            "get Temp\n"
            "getid 0x68030004\n"
            "put Verzeichnis  C:\\a b\\\n"
            "get Verzeichnis\n"
            "get DatenLesen\n"
            "put Temp 40000\n"
            "put BildInit maybe\n"
            "put Nothing 1\n"
            "frobnicate\n"
            "get BildInit\n");
    // One bad line is enough for status 1, even though the last command succeeds.
    EXPECT_EQ(status, 1);
    // Comparing the whole output also shows that a successful put prints nothing, and that the
    // refused "maybe" left BildInit at false.
    EXPECT_EQ(out,
              "{\"get\":\"Temp\",\"value\":3}\n"
              "{\"getid\":1745027076,\"value\":3}\n"
              "{\"get\":\"Verzeichnis\",\"value\":\" C:\\\\a b\\\\\"}\n"
              "{\"error\":\"line 8: DatenLesen cannot be read\"}\n"
              "{\"error\":\"line 9: Temp must lie in -32768..32767, not 40000\"}\n"
              "{\"error\":\"line 10: BildInit takes True, False, 1 or 0, not \\\"maybe\\\"\"}\n"
              "{\"error\":\"line 11: unknown property \\\"Nothing\\\"\"}\n"
              "{\"error\":\"line 12: unknown command \\\"frobnicate\\\"\"}\n"
              "{\"get\":\"BildInit\",\"value\":false}\n");
}

// Property values and scroll positions are decimal whatever their leading zeros; only dispatch
// ids may be written in hex.
TEST(Driver, ValuesAreDecimalAndOnlyDispatchIdsTakeHex) {
    auto [out, status] =
        run("put Temp 010\nget Temp\n"
            "put Temp 08\nget Temp\n"
            "put Temp -007\nget Temp\n"
            "put Temp 0x10\n"
            "putid 0x68030004 012\ngetid 1745027076\n"
            "getid 0x\n"
            "scroll 010\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out,
              "{\"get\":\"Temp\",\"value\":10}\n"
              "{\"get\":\"Temp\",\"value\":8}\n"
              "{\"get\":\"Temp\",\"value\":-7}\n"
              "{\"error\":\"line 7: Temp must be a decimal whole number, not \\\"0x10\\\"\"}\n"
              "{\"getid\":1745027076,\"value\":12}\n"
              "{\"error\":\"line 10: the dispatch id must be a decimal or 0x hex number, not "
              "\\\"0x\\\"\"}\n");
}

TEST(Driver, DumpCountsWritesSinceThePreviousDump) {
    // Nothing runs between the two dumps, so the second must count 0 writes; the first one has
    // taken whatever came before it.
    auto [out, status] = run("put Verzeichnis \ndump\ndump\n");
    EXPECT_EQ(status, 0);
    std::istringstream lines(out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    const auto a = nlohmann::json::parse(first)["dump"];
    const auto b = nlohmann::json::parse(second)["dump"];
    EXPECT_EQ(a["DiagStatus"].size(), 10u);
    EXPECT_EQ(a["InfoText"].size(), 8u);
    EXPECT_EQ(a["VersionText"][0]["Caption"], "Version 2.0");
    // Before any initialisation the bar already stands at 1 in a range that ends at 8, the number
    // of message rows.
    EXPECT_EQ(a["ScrollBar"]["Position"], 1);
    EXPECT_EQ(a["ScrollBar"]["Maximum"], 8);
    EXPECT_EQ(a["DiagPic"][0]["BackColor"], 0xC0C0C0);
    EXPECT_TRUE(a["DiagPic"][0]["Picture"].is_null());
    EXPECT_EQ(b["Writes"], 0);
}

}  // namespace
}  // namespace ver2::test
