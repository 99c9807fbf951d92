// SPDX-License-Identifier: Apache-2.0
// The picture decoder every backend shares: GIF and BMP by content, decoded in full, and the
// headless loader on top of it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/Failure.h"
#include "platform/common/PictureDecoder.h"
#include "platform/linux/LinuxServices.h"
#include "tests/Hostile.h"
#include "tests/Pictures.h"
#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

// The low byte goes first, as GIF and BMP store their numbers: 0x1234 becomes 34 12. The braces
// build a string of exactly two characters, so a zero byte is kept and does not end it.
std::string le16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The low half goes first, so 54 becomes 36 00 00 00.
std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A complete 1-colour GIF of the given logical screen size.
std::string gif(const char* version, uint16_t w, uint16_t h) {
    // The fixed layout matters, because tests below cut and patch it by offset: signature at 0,
    // screen size at 6, two-colour table at 13, image block at 19 with its width and height at 24
    // and 26; 35 bytes in all. The pixel data 44 01 holds three 3-bit codes, read from the low bit
    // up: 4 (clear), 0 (the black pixel) and 5 (end). Literals with zero bytes need their explicit
    // length, or they would stop at the first zero.
    return std::string(version) + le16(w) + le16(h) + std::string("\x80\x00\x00", 3) +
           std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + "," + le16(0) + le16(0) + le16(1) +
           le16(1) + std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

// A 24-bit BMP with an info header of 40 bytes and one pixel row of the given width.
std::string bmp(int32_t w, int32_t h) {
    // Always 4 bytes: one pixel of 3 bytes and a byte of padding. A larger w or h therefore
    // declares more than the file holds, which the refusal cases build on.
    const std::string pixels(4, '\0');
    // Offsets that the tests patch: pixel start at 10, header size at 14, width at 18, height at
    // 22, planes at 26, bits at 28, compression at 30, pixels from 54. A negative height passes
    // through the cast as two's complement, so -1 is written as FF FF FF FF and means rows stored
    // top-down.
    return "BM" + le32(54 + 4) + le32(0) + le32(54) + le32(40) + le32(static_cast<uint32_t>(w)) +
           le32(static_cast<uint32_t>(h)) + le16(1) + le16(24) + le32(0) + le32(4) + le32(2835) +
           le32(2835) + le32(0) + le32(0) + pixels;
}

// The old 12-byte core header, 24 bits, with all its rows.
std::string coreBmp(uint16_t w, uint16_t h) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes of colour and a
    // stride of 12.
    const std::size_t stride = (w * 3u + 3) / 4 * 4;
    // The pixels start at 26, after 14 bytes of file header and 12 of core header. For 3 x 2 the
    // file has 26 + 24 = 50 bytes.
    return "BM" + le32(26 + static_cast<uint32_t>(stride * h)) + le32(0) + le32(26) + le32(12) +
           le16(w) + le16(h) + le16(1) + le16(24) + std::string(stride * h, '\0');
}

// A run-length BMP of 8 bits, one colour, whose codes end the picture at once: 60 bytes.
std::string rle8(int32_t w, int32_t h) {
    // The size is 14 + 40 bytes of headers, 4 for the one table entry and 2 for the codes,
    // whatever w and h claim. The codes start with a zero byte, so their length has to be given.
    return pictures::bmp({.width = w,
                          .height = h,
                          .bpp = 8,
                          .compression = 1,
                          .colours = 1,
                          .table = le32(0),
                          .rows = std::string("\0\1", 2)});
}

// One file content and the outcome expected of the loader; `what` labels it in failure output.
struct Case {
    const char* what;
    std::string bytes;
    int32_t error;  // 0: accepted
};

// Most bad files are a good one with one field replaced at its offset, so that a single thing is
// wrong with each. The limits are tested on both sides: 2048 x 2048 is 4194304 pixels, exactly
// 2^22, and loads, while one more row is refused. Width has a bound of its own: 16384 loads, but
// 20000 x 1 is refused although its area is small. A height of INT32_MIN has no positive
// counterpart in 32 bits, so a decoder cannot simply negate it.
const Case kCases[] = {
    {"GIF89a", gif("GIF89a", 1, 1), 0},
    {"GIF87a", gif("GIF87a", 16384, 2), 0},
    {"BMP", bmp(1, 1), 0},
    {"top-down BMP", bmp(1, -1), 0},
    {"core-header BMP", coreBmp(3, 2), 0},
    {"zero bytes", "", err::InvalidPicture},
    {"truncated GIF", "GIF89a\x01", err::InvalidPicture},
    {"truncated BMP", bmp(1, 1).substr(0, 30), err::InvalidPicture},
    {"GIF of width 0", gif("GIF89a", 0, 1), err::InvalidPicture},
    {"gigantic GIF", gif("GIF89a", 20000, 1), err::InvalidPicture},
    // the screen around an image costs no bytes: a well-formed picture of one pixel on a large
    // screen loads, up to 2^22 pixels of screen, which no panel exceeds
    {"GIF of one pixel on a screen of 512 x 512", gif("GIF89a", 512, 512), 0},
    {"GIF of one pixel on a screen of 2048 x 2048", gif("GIF89a", 2048, 2048), 0},
    {"GIF screen of 2048 x 2049", gif("GIF89a", 2048, 2049), err::InvalidPicture},
    {"GIF screen of 2741 x 11031", gif("GIF89a", 2741, 11031), err::InvalidPicture},
    {"gigantic BMP width", bmp(100000, 1), err::InvalidPicture},
    {"gigantic BMP height", bmp(1, INT32_MIN), err::InvalidPicture},
    {"BMP of height 0", bmp(1, 0), err::InvalidPicture},
    {"unknown BMP header size", "BM" + bmp(1, 1).substr(2, 12) + le32(33) + bmp(1, 1).substr(18),
     err::InvalidPicture},
    {"text file", "Service Pack 2 (Version: 2.1)\n", err::InvalidPicture},
    {"unknown GIF version", gif("GIF90a", 1, 1), err::InvalidPicture},
    {"header-only GIF", gif("GIF89a", 1, 1).substr(0, 13), err::InvalidPicture},
    // the first image is complete: what follows it is not read
    {"GIF without its trailer", gif("GIF89a", 1, 1).substr(0, gif("GIF89a", 1, 1).size() - 1), 0},
    {"BMP cut after its headers", bmp(1, 1).substr(0, 54), err::InvalidPicture},
    {"BMP of 2 planes", bmp(1, 1).substr(0, 26) + le16(2) + bmp(1, 1).substr(28),
     err::InvalidPicture},
    {"BMP of 7 bits", bmp(1, 1).substr(0, 28) + le16(7) + bmp(1, 1).substr(30),
     err::InvalidPicture},
    {"BMP with JPEG inside", bmp(1, 1).substr(0, 30) + le32(4) + bmp(1, 1).substr(34),
     err::InvalidPicture},
    {"BMP pixels before its header ends", bmp(1, 1).substr(0, 10) + le32(20) + bmp(1, 1).substr(14),
     err::InvalidPicture},
    // a run-length picture may skip its whole area with one code: its area is bounded as a GIF
    // screen is
    {"RLE8 BMP of 2048 x 2048, all skipped", rle8(2048, 2048), 0},
    {"RLE8 BMP of 2048 x 2049", rle8(2048, 2049), err::InvalidPicture},
    {"top-down RLE8 BMP", rle8(4, -4), err::InvalidPicture},
};

// Names the case by what it shows, in test names and failure output.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// Needs no set-up of its own; it exists to hand each test its Case through GetParam.
class PictureCheck : public ::testing::TestWithParam<Case> {};

// Goes through a real file and the loader, so reading and decoding are tested together. Every
// refusal, whatever its cause, must carry the same description and source.
TEST_P(PictureCheck, AcceptsOnlyCompleteGifAndBmpPicturesOfSaneSize) {
    const Case& c = GetParam();
    TempDir dir;
    // the name says nothing: the content decides
    const std::string file = dir.write("picture.gif", c.bytes).string();
    FilePictureLoader loader;
    // Stays 0 when load returns, which is also how the table marks an accepted file.
    int32_t error = 0;
    try {
        const Picture picture = loader.load(file);
        EXPECT_EQ(picture->path, file);
    } catch (const Failure& f) {
        error = f.record().Number;
        EXPECT_EQ(f.record().Description, "Invalid picture");
        EXPECT_EQ(f.record().Source, "Ver2");
    }
    // One comparison covers both directions: a bad file that loads gives 0 against InvalidPicture,
    // and a good file that is refused gives its error number against 0.
    EXPECT_EQ(error, c.error) << c.what;
}

// gtest numbers these tests by position in the table, so a row inserted in the middle shifts the
// numbers of the rows after it.
INSTANTIATE_TEST_SUITE_P(Table, PictureCheck, ::testing::ValuesIn(kCases));

// Turns the outcome of a load into a number: 0 if it returns, else the number in the Failure. The
// picture itself is dropped, and an exception of another type passes through and fails the calling
// test.
int32_t loadError(FilePictureLoader& loader, const std::string& path) {
    try {
        loader.load(path);
    } catch (const Failure& f) {
        return f.record().Number;
    }
    return 0;
}

// The file is stored as Bilder/Diag.GIF but requested in lower case with a drive and backslashes.
// It must be found all the same, and the picture must report the requested spelling, not the path
// on disk.
TEST(PictureLoader, KeepsThePathAsGivenAndGivesTheEmptyPictureForNoPath) {
    TempDir dir;
    dir.write("Bilder/Diag.GIF", gif("GIF89a", 4, 4));
    // Makes the temporary directory stand for drive C, so c:\bilder is looked up inside it.
    ScopedEnv drive("VER2_DRIVE_C", dir.str().c_str());
    FilePictureLoader loader;
    const Picture picture = loader.load("c:\\bilder\\diag.gif");
    EXPECT_EQ(picture->path, "c:\\bilder\\diag.gif");
    const Picture empty = loader.load("");
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());
}

// The broken kinds the backends are compared on, through the loader as the panel calls it.
TEST(PictureLoader, RefusesEveryFileThatHoldsNoReadablePicture) {
    // The two good pictures come first, so a loader that refused everything could not pass.
    TempDir dir;
    FilePictureLoader loader;
    EXPECT_EQ(loadError(loader, dir.write("good.gif", pictures::goodGif()).string()), 0);
    EXPECT_EQ(loadError(loader, dir.write("good.bmp", pictures::goodBmp()).string()), 0);
    // Each broken content is written under the one name p.gif and read by the same loader, so a
    // result remembered by path alone could not stand in for reading the file.
    for (const auto& broken : pictures::brokenPictures())
        EXPECT_EQ(loadError(loader, dir.write("p.gif", broken.bytes).string()), err::InvalidPicture)
            << broken.what;
}

TEST(PictureLoader, FailsForMissingFileDirectoryAndFifoWithoutBlocking) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "d.gif");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A loader
    // that did so would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir.path() / "f.gif").c_str(), 0600), 0);
    FilePictureLoader loader;
    // Three ways of having no regular file, with two errors: a missing name is FileNotFound, while
    // a name that exists but is a directory or a FIFO is PathFileAccess. None of them is reported
    // as InvalidPicture, which is kept for content.
    EXPECT_EQ(loadError(loader, dir.str() + "/none.gif"), err::FileNotFound);
    EXPECT_EQ(loadError(loader, dir.str() + "/d.gif"), err::PathFileAccess);
    EXPECT_EQ(loadError(loader, dir.str() + "/f.gif"), err::PathFileAccess);
}

// Decoded pixels, 0xAARRGGBB, rows top-down.
using Pixels = std::vector<uint32_t>;
// Opaque colours, with FF in the alpha byte. Red, green and blue equal the three palette entries
// in decodedCases: 200, 30, 30 is C8 1E 1E. A transparent or uncovered GIF pixel is plain 0.
constexpr uint32_t kRed = 0xFFC81E1E, kGreen = 0xFF00B400, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// An encoded picture and what decoding must give; `pixels` needs width times height entries.
struct Decoded {
    const char* what;
    std::string bytes;
    int width, height;
    Pixels pixels;
};

// The expected pixels are written by hand, so they do not depend on the decoder. In the 1-bit
// case, for example, A0 80 is 1010 0000 1 read from the high bit, which gives green, red, green,
// five reds and green. In the case with bit masks the red mask is the lowest byte, so 11 22 33 80
// becomes 0x80112233.
std::vector<Decoded> decodedCases() {
    using pictures::le16, pictures::le32, pictures::Rgb;
    const std::vector<Rgb> rgb = {{200, 30, 30}, {0, 180, 0}, {0, 0, 255}};
    // The same three colours as `rgb`, in the BMP order of blue, green, red and an unused byte.
    // Index 0 is therefore red, which is also what pixels skipped by run-length codes show.
    const std::string table = std::string("\x1E\x1E\xC8\0\0\xB4\0\0\xFF\0\0\0", 12);
    // The RLE8 case runs from the bottom row up. 03 01 paints three greens and 00 00 moves to the
    // start of the middle row. The delta 1, 1 goes to column 1 of the top row, where the absolute
    // run writes blue, blue, green and a padding byte keeps the codes on an even count. The
    // untouched pixels, including the whole middle row, stay at index 0.
    std::vector<Decoded> cases = {
        {"GIF with a transparent colour",
         pictures::gif({.width = 3,
                        .height = 2,
                        .palette = rgb,
                        .indexes = {0, 1, 2, 2, 1, 0},
                        .transparent = 2}),
         3,
         2,
         {kRed, kGreen, 0, 0, kGreen, kRed}},
        {"interlaced GIF, rows back in order",
         pictures::gif({.width = 1,
                        .height = 9,
                        .palette = rgb,
                        .indexes = {0, 1, 2, 0, 1, 2, 0, 1, 2},
                        .interlace = true}),
         1,
         9,
         {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue}},
        {"GIF image smaller than its screen",
         pictures::gif({.width = 2,
                        .height = 2,
                        .left = 1,
                        .top = 1,
                        .w = 1,
                        .h = 1,
                        .palette = rgb,
                        .indexes = {1}}),
         2,
         2,
         {0, 0, 0, kGreen}},
        {"24-bit BMP, rows bottom-up",
         pictures::bmp({.width = 1, .height = 2, .rows = std::string("\0\0\xFF\0\0\xB4\0\0", 8)}),
         1,
         2,
         {kGreen, 0xFFFF0000}},
        {"24-bit BMP, rows top-down",
         pictures::bmp({.width = 1, .height = -2, .rows = std::string("\0\0\xFF\0\0\xB4\0\0", 8)}),
         1,
         2,
         {0xFFFF0000, kGreen}},
        {"8-bit BMP with a short colour table",
         pictures::bmp({.width = 3,
                        .height = 1,
                        .bpp = 8,
                        .colours = 3,
                        .table = table,
                        .rows = std::string("\x02\x00\x07\0", 4)}),
         3,
         1,
         {kBlue, kRed, kBlack}},  // an index beyond the table is black
        {"4-bit BMP",
         pictures::bmp({.width = 3,
                        .height = 1,
                        .bpp = 4,
                        .colours = 3,
                        .table = table,
                        .rows = std::string("\x12\x00\0\0", 4)}),
         3,
         1,
         {kGreen, kBlue, kRed}},
        {"1-bit BMP",
         pictures::bmp({.width = 9,
                        .height = 1,
                        .bpp = 1,
                        .colours = 2,
                        .table = table.substr(0, 8),
                        .rows = std::string("\xA0\x80\0\0", 4)}),
         9,
         1,
         {kGreen, kRed, kGreen, kRed, kRed, kRed, kRed, kRed, kGreen}},
        {"16-bit BMP, 5-5-5",
         pictures::bmp({.width = 2, .height = 1, .bpp = 16, .rows = le16(0x7C00) + le16(0x001F)}),
         2,
         1,
         {0xFFFF0000, kBlue}},
        {"32-bit BMP ignores the fourth byte",
         pictures::bmp(
             {.width = 1, .height = 1, .bpp = 32, .rows = std::string("\xFF\0\0\x00", 4)}),
         1,
         1,
         {kBlue}},
        {"32-bit BMP with bit masks and alpha",
         pictures::bmp(
             {.width = 1,
              .height = 1,
              .bpp = 32,
              .compression = 3,
              .header = 124,
              .headerMasks = le32(0xFF) + le32(0xFF00) + le32(0xFF0000) + le32(0xFF000000),
              .rows = std::string("\x11\x22\x33\x80", 4)}),
         1,
         1,
         {0x80112233}},
        {"16-bit BMP with masks after a 40-byte header, 5-6-5",
         pictures::bmp({.width = 1,
                        .height = 1,
                        .bpp = 16,
                        .compression = 3,
                        .table = le32(0xF800) + le32(0x07E0) + le32(0x001F),
                        .rows = le16(0x07E0) + le16(0)}),
         1,
         1,
         {0xFF00FF00}},
        {"core-header BMP with its 3-byte colour table",
         pictures::bmp({.width = 2,
                        .height = 1,
                        .bpp = 8,
                        .header = 12,
                        .table = std::string("\0\0\xFF\0\xB4\0", 6),
                        .rows = std::string("\1\0\0\0", 4)}),
         2,
         1,
         {0xFF00B400, 0xFFFF0000}},
        {"RLE8 BMP: run, end of line, delta, absolute run, end of picture",
         pictures::bmp(
             {.width = 4,
              .height = 3,
              .bpp = 8,
              .compression = 1,
              .colours = 3,
              .table = table,
              .rows = std::string("\x03\x01\x00\x00"  // row 0: three green, then the line ends
                                  "\x00\x02\x01\x01"  // delta: one right, one row up
                                  "\x00\x03\x02\x02\x01\x00"  // absolute: blue blue green
                                  "\x00\x01",
                                  16)}),
         4,
         3,
         {kRed, kBlue, kBlue, kGreen, kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kRed}},
        {"RLE4 BMP",
         pictures::bmp({.width = 4,
                        .height = 1,
                        .bpp = 4,
                        .compression = 2,
                        .colours = 3,
                        .table = table,
                        .rows = std::string("\x04\x12\x00\x01", 4)}),
         4,
         1,
         {kGreen, kBlue, kGreen, kBlue}},
    };
    return cases;
}

TEST(PictureDecoder, GivesThePixelsOfEveryFormItReads) {
    for (const Decoded& c : decodedCases()) {
        DecodedPicture d;
        try {
            d = decodePicture(c.bytes);
        } catch (const Failure& f) {
            // Reports the refusal and goes on with the next case; comparing an undecoded picture
            // would only add misleading failures.
            ADD_FAILURE() << c.what << ": " << f.record().Description;
            continue;
        }
        // Size is checked apart from the pixels, since the same pixel list would also fit a
        // picture with other sides.
        EXPECT_EQ(d.width, c.width) << c.what;
        EXPECT_EQ(d.height, c.height) << c.what;
        EXPECT_EQ(d.pixels, c.pixels) << c.what;
    }
}

// Each of these lacks part of its picture; decoding them must refuse, never read beyond them.
TEST(PictureDecoder, RefusesPicturesThatEndEarly) {
    using pictures::le16, pictures::le32, pictures::Rgb;
    // Three full entries of 4 bytes, matching the 3 colours declared, so the RLE8 cases cannot be
    // refused for a missing table.
    const std::string table = std::string(12, '\0');
    // The first RLE8 case fills its row of 4 pixels and still must be refused, because the end
    // code is required. The absolute run announces 4 indexes and has 1. The cut at byte 60 leaves
    // 6 bytes after the 54 of headers, where three masks take 12. The GIF has its screen size at
    // bytes 6 to 9 replaced by 16385 x 1, one past the greatest width that loads.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"RLE8 without its end code", pictures::bmp({.width = 4,
                                                     .height = 1,
                                                     .bpp = 8,
                                                     .compression = 1,
                                                     .colours = 3,
                                                     .table = table,
                                                     .rows = std::string("\x04\x01", 2)})},
        {"RLE8 absolute run beyond the file",
         pictures::bmp({.width = 4,
                        .height = 1,
                        .bpp = 8,
                        .compression = 1,
                        .colours = 3,
                        .table = table,
                        .rows = std::string("\x00\x04\x01", 3)})},
        {"paletted BMP without a colour table",
         pictures::bmp({.width = 1, .height = 1, .bpp = 8, .rows = std::string(4, '\0')})},
        {"bit masks cut off",
         pictures::bmp(
             {.width = 1, .height = 1, .bpp = 16, .compression = 3, .table = le32(0xF800)})
             .substr(0, 60)},
        {"GIF whose image is larger than the pictures we read",
         pictures::gif({.width = 1, .height = 1}).substr(0, 6) + le16(16385) + le16(1) +
             pictures::gif({.width = 1, .height = 1}).substr(10)},
    };
    for (const auto& c : cases) {
        // A decoder that accepts the file leaves 0 here, which the comparison below reports.
        int32_t error = 0;
        try {
            decodePicture(c.bytes);
        } catch (const Failure& f) {
            error = f.record().Number;
        }
        EXPECT_EQ(error, err::InvalidPicture) << c.what;
    }
}

#ifndef VER2_TEST_ASAN  // the address sanitizer reserves terabytes of address space
// Runs `decode` in a child process whose address space is limited to what it uses now and
// 16 MB more. Exit status: 0 refused as 481, 1 allocated beyond the limit, 2 accepted, 3 no
// limit set, 4 another failure.
int decodeInSmallAddressSpace(const std::function<void()>& decode) {
    // The limit is set in a child because it holds for a whole process and, once the hard limit is
    // lowered, an ordinary process cannot raise it again. The test process keeps its own memory.
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        long pages = 0;
        // The first number in statm is the total size of the process's address space, in pages. It
        // is read before the limit applies.
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // Still 0 if the file could not be opened or parsed. Going on would set a limit below what
        // the process already uses, and the result would mean nothing.
        if (pages == 0) std::_Exit(3);
        // With 5000 pages of 4096 bytes, for example, the limit is 20480000 + 16777216 = 37257216
        // bytes.
        const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (16 << 20);
        const rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(3);
        try {
            decode();
        } catch (const Failure& f) {
            // Leaves through _Exit, so the child runs no exit handlers or static destructors and
            // never returns into the test run it was copied from.
            std::_Exit(f.record().Number == err::InvalidPicture ? 0 : 4);
        } catch (const std::bad_alloc&) {
            // Past the limit the system refuses to map more memory, and operator new reports that
            // as bad_alloc.
            std::_Exit(1);
        }
        std::_Exit(2);
    }
    int status = 0;
    // A child killed by a signal has no exit status, so a crash gives -1, which no caller expects.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#endif

// Files of a few dozen bytes that declare tens of millions of pixels: each is refused before
// its pixels are allocated, so decoding it fits in a small address space (the smallest
// declared picture would need 25 MB).
TEST(PictureDecoder, RefusesFilesThatDeclareMorePixelsThanTheyHoldWithoutAllocatingThem) {
#ifdef VER2_TEST_ASAN
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#else
    using pictures::le16, pictures::le32;
    // Bytes 24 to 27 hold the image's width and height. Replacing them below gives a large image
    // on a screen that is still 1 x 1, so checking the screen alone would not catch it.
    const std::string oneBlackPixel = gif("GIF89a", 1, 1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"GIF screen of 2741 x 11031", gif("GIF89a", 2741, 11031)},
        {"GIF image of 5000 x 5000 on a screen of one pixel",
         oneBlackPixel.substr(0, 24) + le16(5000) + le16(5000) + oneBlackPixel.substr(28)},
        {"uncompressed BMP of 5000 x 5000 without its rows",
         pictures::bmp({.width = 5000, .height = 5000, .rows = std::string(4, '\0')})},
        {"RLE8 BMP of 8192 x 4096 in 60 bytes", rle8(8192, 4096)},
        {"top-down RLE8 BMP of 4096 x 4096", rle8(4096, -4096)},
    };
    // Demands exactly 0: 1 would mean the pixels were allocated before the check, 2 that the
    // picture was accepted. For scale, 4096 x 4096 pixels of 4 bytes take 64 MB, four times the
    // room left.
    for (const auto& c : cases)
        EXPECT_EQ(decodeInSmallAddressSpace([&] { decodePicture(c.bytes); }), 0) << c.what;
#endif
}

// A picture file up to the size cap is judged by its headers before the rest is read, and no
// more is read than its picture uses: a 100 MB file (sparse) never costs 100 MB of memory.
TEST(PictureLoader, ReadsNoMoreOfAFileThanItsHeadersLeaveToDecode) {
#ifdef VER2_TEST_ASAN
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#else
    TempDir dir;
    // The first four must be refused on what their start says. 100000 x 100000 is 10^10 pixels, a
    // product that does not fit in 32 bits. The last must load, status 2, because bytes after a
    // complete picture do not count against it.
    const struct {
        const char* what;
        std::string start;
        int status;  // of decodeInSmallAddressSpace
    } cases[] = {
        {"zeros", "", 0},
        {"BMP of 100000 x 100000", bmp(100000, 100000), 0},
        {"RLE8 BMP of 8192 x 4096", rle8(8192, 4096), 0},
        {"GIF screen of 2741 x 11031", gif("GIF89a", 2741, 11031), 0},
        {"good BMP, then zeros", pictures::goodBmp(), 2},
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = dir.write("big.bmp", c.start);
        // Extends the file to 104857600 bytes that read as zeros. Loading it whole would break the
        // 16 MB allowance and give status 1.
        std::filesystem::resize_file(file, 100 << 20);
        // Built before the fork, so its own memory is already part of the size the child measures,
        // and the allowance covers the load alone.
        FilePictureLoader loader;
        EXPECT_EQ(decodeInSmallAddressSpace([&] { loader.load(file.string()); }), c.status)
            << c.what;
    }
#endif
}

}  // namespace
}  // namespace ver2::test
