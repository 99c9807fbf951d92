// SPDX-License-Identifier: Apache-2.0
// The headless and the Qt backend, driven by the same host calls, end in the same state.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "tests/qt/QtPanelFixture.h"

namespace ver2::test {
namespace {

// Every element's state as one line per element, from either backend.
using States = std::map<std::string, std::string>;

// Describes a picture by its path, because each backend holds picture objects of its own; an
// element without a picture reads null.
std::string pictureText(const Picture& p) {
    return p ? "\"" + p->path + "\"" : "null";
}
// Position and size in the element's own units, with the font size only where the element has a
// font.
template <class E>
std::string geometryText(const E& e) {
    std::ostringstream s;
    s << e.left << "," << e.top << "," << e.width << "," << e.height;
    if (e.hasFont) s << " font " << e.fontSize;
    return s.str();
}
// Works for either toolkit because both name their element lists alike. The map sorts by element,
// so the order of creation does not affect the comparison.
template <class Kit>
States statesOf(const Kit& kit) {
    States out;
    // The index keeps elements that share a name apart, as in InfoText(1) and InfoText(2).
    auto key = [](const auto* e) { return e->name + "(" + std::to_string(e->index) + ")"; };
    out["Ver2"] = geometryText(*kit.surface) + " " + pictureText(kit.surface->picture);
    for (const auto* p : kit.pictureBoxes)
        out[key(p)] = geometryText(*p) + " back " + std::to_string(p->backColor) + " " +
                      pictureText(p->picture);
    for (const auto* l : kit.labels)
        out[key(l)] =
            geometryText(*l) + " \"" + l->caption + "\" " + (l->visible ? "shown" : "hidden");
    for (const auto* m : kit.images)
        out[key(m)] = geometryText(*m) + " " + pictureText(m->picture) + " " +
                      (m->visible ? "shown" : "hidden");
    // The refresh count is part of the state, so the backends must also be refreshed equally
    // often.
    const auto& b = *kit.scrollBar;
    std::ostringstream s;
    s << geometryText(b) << " pos " << b.position << " max " << b.maximum << " frame "
      << b.frameThickness << " enabled " << b.enabled << " visible " << b.visible << " refreshes "
      << b.refreshes;
    out["ScrollBar"] = s.str();
    return out;
}

// The steps build on each other: both panels keep their state from one step to the next, so the
// order of the list is part of the test.
TEST_F(QtPanelTest, HeadlessAndQtBackendsAgreeOnEveryElementAfterTheSameHostCalls) {
    HeadlessBackend headless;
    Ver2 plain(headless.platform());
    RecordingMessageBox& plainReports = headless.messageBox;
    ProjectVer2Widget& w = makePanel();
    const std::string baseDir = base.str() + "/";

    std::vector<std::string> messages;
    // The leading digit runs 1, 2, 3, 4, 0 and round again: message 5 is "0Message 5", message 12
    // is "2Message 12".
    for (int n = 1; n <= 12; ++n)
        messages.push_back(std::to_string(n % 5) + "Message " + std::to_string(n));
    struct Step {
        const char* what;
        std::function<void()> both;
    };
    const Step steps[] = {
        {"created", [] {}},
        {"BildShow before BildInit",
         [&] {
             plain.setBildShow(true);
             w.setBildShow(true);
         }},
        {"initialised",
         [&] {
             plain.setVerzeichnis(baseDir), w.setVerzeichnis(QString::fromStdString(baseDir));
             plain.setBildInit(true), w.setBildInit(true);
             plain.setBildShow(true), w.setBildShow(true);
         }},
        {"first refresh",
         [&] {
             // One file serves both panels, so it is written once, before either is told to read.
             writeValues({.voltage = 2, .disk = 3, .ups = 1, .charge = 40, .messages = messages});
             plain.setTemp(3), w.setTemp(3);
             plain.setDatenLesen(true), w.setDatenLesen(true);
         }},
        {"operator scrolls",
         [&] {
             // Both calls stand for the operator's hand on the bar, unlike a Position set by the
             // panel, and both aim at position 3.
             headless.toolkit.scrollBar->operatorMove(3);
             w.toolkit().scrollBar->slider()->setValue(3);
         }},
        {"values change",
         [&] {
             // The list shrinks from twelve messages to one while the bar still stands where the
             // operator left it.
             writeValues({.fans = 0, .ups = 4, .charge = 75, .messages = {"1Only one"}});
             plain.setDatenLesen(true), w.setDatenLesen(true);
         }},
        {"missing picture, second BildInit",
         [&] {
             // The picture goes before the next BildInit call, so any load of it from here on
             // finds no file.
             std::filesystem::remove(base.path() / "Kastrel/KastrelVer2_Mess2_1280.gif");
             plain.setBildInit(false), w.setBildInit(false);
             plain.setDatenLesen(true), w.setDatenLesen(true);
         }},
    };
    for (const Step& step : steps) {
        step.both();
        // Compared after every step, so a difference is reported at the step that caused it, even
        // if a later one would hide it.
        EXPECT_EQ(statesOf(headless.toolkit), statesOf(w.toolkit())) << step.what;
        EXPECT_EQ(plainReports.take(), reports.take()) << step.what;
    }
}

}  // namespace
}  // namespace ver2::test
