// SPDX-License-Identifier: Apache-2.0
#include "app/ShowCommand.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "app/DataDir.h"
#include "app/Dump.h"
#include "composition/headless/HeadlessBackend.h"
#include "panel/Design.h"
#include "panel/Ver2.h"
#include "support/Layout.h"

namespace ver2 {

namespace {

// Runs a headless panel through one refresh and prints the result as text or JSON.
// addShowCommand() declares the options and returns the action that fills in the default base,
// checks the screen size and calls runShow(). That sets up the panel, collects its reports and
// hands over to printText() or dumpPanel(). Each of these takes the toolkit's draw log, so only
// one of them can see the boxes of a refresh. The exit status is 0 without reports, 1 with reports
// and 2 for a bad screen size.
constexpr const char* kItems[] = {"cabinet",   "fans",           "voltages",       "CMOS battery",
                                  "hard disk", "PC temperature", "UPS accumulator"};

// A colour other than the three named ones is shown in hex with at least six digits, so 4660
// becomes 0x001234. A negative value takes eight digits, which still fits the buffer.
std::string colourName(int32_t colour) {
    switch (colour) {
        case kLightGrey:
            return "light grey";
        case kYellow:
            return "yellow";
        case kRed:
            return "red";
        default: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%06X", static_cast<unsigned>(colour));
            return hex;
        }
    }
}

// The file name of a picture without its directories; "none" when none was ever set.
std::string pictureName(const Picture& p) {
    if (!p) return "none";
    if (p->isEmpty()) return "empty";
    // Either separator may come last, since a base with slashes can be joined to names with
    // backslashes: a/b\c.bmp gives c.bmp.
    const std::size_t cut = p->path.find_last_of("\\/");
    return cut == std::string::npos ? p->path : p->path.substr(cut + 1);
}

// The symbol number a row's image shows, by the picture it shares with SymbolBild.
std::string symbolName(const Ver2Fields& f, const Picture& p) {
    // The comparison is by shared object, not by path. Without this check an image with no picture
    // would match a SymbolBild entry that is also unset and be shown as that symbol.
    if (p)
        for (int k = 0; k <= 4; ++k)
            if (f.SymbolBild[k] == p) return std::to_string(k);
    return pictureName(p);
}

// Text longer than the width is kept whole, so a long value shifts its row instead of being cut.
std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The green box last drawn into the UPS picture, as a length in twips; 0 when only the white
// box was drawn, nothing when no bar was drawn.
std::optional<float> barLength(const std::vector<DrawnBox>& draws) {
    // Boxes are read in drawing order and the last one decides: white and then green from 0 to 450
    // gives 450, while a later white box sets the length back to 0.
    std::optional<float> length;
    for (const DrawnBox& d : draws) {
        if (d.pic != 7) continue;
        if (d.color == kWhite) length = 0.0f;
        if (d.color == kGreen) length = d.x2 - d.x1;
    }
    return length;
}

void printText(std::ostream& out, const Ver2& panel, HeadlessBackend& backend, const ShowOptions& o,
               const std::vector<std::string>& reports) {
    const Ver2Fields& f = panel.fields();
    HeadlessToolkit& kit = backend.toolkit;
    // Taking the log empties it, so it is read once here and kept for the bar further down.
    const std::vector<DrawnBox> draws = kit.takeDraws();

    out << "Ver2 panel, layout "
        << (layout().AufloesungText.empty() ? "?" : layout().AufloesungText.str()) << " (screen "
        << o.width << "x" << o.height << " at " << o.twipsPerPixel << " twips per pixel)\n";
    out << "values file: " << f.WerteDatei << "\n\nItems\n";
    for (int i = 1; i <= 7; ++i) {
        const HeadlessPictureBox& box = *kit.pictureBox(i);
        // The names count from 0 and the boxes from 1: box 7 takes kItems[6], the UPS accumulator.
        out << "  " << i << " " << pad(kItems[i - 1], 16) << "status "
            << pad(std::to_string(f.DiagStatus[i]), 7) << "field "
            << pad(colourName(box.backColor), 11) << "picture " << pictureName(box.picture);
        // A picture that could not be loaded leaves the box as it was; name what was asked for.
        const std::string& wanted = f.LetztesBild[i];
        if (!wanted.empty() && (!box.picture || box.picture->path != wanted))
            out << " (" << pictureName(std::make_shared<PictureData>(wanted)) << " not loaded)";
        out << "\n";
    }

    const HeadlessLabel& charge = *kit.label("BatterieProz", 0);
    out << "\nUPS charge: ";
    if (!charge.visible) {
        out << "not shown\n";
    } else {
        out << charge.caption;
        // The width check keeps the percentage below from dividing by zero. A length of 450 with a
        // BalkenBreite of 1800 prints as 25 %.
        if (const std::optional<float> length = barLength(draws); length && f.BalkenBreite > 0) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.0f", *length * 100.0f / f.BalkenBreite);
            out << ", bar " << percent << " % (" << *length << " of " << f.BalkenBreite
                << " twips)";
        }
        out << "\n";
    }

    const HeadlessScrollBar& bar = *kit.scrollBar;
    out << "\nMessages: " << f.MeldungAnzahl << ", scroll position " << bar.position << " of "
        << bar.maximum << (bar.visible ? ", scroll bar shown" : ", scroll bar hidden") << "\n";
    for (int r = 1; r <= 8; ++r) {
        const HeadlessLabel& text = *kit.label("InfoText", r);
        out << "  " << r << " ";
        // A hidden row prints only a dash, even if its label still holds a caption.
        if (text.visible)
            out << "[" << symbolName(f, kit.image("InfoSym", r)->picture) << "] " << text.caption;
        else
            out << "-";
        out << "\n";
    }

    out << "\nVersion\n";
    for (int k = 1; k <= 2; ++k) {
        const std::string& line = kit.label("VersionText", k)->caption;
        out << "  " << (line.empty() ? "-" : line) << "\n";
    }

    out << "\nReports: " << reports.size() << "\n";
    for (const std::string& r : reports) out << "  " << r << "\n";
}

}  // namespace

std::optional<std::string> parseScreen(const std::string& text, ShowOptions& o) {
    float w = 0, h = 0, tpp = 15;
    char x = 0, at = 0;
    int used = 0;
    // %n stores the characters read so far and does not count in n. 800x600 gives n = 3 and used =
    // 7; 800x600@12 gives n = 5 and used = 10. Comparing used with the length rejects trailing
    // text such as 800x600@12pt, and a lone @ at the end gives n = 4.
    const int n = std::sscanf(text.c_str(), "%f%c%f%n%c%f%n", &w, &x, &h, &used, &at, &tpp, &used);
    const bool shape = (n == 3 || (n == 5 && at == '@')) && x == 'x' &&
                       static_cast<std::size_t>(used) == text.size();
    // Written as a negated test so that NaN fails too; the sum is not finite when one of the
    // values is infinite.
    if (!shape || !(w > 0 && h > 0 && tpp > 0) || !std::isfinite(w + h + tpp))
        return "--screen takes WIDTHxHEIGHT or WIDTHxHEIGHT@TWIPSPERPIXEL, like 800x600 or "
               "1280x1024@15, not \"" +
               text + "\"";
    // The options are changed only after every check has passed, so a rejected text leaves them as
    // they were.
    o.width = w;
    o.height = h;
    o.twipsPerPixel = tpp;
    return std::nullopt;
}

Command addShowCommand(CLI::App& app) {
    struct Line {
        ShowOptions options;
        std::string screen;
    };
    // Parsing writes into these variables after this function has returned. The returned action
    // shares ownership and keeps them alive, so the caller must hold on to the Command until
    // parsing is done.
    auto line = std::make_shared<Line>();
    CLI::App* show = app.add_subcommand(
        "show", "Set up a headless panel as a host does, refresh once and print what it shows");
    CLI::Option* base = show->add_option(
        "--base", line->options.base,
        "Base directory of the installation, with its trailing separator (examples/install/); "
        "used as given (default: the pictures as ver2 gui finds them: the installed "
        "share/ver2, else the source tree's assets)");
    show->add_option("--cabinet", line->options.cabinet, "Cabinet status passed as Temp")
        ->capture_default_str();
    // The default given here is only text for the help. Without --screen the string stays empty
    // and the sizes in ShowOptions apply.
    show->add_option("--screen", line->screen, "Screen as WIDTHxHEIGHT[@TWIPSPERPIXEL]")
        ->default_str("1280x1024@15");
    show->add_flag("--json", line->options.json, "Print the panel dump as JSON instead");
    return {show, [line, base] {
                ShowOptions o = line->options;
                // Counting the option tells a missing --base from an empty one: an empty base
                // given on the line is passed on as it is.
                if (base->count() == 0) o.base = defaultPictureBase();
                if (!line->screen.empty()) {
                    if (auto problem = parseScreen(line->screen, o)) {
                        std::cerr << "ver2 show: " << *problem << "\n";
                        return 2;
                    }
                }
                return runShow(o, std::cout, std::cerr);
            }};
}

int runShow(const ShowOptions& o, std::ostream& out, std::ostream& err) {
    // Declared before the panel, so it is destroyed after the panel that works on it.
    HeadlessBackend backend;
    backend.screen.set(o.width, o.height, o.twipsPerPixel, o.twipsPerPixel);
    std::vector<std::string> reports;
    if (o.json)
        backend.messageBox.onReport = [&](const std::string& text) {
            out << jsonLine({{"report", text}}) << '\n';
        };
    Ver2 panel(backend.platform());

    // The same order as startPanel() of the window: the base and both picture switches come first,
    // and Temp is set before DatenLesen.
    panel.setVerzeichnis(o.base);
    panel.setBildInit(true);
    panel.setBildShow(true);
    panel.setTemp(o.cabinet);
    panel.setDatenLesen(true);
    reports = backend.messageBox.take();

    if (o.json)
        out << jsonLine({{"dump", dumpPanel(panel, backend)}}) << '\n';
    else
        printText(out, panel, backend, o, reports);
    out << std::flush;
    // A reported failure does not suppress the output: the panel has been printed by now, and only
    // the exit status and the line on err tell of it.
    if (reports.empty()) return 0;
    err << "ver2 show: the panel reported " << reports.size()
        << (reports.size() == 1 ? " failure" : " failures") << "\n";
    return 1;
}

}  // namespace ver2
