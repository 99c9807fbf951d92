// SPDX-License-Identifier: Apache-2.0
// The Qt elements on their own: geometry in twips, pictures, drawn boxes, text, the scroll bar
// component, the picture loader and the screen metrics.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <limits>

#include "platform/Failure.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtToolkit.h"
#include "platform/qtgui/QtPictureLoader.h"
#include "tests/TestFiles.h"
#include "tests/qt/QtTestFiles.h"

namespace ver2::test {
namespace {

// Checks the toolkit's elements through the widget geometry and the pixels they produce. The
// design builders describe a surface and the elements on it; the fixture creates the surface, and
// a test then adds elements, changes them through their interfaces and takes a shot of the surface
// to read colours. Positions go in as twips and are checked as pixels at 15 twips each, so 150
// twips is pixel 10. Refused calls are checked by the number their Failure carries. The scroll bar
// tests also record notifications, to tell the operator's moves from the panel's own sets.
constexpr int32_t kGrey = 0xC0C0C0;

// 3000 twips make 200 pixels, so a shot of the surface is 200 pixels square.
ElementDesign surfaceDesign() {
    return {.kind = ElementKind::Surface, .name = "Ver2", .width = 3000, .height = 3000};
}
// By default the box covers pixels 10 to 109 both ways, which is why the tests add 10 to a
// position inside it.
ElementDesign boxDesign(int index, float left = 150, float top = 150) {
    return {.kind = ElementKind::PictureBox,
            .name = "DiagPic",
            .index = index,
            .left = left,
            .top = top,
            .width = 1500,
            .height = 1500,
            .backColor = kGrey};
}
// The row is 160 by 30 pixels. A parent is looked up by name and index, and the index is fixed at
// 1, so a test that names a parent must create it with index 1.
ElementDesign labelDesign(const char* caption, const char* parent = nullptr) {
    return {.kind = ElementKind::Label,
            .name = "InfoText",
            .index = 1,
            .width = 2400,
            .height = 450,
            .backColor = kGrey,
            .caption = caption,
            .fontName = "Lucida Sans Unicode",
            .fontSize = 18,
            .fontBold = true,
            .parent = parent,
            .parentIndex = parent ? 1 : 0};
}
// The image covers 40 by 40 pixels from pixel 100, clear of the label, which ends at pixel 30
// downwards.
ElementDesign imageDesign() {
    return {.kind = ElementKind::Image,
            .name = "InfoSym",
            .index = 1,
            .left = 1500,
            .top = 1500,
            .width = 600,
            .height = 600};
}
ElementDesign barDesign() {
    return {.kind = ElementKind::ScrollBar, .name = "ScrollBar", .width = 810, .height = 4575};
}

// Gives 0 when the call succeeds, so a refusal that fails to come shows up as a wrong number.
// Exceptions other than Failure pass through and fail the test.
int failureNumber(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& f) {
        return f.record().Number;
    }
    return 0;
}

// The order of the members matters: kit is constructed with the address of host, and since members
// are destroyed in reverse, host is still there while kit goes.
class QtElementsTest : public ::testing::Test {
  protected:
    explicit QtElementsTest(TwipsScale scale = {}) : kit(&host, scale) {
        kit.createSurface(surfaceDesign());
    }
    QImage surfaceShot() { return shot(*kit.surface->widget()); }
    Picture load(const std::string& path) { return loader.load(path); }

    QWidget host;
    QtToolkit kit;
    QtPictureLoader loader;
    TempDir dir;
};

// The cases build on one another: each row's rectangle includes the moves of the rows before it.
// Edges are rounded, not sizes: 907 twips alone would be 60.5 pixels and round to 60, but the
// right edge rounds to 161 and the left to 100, leaving 61.
TEST_F(QtElementsTest, GeometryIsKeptInTwipsAsSetWhileTheWidgetFollowsInWholePixels) {
    PictureBox& box = kit.createPictureBox(boxDesign(1));
    QWidget* w = kit.pictureBox(1)->widget();
    EXPECT_EQ(w->geometry(), QRect(10, 10, 100, 100));

    struct Case {
        const char* member;
        float twips;
        QRect pixels;
    };
    const Case cases[] = {
        {"Left", 1507.5f, QRect(100, 10, 100, 100)},  // 100.5 px: the edge rounds to even
        {"Top", 22.0f, QRect(100, 1, 100, 100)},
        {"Width", 907.0f, QRect(100, 1, 61, 100)},  // right edge (1507.5 + 907) / 15 = 161
        {"Height", 0.0f, QRect(100, 1, 61, 0)},
    };
    for (const Case& c : cases) {
        box.setMember(c.member, c.twips);
        // The twips come back unrounded: 22 stays 22, although the widget sits at pixel 1, which
        // is 15 twips.
        EXPECT_EQ(box.getMember(c.member), c.twips) << c.member;
        EXPECT_EQ(w->geometry(), c.pixels) << c.member;
    }
}

TEST_F(QtElementsTest, BadMembersAndValuesFailWithTheRuntimeNumbersAndChangeNothing) {
    PictureBox& box = kit.createPictureBox(boxDesign(1));
    Label& label = kit.createLabel(labelDesign("x"));
    EXPECT_EQ(failureNumber([&] { box.getMember("Color"); }), err::NotSupported);
    EXPECT_EQ(failureNumber([&] { box.setMember("Right", 1); }), err::NotSupported);
    EXPECT_EQ(failureNumber([&] { box.setMember("Width", -15); }), err::InvalidPropertyValue);
    // NaN compares false with every number, so a plain check for negative values would let it
    // through.
    EXPECT_EQ(failureNumber([&] { box.setMember("Left", std::nanf("")); }),
              err::InvalidPropertyValue);
    EXPECT_EQ(failureNumber([&] { box.getFontSize(); }), err::NotSupported);
    EXPECT_EQ(failureNumber([&] { label.setFontSize(0); }), err::InvalidPropertyValue);
    // The refused sets must leave the design's values in place, not a half-applied change.
    EXPECT_EQ(box.getMember("Width"), 1500);
    EXPECT_EQ(box.getMember("Left"), 150);
    EXPECT_EQ(label.getFontSize(), 18);
}

TEST_F(QtElementsTest, PictureBoxShowsItsFieldColourAroundItsPictureAtTheTopLeft) {
    PictureBox& box = kit.createPictureBox(boxDesign(1));
    // The blue part covers pixels 5 to 34 of the 40, so the samples at 2, 20 and 60 fall in the
    // transparent edge, in the drawing and past the picture's end.
    writeGif(dir.str() + "/pic.gif", framedPicture(QSize(40, 40), Qt::blue, 5));
    // Red is the lowest byte of a colour number: 0x00FFFF is red and green at full strength
    // without blue.
    box.setBackColor(0x00FFFF);  // yellow
    box.setPicture(load(dir.str() + "/pic.gif"));
    const QImage img = surfaceShot();
    EXPECT_EQ(QColor(img.pixel(10 + 2, 10 + 2)), QColor(Qt::yellow));  // transparent edge
    EXPECT_EQ(QColor(img.pixel(10 + 20, 10 + 20)), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(10 + 60, 10 + 60)), QColor(Qt::yellow));  // beyond the picture
    EXPECT_EQ(box.getBackColor(), 0x00FFFF);
}

TEST_F(QtElementsTest, DrawnBoxesSurviveALaterPictureChange) {
    PictureBox& box = kit.createPictureBox(boxDesign(1));
    // Only the size and format of this image are used. Its pixels are uninitialised, and fill() on
    // a copy detaches that copy before painting it.
    const QImage full(QSize(100, 100), QImage::Format_RGB32);
    QImage red = full;
    red.fill(Qt::red);
    red.save(QString::fromStdString(dir.str() + "/a.bmp"), "BMP");
    QImage blue = full;
    blue.fill(Qt::blue);
    blue.save(QString::fromStdString(dir.str() + "/b.bmp"), "BMP");

    box.setPicture(load(dir.str() + "/a.bmp"));
    // In pixels the bar runs from 8 to 78 across and 69 to 75 down, with the far edges left out:
    // column 77 and row 74 are still white, while column 78 and row 75 show the picture.
    box.drawBox(120, 1035, 1170, 1125, 0xFFFFFF);  // the whole bar, white
    // Drawn second, because it covers the left half of the white bar: 645 twips is pixel 43, so
    // green ends at column 42.
    box.drawBox(120, 1035, 645, 1125, 0x008000);   // half of it, green
    box.setPicture(load(dir.str() + "/b.bmp"));

    const QImage img = surfaceShot();
    const QPoint origin(10, 10);
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(8, 69))), QColor(0, 128, 0));
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(42, 74))), QColor(0, 128, 0));
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(43, 69))), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(77, 74))), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(78, 69))), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(8, 75))), QColor(Qt::blue));
}

TEST_F(QtElementsTest, LabelTextHasGlyphsInTheBoldDesignFontOrItsInstalledFallback) {
    kit.createLabel(labelDesign("Fan 2 stopped"));
    // Looked up again as a QtLabel, since the widget and its font are not reachable through the
    // Label interface that createLabel returns.
    QtLabel* label = kit.label("InfoText", 1);
    const QString family = label->fontFamily();
    EXPECT_TRUE(family == "Lucida Sans Unicode" || family == "DejaVu Sans") << family.toStdString();
    EXPECT_TRUE(label->widget()->font().bold());
    EXPECT_EQ(label->widget()->font().pixelSize(), 24);  // 18 points at 15 twips per pixel

    const QImage img = surfaceShot();
    const QRect area = label->pixelRect();
    // The label's field is the same grey, so the pixels counted here are those of the text.
    EXPECT_GT(pixelsUnlike(img, area, QColor(192, 192, 192)), 100);

    label->setCaption("");
    // With no text the count must drop to 0, which shows that nothing but glyphs was counted
    // above.
    EXPECT_EQ(pixelsUnlike(surfaceShot(), area, QColor(192, 192, 192)), 0);
    label->setFontSize(10);
    // A point is 20 twips, so 10 points are 200 twips or 13.3 pixels, rounded to 13.
    EXPECT_EQ(label->widget()->font().pixelSize(), 13);
}

// A message longer than its row is drawn on the row's first line, ending in an ellipsis;
// nothing of a wrapped second line shows, and the caption keeps the whole text.
TEST_F(QtElementsTest, AnOverLongMessageRowStaysOnOneLineEndingInAnEllipsis) {
    ElementDesign row = labelDesign("");
    row.height = 1200;  // room for three lines, so a wrapped line would show
    kit.createLabel(row);
    QtLabel* label = kit.label("InfoText", 1);
    const std::string text = "Fan 2 stopped, temperature rising in the cabinet, check the filter";
    label->setCaption(text);
    // Shortening belongs to the drawing alone; a reader of the caption gets the full message back.
    EXPECT_EQ(label->getCaption(), text);

    const QImage img = surfaceShot();
    const QRect area = label->pixelRect();
    const int lineHeight = label->widget()->fontMetrics().height();
    const QRect firstLine(area.left(), area.top(), area.width(), lineHeight);
    const QRect below(area.left(), area.top() + lineHeight, area.width(),
                      area.height() - lineHeight);
    const QColor grey(192, 192, 192);
    EXPECT_GT(pixelsUnlike(img, firstLine, grey), 100);
    EXPECT_EQ(pixelsUnlike(img, below, grey), 0) << "a wrapped line shows below the first";
    // The line reaches the row's right end: the ellipsis, not the last word that fits.
    const QRect rightEnd(area.right() - area.width() / 8, area.top(), area.width() / 8, lineHeight);
    // An eighth of the 160 pixel row is 20 pixels. Text cut at the last whole word could leave
    // that strip empty.
    EXPECT_GT(pixelsUnlike(img, rightEnd, grey), 0);
    // A caption that fits is drawn as it is, also on one line.
    label->setCaption("Fan 2");
    EXPECT_EQ(pixelsUnlike(surfaceShot(), below, grey), 0);
}

TEST_F(QtElementsTest, HiddenLabelsAndImagesLeaveTheSurfaceBehindThemUntouched) {
    // As large as the surface, so that this colour lies behind both the label and the image.
    QImage bg(200, 200, QImage::Format_RGB32);
    bg.fill(QColor(10, 20, 30));
    bg.save(QString::fromStdString(dir.str() + "/bg.bmp"), "BMP");
    kit.surface->setPicture(load(dir.str() + "/bg.bmp"));
    Label& label = kit.createLabel(labelDesign("Voltage low"));
    Image& image = kit.createImage(imageDesign());
    writeGif(dir.str() + "/sym.gif", framedPicture(QSize(33, 33), Qt::red, 8));
    image.setPicture(load(dir.str() + "/sym.gif"));

    QImage img = surfaceShot();
    // Taken while the image is visible and used again after hiding, so both shots are compared
    // over the same area.
    const QRect symbol = kit.image("InfoSym", 1)->pixelRect();
    // Offset 2 lies in the picture's transparent edge of 8 pixels and offset 16 in its red middle.
    EXPECT_EQ(QColor(img.pixel(symbol.topLeft() + QPoint(2, 2))), QColor(10, 20, 30));  // no back
    EXPECT_EQ(QColor(img.pixel(symbol.topLeft() + QPoint(16, 16))), QColor(Qt::red));

    label.setVisible(false);
    image.setVisible(false);
    EXPECT_FALSE(label.getVisible());
    img = surfaceShot();
    // The label has a grey field of its own, so a count of 0 means that the field is gone along
    // with the text.
    EXPECT_EQ(pixelsUnlike(img, kit.label("InfoText", 1)->pixelRect(), QColor(10, 20, 30)), 0);
    EXPECT_EQ(pixelsUnlike(img, symbol, QColor(10, 20, 30)), 0);
}

// The box sits at pixel 20, 40 of the surface, yet the label is at 0, 0: a child's position counts
// from its parent's corner. The box is created first, so that the label finds it.
TEST_F(QtElementsTest, ChargeLabelLivesInsideItsPictureBox) {
    kit.createPictureBox(boxDesign(1, 300, 600));
    kit.createLabel(labelDesign("50 %", "DiagPic"));
    QtLabel* label = kit.label("InfoText", 1);
    EXPECT_EQ(label->widget()->parentWidget(), kit.pictureBox(1)->widget());
    EXPECT_EQ(label->widget()->geometry().topLeft(), QPoint(0, 0));
}

class QtScrollBarTest : public QtElementsTest {
  protected:
    // The base fixture has built kit by now, so bar can refer to its component. The notification
    // is set in the body, when events already exists.
    QtScrollBarTest() : bar(kit.createScrollBar(barDesign(), {0, 2, 1, 8, 8, true})) {
        bar.setNotification([this](int event, const Variant&, const Variant&, const Variant&) {
            events.push_back(event);
        });
    }
    QScrollBar* slider() { return kit.scrollBar->slider(); }
    // std::get throws when the property holds another type, so this also checks that the position
    // is a 16-bit number.
    int16_t position() { return std::get<int16_t>(bar.getProperty(scrollbar::Position)); }

    ScrollBarComponent& bar;
    std::vector<int> events;
};

TEST_F(QtScrollBarTest, PropertiesByDispatchIdReadBackWhatWasSet) {
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(bar.getProperty(scrollbar::Maximum), Variant(int16_t{8}));
    EXPECT_EQ(bar.getProperty(scrollbar::FrameThickness), Variant(int16_t{2}));
    EXPECT_EQ(bar.getProperty(scrollbar::Enabled), Variant(true));
    EXPECT_EQ(bar.getProperty(scrollbar::Visible), Variant(true));

    bar.setProperty(scrollbar::Maximum, int16_t{12});
    // With a maximum of 12 and a page of 8 the operator can reach 12 - 7 = 5. The slider stops
    // there, while the property keeps the 40 it was given.
    bar.setProperty(scrollbar::Position, int16_t{40});  // beyond the operator's range: kept
    bar.setProperty(scrollbar::Enabled, false);
    bar.setProperty(scrollbar::Visible, false);
    bar.setProperty(scrollbar::Refresh, true);
    EXPECT_EQ(position(), 40);
    EXPECT_EQ(slider()->value(), 5);
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_TRUE(kit.scrollBar->widget()->isHidden());
    EXPECT_EQ(kit.scrollBar->refreshes, 1);
    EXPECT_TRUE(events.empty()) << "the panel's own sets raise no notification";

    // Refresh is a command rather than a value: it can be set, which raises the refresh count, but
    // not read.
    EXPECT_EQ(failureNumber([&] { bar.getProperty(scrollbar::Refresh); }), err::NotSupported);
    EXPECT_EQ(failureNumber([&] { bar.setProperty(0x12345, true); }), err::NotSupported);
    EXPECT_EQ(failureNumber([&] { bar.setProperty(scrollbar::Maximum, std::string("9")); }),
              err::InvalidPropertyValue);
}

// The highest position is the one whose page ends at the maximum: 13 shows 13 to 20. A page step
// from 1 leads to 1 + 8 = 9.
TEST_F(QtScrollBarTest, OperatorMovesStayWithinOnePageOfTheMaximumAndNotifyEachTime) {
    bar.setProperty(scrollbar::Maximum, int16_t{20});
    EXPECT_EQ(slider()->pageStep(), 8);
    slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(position(), 9);
    slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(position(), 13);                                      // 20 - 7
    slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // already at the end
    slider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(position(), 1);
    // These are event numbers, not positions, which were 9, 13 and 1. The single step at the end
    // moved nothing and so added no event.
    EXPECT_EQ(events, (std::vector<int>{9, 9, 9}));

    // 5 - 7 would lie below the minimum, so the range shrinks to position 1 alone and the move
    // raises no event.
    bar.setProperty(scrollbar::Maximum, int16_t{5});  // fewer than a page: nowhere to go
    slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(QtScrollBarTest, FrameThicknessIsDrawnAsAFrameOfThatManyPixels) {
    kit.scrollBar->widget()->show();
    for (int16_t thickness : {int16_t{2}, int16_t{1}}) {
        bar.setProperty(scrollbar::FrameThickness, thickness);
        const QImage img = shot(*kit.scrollBar->widget());
        // The middle row crosses only the side edges of the frame, so its first pixels measure the
        // thickness.
        const int mid = img.height() / 2;
        for (int x = 0; x < thickness; ++x)
            EXPECT_EQ(QColor(img.pixel(x, mid)), QColor(64, 64, 64)) << thickness;
        EXPECT_EQ(slider()->geometry().left(), thickness);
        // QRect::right() is the last column inside the rectangle, hence the 1. At 54 pixels wide
        // and a thickness of 2, the slider fills columns 2 to 51.
        EXPECT_EQ(slider()->geometry().right(), img.width() - 1 - thickness);
    }
}

class QtPictureLoaderTest : public ::testing::Test {
  protected:
    QtPictureLoader loader;
    TempDir dir;
    int failure(const std::string& path) {
        return failureNumber([&] { loader.load(path); });
    }
};

TEST_F(QtPictureLoaderTest, LoadsGifAndBmpByContentAndRefusesEverythingElse) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::green);
    img.save(QString::fromStdString(dir.str() + "/b.bmp"), "BMP");
    img.save(QString::fromStdString(dir.str() + "/named.gif"), "BMP");  // BMP bytes, GIF name
    img.save(QString::fromStdString(dir.str() + "/p.bmp"), "PNG");      // PNG bytes, BMP name
    writeGif(dir.str() + "/g.gif", framedPicture(QSize(8, 6), Qt::green, 1));
    // It starts with a genuine GIF signature, so the refusal must come from decoding the rest, not
    // from the first bytes.
    dir.write("text.gif", "GIF89a but nothing else");
    std::filesystem::create_directory(dir.path() / "folder.bmp");

    for (const char* name : {"/b.bmp", "/named.gif", "/g.gif"}) {
        const Picture p = loader.load(dir.str() + name);
        EXPECT_EQ(p->path, dir.str() + name);
        EXPECT_EQ(imageOf(p).size(), QSize(8, 6)) << name;
    }
    // Pixel 0, 0 lies in the one pixel border, so loading has to keep the GIF's transparency.
    EXPECT_EQ(qAlpha(imageOf(loader.load(dir.str() + "/g.gif")).pixel(0, 0)), 0);
    EXPECT_EQ(failure(dir.str() + "/missing.gif"), err::FileNotFound);
    EXPECT_EQ(failure(dir.str() + "/p.bmp"), err::InvalidPicture);
    EXPECT_EQ(failure(dir.str() + "/text.gif"), err::InvalidPicture);
    // A folder does exist under that name, so it gets a different number from the missing file.
    EXPECT_EQ(failure(dir.str() + "/folder.bmp"), err::PathFileAccess);

    const Picture empty = loader.load("");
    // Asserted, because the next line dereferences the picture: an empty picture is still an
    // object, not a null pointer.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(imageOf(empty).isNull());
}

TEST(QtScreenTest, ReportsThePanelScreenInTwipsAtFifteenTwipsPerPixelFor96Dpi) {
    // An inch is 1440 twips, so 15 per pixel holds only at 96 DPI. On a screen of another density
    // the numbers below would mean nothing, so the test stops here.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96);
    QWidget w;
    QtScreen real(&w);
    EXPECT_EQ(real.twipsPerPixelX(), 15);
    EXPECT_EQ(real.twipsPerPixelY(), 15);
    EXPECT_EQ(real.widthTwips(), 1280 * 15);
    EXPECT_EQ(real.heightTwips(), 1024 * 15);
    // The given size replaces the screen's own, while the density stays: 800 pixels become 12000
    // twips.
    QtScreen forced(&w, QSize(800, 600));
    EXPECT_EQ(forced.widthTwips(), 800 * 15);
    EXPECT_EQ(forced.heightTwips(), 600 * 15);
}

}  // namespace
}  // namespace ver2::test
