// SPDX-License-Identifier: Apache-2.0
#include "tests/PanelFixture.h"

namespace ver2::test {

using FreshControl = PanelTest;

// Nothing is set beforehand, so these are the control's initial values, and reading them must not
// cause a report.
TEST_F(FreshControl, ReadsBackZeroEmptyAndFalse) {
    EXPECT_FALSE(panel->BildInit());
    EXPECT_FALSE(panel->BildShow());
    EXPECT_EQ(panel->Verzeichnis(), "");
    EXPECT_EQ(panel->Temp(), 0);
    EXPECT_TRUE(reports().empty());
}

}  // namespace ver2::test
