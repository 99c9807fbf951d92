// `ver2 show`: its options and the operator's text view.
#include <gtest/gtest.h>

#include <sstream>

#include "app/ShowCommand.h"

namespace ver2::test {

TEST(ShowScreenOption, AcceptsWidthHeightAndOptionalTwipsPerPixelOnly) {
    // The three numbers are compared only for accepted texts; the zeros in the refused rows are
    // fillers.
    struct Case {
        const char* text;
        bool ok;
        float w, h, tpp;
    };
    // A text without the @ part must give 15 twips per pixel. An @ with nothing after it is
    // refused instead of falling back to that value.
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
        ShowOptions o;
        const auto problem = parseScreen(c.text, o);
        // parseScreen returns a message on refusal and nothing on success.
        EXPECT_EQ(!problem.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(o.width, c.w);
            EXPECT_EQ(o.height, c.h);
            EXPECT_EQ(o.twipsPerPixel, c.tpp);
        } else {
            EXPECT_NE(problem->find(c.text), std::string::npos) << "the message names the input";
            // The default width must survive a text that is valid up to its end: 800x600junk must
            // not leave 800 behind.
            EXPECT_EQ(o.width, 1280) << "a rejected value changed the options";
        }
    }
}

}  // namespace ver2::test
