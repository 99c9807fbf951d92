// SPDX-License-Identifier: Apache-2.0
// The sample scripts of examples/, run by the ver2 program as the README shows them: from the
// root of a checkout, with nothing set in the environment.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

namespace fs = std::filesystem;

// A copy of the parts of the checkout the samples use, so the run may touch its files.
class SampleCheckout : public ::testing::Test {
  protected:
    SampleCheckout() {
        const fs::path source = VER2_SOURCE_DIR;
        const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
        fs::copy(source / "examples", dir.path() / "examples", options);
        fs::copy(source / "assets", dir.path() / "assets", options);
    }

    // The JSON lines the script printed; the exit status in `status`.
    std::vector<nlohmann::json> run(const std::string& script, int& status) {
        const std::string out = dir.str() + "/out.jsonl";
        const std::string command = "cd " + shellQuoted(dir.str()) +
                                    " && env -u VER2_DRIVE_C -u Temp -u TEMP -u SERVICEPACKDIR " +
                                    shellQuoted(VER2_BIN_DIR "/ver2") + " run " + script + " >" +
                                    shellQuoted(out);
        const int raw = std::system(command.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::vector<nlohmann::json> lines;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    TempDir dir;
};

TEST_F(SampleCheckout, FirstLookShowsTheSampleValuesWithoutAReportEvenFromAnOldCheckout) {
    setAge(dir.path() / "examples/values/MBDiagValues.ini", std::chrono::hours(30 * 24));
    int status = -1;
    const auto lines = run("examples/first-look.ver2", status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 1u) << "only the dump: no report, no error";
    const auto& d = lines[0]["dump"];
    EXPECT_EQ(d["DiagStatus"], nlohmann::json({1, 1, 1, 1, 1, 2, 1, 80, 0, 0}));
    EXPECT_EQ(d["MeldungAnzahl"], 3);
    EXPECT_EQ(d["InfoText"][0]["Caption"], "PC temperature 58 \u00b0C, limit 55 \u00b0C");
    EXPECT_EQ(d["VersionText"][1]["Caption"], "Service Pack 2.1 (4)");
    EXPECT_EQ(d["BatterieProz"]["Caption"], "80 %");
}

TEST_F(SampleCheckout, LayoutsRunsWithoutAReport) {
    int status = -1;
    const auto lines = run("examples/layouts.ver2", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines.size(), 4u);
    for (const auto& line : lines) EXPECT_TRUE(line.contains("dump")) << line.dump();
}

}  // namespace
}  // namespace ver2::test
