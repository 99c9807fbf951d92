// The picture loader checks GIF and BMP files by their content, without decoding them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "platform/Failure.h"
#include "platform/linux/LinuxServices.h"
#include "tests/TestFiles.h"

namespace ver2::test {
namespace {

// Builds small GIF and BMP files byte by byte and checks which of them FilePictureLoader accepts.
// The helpers put sizes into the headers in little-endian order, and the table pairs each byte
// string with the expected error number. The parameterised test writes one entry to a file, loads
// it and compares the outcome. The remaining tests cover the path a picture keeps and paths that
// lead to no regular file.
std::string le16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string le32(uint32_t v) {
    // The low half goes first: 58 becomes the bytes 3A 00 00 00.
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A complete 1-colour GIF of the given logical screen size.
std::string gif(const char* version, uint16_t w, uint16_t h) {
    // The explicit lengths are needed because these literals contain zero bytes, where a plain C
    // string would end. The image inside stays 1 by 1 whatever the screen size.
    return std::string(version) + le16(w) + le16(h) + std::string("\x80\x00\x00", 3) +
           std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + "," + le16(0) + le16(0) + le16(1) +
           le16(1) + std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

// A 24-bit BMP with an info header of 40 bytes and one pixel row of the given width.
std::string bmp(int32_t w, int32_t h) {
    // Enough for one pixel: three bytes padded to four. Other widths and heights change only the
    // header, so a gigantic size costs no memory.
    const std::string pixels(4, '\0');
    // The pixels start at 54, after 14 bytes of file header and 40 of info header. A height of -1
    // is stored as FFFFFFFF, which marks a top-down image.
    return "BM" + le32(54 + 4) + le32(0) + le32(54) + le32(40) + le32(static_cast<uint32_t>(w)) +
           le32(static_cast<uint32_t>(h)) + le16(1) + le16(24) + le32(0) + le32(4) + le32(2835) +
           le32(2835) + le32(0) + le32(0) + pixels;
}

// The old 12-byte core header, 24 bits, with all its rows.
std::string coreBmp(uint16_t w, uint16_t h) {
    // Rows are padded to a multiple of four bytes: width 3 gives (9 + 3) / 4 * 4 = 12, so a 3 by 2
    // image takes 26 + 24 = 50 bytes.
    const std::size_t stride = (w * 3u + 3) / 4 * 4;
    return "BM" + le32(26 + static_cast<uint32_t>(stride * h)) + le32(0) + le32(26) + le32(12) +
           le16(w) + le16(h) + le16(1) + le16(24) + std::string(stride * h, '\0');
}

struct Case {
    const char* what;
    std::string bytes;
    int32_t error;  // 0: accepted
};

// A GIF width of 16384 passes and 20000 fails, so the limit lies between them. INT32_MIN is the
// one height whose sign cannot be flipped within 32 bits. The entry with the unknown header size
// keeps the 14-byte file header and replaces only the four size bytes after it.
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
    {"gigantic BMP width", bmp(100000, 1), err::InvalidPicture},
    {"gigantic BMP height", bmp(1, INT32_MIN), err::InvalidPicture},
    {"BMP of height 0", bmp(1, 0), err::InvalidPicture},
    {"unknown BMP header size", "BM" + bmp(1, 1).substr(2, 12) + le32(33) + bmp(1, 1).substr(18),
     err::InvalidPicture},
    {"text file", "Service Pack 2 (Version: 2.1)\n", err::InvalidPicture},
    {"unknown GIF version", gif("GIF90a", 1, 1), err::InvalidPicture},
};

// Names the case by what it shows, in test names and failure output.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class PictureCheck : public ::testing::TestWithParam<Case> {};

TEST_P(PictureCheck, AcceptsOnlySaneGifAndBmpHeaders) {
    const Case& c = GetParam();
    TempDir dir;
    // the name says nothing: the content decides
    const std::string file = dir.write("picture.gif", c.bytes).string();
    FilePictureLoader loader;
    // Stays 0 when load returns normally, which is what the table holds for accepted files.
    int32_t error = 0;
    try {
        const Picture picture = loader.load(file);
        EXPECT_EQ(picture->path, file);
    } catch (const Failure& f) {
        error = f.record().Number;
        EXPECT_EQ(f.record().Description, "Invalid picture");
        EXPECT_EQ(f.record().Source, "Ver2");
    }
    EXPECT_EQ(error, c.error) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, PictureCheck, ::testing::ValuesIn(kCases));

// Gives the number of the Failure that load raises, or 0 when it raises none.
int32_t loadError(FilePictureLoader& loader, const std::string& path) {
    try {
        loader.load(path);
    } catch (const Failure& f) {
        return f.record().Number;
    }
    return 0;
}

TEST(PictureLoader, KeepsThePathAsGivenAndGivesTheEmptyPictureForNoPath) {
    TempDir dir;
    dir.write("Bilder/Diag.GIF", gif("GIF89a", 4, 4));
    ScopedEnv drive("VER2_DRIVE_C", dir.str().c_str());
    FilePictureLoader loader;
    const Picture picture = loader.load("c:\\bilder\\diag.gif");
    // The file was found as Bilder/Diag.GIF under the drive's directory, yet the picture keeps the
    // caller's spelling.
    EXPECT_EQ(picture->path, "c:\\bilder\\diag.gif");
    const Picture empty = loader.load("");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(PictureLoader, FailsForMissingFileDirectoryAndFifoWithoutBlocking) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "d.gif");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // loader that simply opened it would hang the test.
    ASSERT_EQ(mkfifo((dir.path() / "f.gif").c_str(), 0600), 0);
    FilePictureLoader loader;
    EXPECT_EQ(loadError(loader, dir.str() + "/none.gif"), err::FileNotFound);
    EXPECT_EQ(loadError(loader, dir.str() + "/d.gif"), err::PathFileAccess);
    EXPECT_EQ(loadError(loader, dir.str() + "/f.gif"), err::PathFileAccess);
}

}  // namespace
}  // namespace ver2::test
