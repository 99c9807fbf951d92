// SPDX-License-Identifier: Apache-2.0
// ver2-picgen: draws the panel's own picture set (status pictures, message symbols and
// backgrounds for both layout widths) into BASE/Kastrel/.
//
//   ver2-picgen BASE                      write the pictures
//   ver2-picgen --same-picture A B        exit 0 when two pictures look the same
//   ver2-picgen --contrast                exit 0 when the backgrounds' text is legible
//   ver2-picgen --sheet OUT.png [--zoom N] [--width W] BASE
//       contact sheet of BASE/Kastrel on the field colours (magnified: grey field only), the
//       backgrounds as OUT-W.png and mock panels as OUT-W-panel.png

#include <CLI/CLI.hpp>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>
#include <vector>

#include "GifFile.h"
#include "PictureCompare.h"
#include "Pictures.h"

namespace {

using picgen::Item;

// Both generate and sheet walk this list, so its order is the order in which files are written and
// tiles are laid out. An item added here is also expected by sheet, which fails when either its
// plain or its grey picture cannot be read.
constexpr Item kItems[] = {Item::Cab, Item::Fan,  Item::Volt, Item::Batt,
                           Item::HD,  Item::Temp, Item::Accu};

// Returns 1 so that a caller can report and leave in one statement, `return fail(...)`. The value
// travels through main and becomes the exit code, distinct from the 2 that main uses for a bad
// command line.
int fail(const QString& line) {
    std::fprintf(stderr, "ver2-picgen: %s\n", line.toLocal8Bit().constData());
    return 1;
}

// Writes the complete set for both layouts and stops at the first failure, leaving the files
// written up to then in place. The picgen helpers report through a string: empty means success,
// anything else is the reason, which is handed to fail.
int generate(const QString& base) {
    const QString dir = QDir(base).filePath(QStringLiteral("Kastrel"));
    // mkpath creates missing parents too and also succeeds when the directory already exists, so a
    // repeated run writes into the same folder.
    if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot create the directory %1").arg(dir));
    // Must come before the first picture is drawn, since text is rendered with whatever fonts are
    // available at that moment.
    if (QString why = picgen::loadFonts(); !why.isEmpty()) return fail(why);
    for (const picgen::Layout& layout : {picgen::smallLayout(), picgen::largeLayout()}) {
        // The width is the only part of a file name that tells the two layouts apart, so it has to
        // differ between them. sheet and mock look the files up again with the literal widths 800
        // and 1280.
        const QString w = QString::number(layout.width);
        auto gif = [&](const QImage& img, const QString& name) {
            const QString path = QDir(dir).filePath(name);
            QString why = picgen::writeGif(img, path);
            // The two-argument form of arg fills both places in one pass, so a percent sign inside
            // the path is not mistaken for a place marker.
            if (!why.isEmpty()) why = QStringLiteral("cannot write %1: %2").arg(path, why);
            return why;
        };
        for (Item item : kItems) {
            const QString stem = QStringLiteral("KastrelVer2_") + picgen::itemStem(item);
            for (bool grey : {false, true}) {
                // The grey variant puts "Gr_" where the plain one has "_", so a stem X at width
                // 800 gives KastrelVer2_X_800.gif and KastrelVer2_XGr_800.gif. sheet and mock
                // build the same names by hand and must change along with this.
                const QString name = stem + (grey ? QStringLiteral("Gr_") : QStringLiteral("_")) +
                                     w + QStringLiteral(".gif");
                if (QString why = gif(picgen::statusPicture(item, layout, grey), name);
                    !why.isEmpty())
                    return fail(why);
            }
        }
        for (int n = 1; n <= 4; ++n) {
            const QString name = QStringLiteral("KastrelVer2_Mess%1_%2.gif").arg(n).arg(w);
            if (QString why = gif(picgen::messageSymbol(n, layout), name); !why.isEmpty())
                return fail(why);
        }
        const QString bmp = QDir(dir).filePath(QStringLiteral("KastrelVer2_%1.bmp").arg(w));
        // Written from a 32-bit image, Qt stores a 24-bit uncompressed BMP.
        if (!picgen::background(layout).save(bmp, "BMP"))
            return fail(QStringLiteral("cannot write %1").arg(bmp));
    }
    return 0;
}

// Two drawings are the same picture when no pixel stands out and the mean difference is small:
// antialiasing on another CPU moves edge pixels by a few levels, a drawing change moves more.
int samePicture(const QString& a, const QString& b) {
    // QImage reports a file it cannot load by being null, hence the checks before any pixel is
    // looked at. The sizes are compared next, so comparePictures is only given two images of equal
    // dimensions.
    const QImage ia(a), ib(b);
    if (ia.isNull()) return fail(QStringLiteral("cannot read the picture %1").arg(a));
    if (ib.isNull()) return fail(QStringLiteral("cannot read the picture %1").arg(b));
    if (ia.size() != ib.size())
        return fail(QStringLiteral("%1 is %2x%3 but %4 is %5x%6")
                        .arg(a)
                        .arg(ia.width())
                        .arg(ia.height())
                        .arg(b)
                        .arg(ib.width())
                        .arg(ib.height()));
    const picgen::PictureDifference d = picgen::comparePictures(ia, ib);
    if (!picgen::withinTolerance(d))
        return fail(QStringLiteral("%1 and %2: %3").arg(a, b, picgen::describe(d)));
    return 0;
}

// The background with pictures, fields and labels roughly where the panel puts them.
QImage mock(const QImage& bg, const QDir& dir, const QString& ws) {
    const bool small = ws == QLatin1String("800");
    const picgen::Layout l = small ? picgen::smallLayout() : picgen::largeLayout();
    // Painting goes to a converted image, so the caller's background stays unchanged.
    QImage img = bg.convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    const QColor grey(192, 192, 192), yellow(255, 255, 0), red(255, 0, 0);
    auto pic = [&](const QString& stem, const QRect& box, const QColor& field) {
        // The field colour goes down first, so that it shows through wherever the picture is
        // transparent.
        p.fillRect(box, field);
        p.drawImage(box.topLeft(), QImage(dir.filePath(QStringLiteral("KastrelVer2_") + stem + ws +
                                                       QStringLiteral(".gif"))));
    };
    pic(QStringLiteral("Cab_"), l.cabinet, grey);
    // stems, fields and l.status are matched by index: entry 2, for instance, puts the grey
    // battery picture on a grey field in l.status[2]. The three must keep the same order and
    // length.
    const char* stems[] = {"Fan_", "Volt_", "BattGr_", "HD_", "Temp_"};
    const QColor fields[] = {grey, yellow, grey, red, grey};
    for (int k = 0; k < 5; ++k) pic(QString::fromLatin1(stems[k]), l.status[k], fields[k]);
    pic(QStringLiteral("Accu_"), l.ups, grey);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(small ? 11 : 19);
    p.setFont(f);
    p.setPen(Qt::black);
    // chargeText and chargeBar are relative to the top left corner of the UPS picture, so they are
    // moved by l.ups to get panel coordinates.
    p.fillRect(l.chargeText.translated(l.ups.topLeft()), grey);
    p.drawText(l.chargeText.translated(l.ups.topLeft()), Qt::AlignCenter, QStringLiteral("80 %"));
    const QRect bar = l.chargeBar.translated(l.ups.topLeft());
    p.fillRect(bar, Qt::white);
    // Multiplying before dividing matters in integer arithmetic: a bar 101 pixels wide gives 404 /
    // 5 = 80, whereas 4 / 5 on its own would be 0.
    p.fillRect(QRect(bar.topLeft(), QSize(bar.width() * 4 / 5, bar.height())), QColor(0, 128, 0));
    f.setPixelSize(small ? 13 : 24);
    p.setFont(f);
    const char* texts[] = {"Last entry is older then 20 minutes", "Hard disk: SMART error",
                           "Fan 2 speed low", "Service interval reached"};
    const int symbols[] = {1, 2, 3, 4};
    for (int k = 0; k < 8; ++k) {
        p.fillRect(l.messageText[k], grey);
        // All eight rows get their grey field, but texts and symbols have four entries each, so
        // rows 4 to 7 have to leave before the arrays are indexed.
        if (k >= 4) continue;
        p.drawText(l.messageText[k], Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(texts[k]));
        p.drawImage(l.messageSymbol[k].topLeft(),
                    QImage(dir.filePath(
                        QStringLiteral("KastrelVer2_Mess%1_%2.gif").arg(symbols[k]).arg(ws))));
    }
    for (int k = 0; k < 2; ++k) {
        p.fillRect(l.version[k], grey);
        p.drawText(l.version[k], Qt::AlignLeft | Qt::AlignVCenter,
                   k == 0 ? QStringLiteral("Version 2.0") : QStringLiteral("Service Pack 0.0"));
    }
    return img;
}

// All pictures of BASE/Kastrel on the three field colours, large layout above small.
int sheet(const QString& out, const QString& base, int scale, const QString& only) {
    const QDir dir(QDir(base).filePath(QStringLiteral("Kastrel")));
    if (QString why = picgen::loadFonts(); !why.isEmpty()) return fail(why);
    const QColor fields[] = {QColor(192, 192, 192), QColor(255, 255, 0), QColor(255, 0, 0)};
    // The canvas is made tall on purpose, 1800 rows per zoom step, and is cut to the height in use
    // before saving. Zoom 2 gives 2400 x 3600, zoom 4 gives 1400 x 7200.
    QImage img(scale <= 2 ? 2400 : 1400, 1800 * scale, QImage::Format_RGB32);
    img.fill(QColor(90, 90, 90));
    QPainter p(&img);
    int y = 10;
    for (const char* w : {"1280", "800"}) {
        const QString ws = QString::fromLatin1(w);
        if (!only.isEmpty() && ws != only) continue;
        for (const QColor& field : fields) {
            if (scale > 2 && field != fields[0]) break;  // magnified: grey field only
            int x = 10;
            int rowH = 0;
            // Places one picture and advances x, y and rowH, which it captures by reference. It
            // returns false, with nothing drawn or moved, when the file cannot be read.
            auto put = [&](const QString& name) {
                const QImage pic(dir.filePath(name));
                if (pic.isNull()) return false;
                const QSize s = pic.size() * scale;
                // A tile is the scaled picture plus a 4 pixel border on each side. At zoom 2 a
                // picture 100 pixels wide makes a tile of 208, and x then moves by 214, which
                // leaves a gap of 6. A tile that would enter the right margin of 10 starts a new
                // row.
                if (x + s.width() + 8 > img.width() - 10) {
                    y += rowH + 6;
                    x = 10;
                    rowH = 0;
                }
                p.fillRect(QRect(QPoint(x, y), s + QSize(8, 8)), field);
                p.drawImage(QRect(QPoint(x + 4, y + 4), s), pic);
                if (name.startsWith(QLatin1String("KastrelVer2_Accu_"))) {
                    // What the panel puts on top: the charge label and a 75 % bar.
                    const picgen::Layout l =
                        ws == QLatin1String("800") ? picgen::smallLayout() : picgen::largeLayout();
                    // Inside save and restore the painter works in the picture's own unscaled
                    // pixels, so the layout rectangles apply as they are and the zoom enlarges
                    // them with the picture. Without the restore, the following tiles would be
                    // shifted and scaled as well.
                    p.save();
                    p.translate(x + 4, y + 4);
                    p.scale(scale, scale);
                    p.fillRect(l.chargeText, QColor(192, 192, 192));
                    QFont f(QStringLiteral("DejaVu Sans"));
                    f.setBold(true);
                    f.setPixelSize(l.chargeText.height() * 3 / 4);
                    p.setFont(f);
                    p.setPen(Qt::black);
                    p.drawText(l.chargeText, Qt::AlignCenter, QStringLiteral("75 %"));
                    p.fillRect(l.chargeBar, Qt::white);
                    p.fillRect(QRect(l.chargeBar.topLeft(),
                                     QSize(l.chargeBar.width() * 3 / 4, l.chargeBar.height())),
                               QColor(0, 128, 0));
                    p.restore();
                }
                x += s.width() + 14;
                rowH = std::max(rowH, s.height() + 8);
                return true;
            };
            for (const char* suffix : {"_", "Gr_"}) {
                for (Item item : kItems) {
                    const QString name = QStringLiteral("KastrelVer2_") + picgen::itemStem(item) +
                                         QString::fromLatin1(suffix) + ws + QStringLiteral(".gif");
                    if (!put(name)) return fail(QStringLiteral("cannot read %1").arg(name));
                }
                // Message symbols exist in one variant only, so they follow the plain items and
                // are left out of the grey pass.
                if (suffix[0] == '_') {
                    for (int n = 1; n <= 4; ++n)
                        put(QStringLiteral("KastrelVer2_Mess%1_%2.gif").arg(n).arg(ws));
                }
                y += rowH + 6;
                x = 10;
                rowH = 0;
            }
            // rowH is already 0 here, as the suffix loop closes its last row, so this only widens
            // the gap before the next field colour to 16 pixels.
            y += rowH + 10;
        }
    }
    p.end();
    // y now lies just below the last row, so the copy drops the unused part of the canvas.
    if (!img.copy(0, 0, img.width(), y).save(out))
        return fail(QStringLiteral("cannot write %1").arg(out));
    // The backgrounds beside it, as OUT-1280.png and OUT-800.png.
    for (const char* w : {"1280", "800"}) {
        const QString ws = QString::fromLatin1(w);
        const QImage bg(dir.filePath(QStringLiteral("KastrelVer2_%1.bmp").arg(ws)));
        QString path = out;
        // The suffix goes in before the last dot: out.png becomes out-1280.png, and below that
        // out-1280-panel.png.
        path.insert(path.lastIndexOf(QLatin1Char('.')), QLatin1Char('-') + ws);
        if (bg.isNull() || !bg.save(path)) return fail(QStringLiteral("cannot write %1").arg(path));
        QString mockPath = path;
        mockPath.insert(mockPath.lastIndexOf(QLatin1Char('.')), QStringLiteral("-panel"));
        if (!mock(bg, dir, ws).save(mockPath))
            return fail(QStringLiteral("cannot write %1").arg(mockPath));
    }
    return 0;
}

// The text colours against their grounds (at least 4.5:1, as small text needs) and the
// smallest text size; exit 1 when one falls short.
int checkContrast() {
    int status = 0;
    for (const picgen::TextColour& c : picgen::textColours()) {
        const double ratio = picgen::contrastRatio(c.text, c.ground);
        // The unrounded ratio is compared while two decimals are printed, so 4.498 appears as
        // 4.50:1 and is still reported as below the limit.
        const bool ok = ratio >= 4.5;
        std::printf("%-32s %5.2f:1 %s\n", c.what, ratio, ok ? "ok" : "below 4.5:1");
        if (!ok) status = 1;
    }
    const int smallest = picgen::smallestTextPixels();
    std::printf("%-32s %5d px %s\n", "smallest text", smallest,
                smallest >= 10 ? "ok" : "too small");
    if (smallest < 10) status = 1;
    return status;
}

}  // namespace

// Parses the command line, then runs exactly one mode. When several are given, --contrast wins
// over --same-picture, that over --sheet, and generating is what remains. Exit codes are 0 for
// success, 1 for a failed run or check and 2 for wrong usage.
int main(int argc, char** argv) {
    // No display is needed: draw offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    CLI::App cli{"Draws the Ver2 panel's own pictures into BASE/Kastrel/."};
    std::string base;
    std::vector<std::string> compare;
    std::string sheetOut;
    int zoom = 2;
    std::string only;
    cli.add_option("base", base, "base directory; the pictures go to its Kastrel/ folder");
    // Exactly two values are required, which is why compare[0] and compare[1] can be used below
    // once compare is not empty.
    cli.add_option("--same-picture", compare, "compare two picture files (A B)")->expected(2);
    cli.add_option("--sheet", sheetOut, "write a contact sheet PNG of the pictures in BASE");
    cli.add_option("--zoom", zoom, "contact sheet magnification")->check(CLI::Range(1, 8));
    bool contrast = false;
    cli.add_flag("--contrast", contrast,
                 "check that the backgrounds' text reaches 4.5:1 against its ground and the "
                 "smallest text 10 pixels");
    cli.add_option("--width", only, "contact sheet of one layout width only")
        ->check(CLI::IsMember({"800", "1280"}));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", cli.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ver2-picgen: %s (try --help)\n", e.what());
        return 2;
    }
    // Runs before the QGuiApplication exists, so checkContrast and the functions it calls have to
    // do without one.
    if (contrast) return checkContrast();
    // Only the comparison and the contrast check work without a base directory; --sheet needs one
    // to read from.
    if (compare.empty() && base.empty()) {
        std::fprintf(stderr, "ver2-picgen: give a base directory (try --help)\n");
        return 2;
    }

    // Has to exist before fonts are loaded or text is painted, which both sheet and generate do.
    QGuiApplication app(argc, argv);
    if (!compare.empty())
        return samePicture(QString::fromStdString(compare[0]), QString::fromStdString(compare[1]));
    if (!sheetOut.empty())
        return sheet(QString::fromStdString(sheetOut), QString::fromStdString(base), zoom,
                     QString::fromStdString(only));
    return generate(QString::fromStdString(base));
}
