// SPDX-License-Identifier: Apache-2.0
// The comparison behind picgen_reproduces_the_committed_pictures, tried on every committed
// picture: what another CPU's antialiasing does to a drawing passes, a real drawing change
// (the drawing moved by one pixel, one of its colours changed) does not.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "tools/picgen/PictureCompare.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> committedPictures() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(VER2_SOURCE_DIR) / "assets/Kastrel"))
        if (e.path().extension() == ".gif" || e.path().extension() == ".bmp")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

QImage load(const fs::path& p) {
    return QImage(QString::fromStdString(p.string())).convertToFormat(QImage::Format_ARGB32);
}

// A pixel on a drawn edge: one of its four neighbours differs from it.
bool onEdge(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k], ny = y + dy[k];
        if (nx >= 0 && ny >= 0 && nx < img.width() && ny < img.height() && img.pixel(nx, ny) != c)
            return true;
    }
    return false;
}

// What another SIMD path makes of the same drawing: every edge pixel a few levels off, and
// now and then an edge pixel on the other side of the GIF's transparency threshold (a faint
// pixel blended onto the light grey field, or none).
QImage antialiasedElsewhere(const QImage& src) {
    QImage out = src;
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> level(-4, 4);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            if (!onEdge(src, x, y)) continue;
            const QRgb c = src.pixel(x, y);
            auto nudge = [&](int v) { return std::clamp(v + level(gen), 0, 255); };
            if (qAlpha(c) == 0) {
                if (gen() % 8 == 0) out.setPixel(x, y, qRgba(186, 186, 186, 255));
            } else if (src.hasAlphaChannel() && gen() % 16 == 0) {
                const int g = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
                if (std::abs(g - 192) < 12) out.setPixel(x, y, qRgba(0, 0, 0, 0));
            } else {
                out.setPixel(x, y, qRgba(nudge(qRed(c)), nudge(qGreen(c)), nudge(qBlue(c)), 255));
            }
        }
    return out;
}

// The whole drawing one pixel to the right or down (the picture size kept).
QImage movedByOnePixel(const QImage& src, int dx, int dy) {
    QImage out = src;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixel(x, y, src.pixel(std::max(0, x - dx), std::max(0, y - dy)));
    return out;
}

// The drawing's most used visible colour other than the field's light grey, replaced by a
// clearly different one.
QImage oneColourChanged(const QImage& src) {
    std::map<QRgb, long> uses;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = src.pixel(x, y);
            if (qAlpha(c) == 255 && qRgb(qRed(c), qGreen(c), qBlue(c)) != qRgb(192, 192, 192))
                ++uses[c];
        }
    const QRgb from = std::max_element(uses.begin(), uses.end(), [](auto& a, auto& b) {
                          return a.second < b.second;
                      })->first;
    const QRgb to = qRgb((qRed(from) + 128) % 256, (qGreen(from) + 96) % 256, qBlue(from) / 2);
    QImage out = src;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (src.pixel(x, y) == from) out.setPixel(x, y, to);
    return out;
}

TEST(PictureTolerance, AntialiasingNoisePassesAndEveryRealDrawingChangeFails) {
    const std::vector<fs::path> pictures = committedPictures();
    ASSERT_GE(pictures.size(), 2u);
    for (const fs::path& p : pictures) {
        SCOPED_TRACE(p.filename().string());
        const QImage committed = load(p);
        ASSERT_FALSE(committed.isNull());
        using picgen::comparePictures;
        using picgen::describe;
        using picgen::withinTolerance;
        const auto same = comparePictures(committed, committed);
        EXPECT_TRUE(withinTolerance(same));
        EXPECT_EQ(same.outliers, 0);

        const auto noise = comparePictures(antialiasedElsewhere(committed), committed);
        EXPECT_TRUE(withinTolerance(noise)) << describe(noise).toStdString();

        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
            const auto moved = comparePictures(movedByOnePixel(committed, dx, dy), committed);
            EXPECT_FALSE(withinTolerance(moved))
                << "moved by " << dx << "," << dy << ": " << describe(moved).toStdString();
        }
        const auto recoloured = comparePictures(oneColourChanged(committed), committed);
        EXPECT_FALSE(withinTolerance(recoloured)) << describe(recoloured).toStdString();

        const QImage cropped = committed.copy(0, 0, committed.width() - 1, committed.height());
        EXPECT_FALSE(withinTolerance(comparePictures(cropped, committed)));
    }
}

}  // namespace
