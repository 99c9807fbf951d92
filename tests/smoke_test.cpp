/*
 * Builds a panel on the headless platform and checks what its properties return before any is set.
 */
#include <gtest/gtest.h>

#include "panel/Ver2.h"
#include "platform/headless/HeadlessBackend.h"

TEST(Smoke, FreshControlReadsBackZeroEmptyFalse) {
    ver2::HeadlessBackend b;
    ver2::Ver2 panel(b.platform());
    EXPECT_FALSE(panel.BildInit());
    EXPECT_FALSE(panel.BildShow());
    EXPECT_EQ(panel.Verzeichnis(), "");
    EXPECT_EQ(panel.Temp(), 0);
}
