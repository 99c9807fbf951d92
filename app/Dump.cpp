// SPDX-License-Identifier: Apache-2.0
#include "app/Dump.h"

#include <algorithm>

#include "support/Layout.h"

namespace ver2 {

using nlohmann::json;

// Turns a headless panel into one JSON object. dumpPanel() starts from the control's fields and
// the layout variables, then merges in the elements the toolkit holds; the helpers between build
// one kind of element each. Reading the elements also empties the toolkit's draw log and write
// count, so a second dump right after the first has the same fields but no boxes from before.
// jsonLine() works apart from this and turns a JSON value into text.
json pictureJson(const Picture& picture) {
    if (!picture) return nullptr;
    return picture->path;
}

namespace {

// Both ends are included and are indexes of the array itself: range(a, 1, 10) gives ten values,
// with a[1] at position 0 of the JSON array.
template <class Array>
json range(const Array& a, int from, int to) {
    json out = json::array();
    for (int i = from; i <= to; ++i) out.push_back(a[i]);
    return out;
}

json geometry(const ElementState& e) {
    return {{"Left", e.left}, {"Top", e.top}, {"Width", e.width}, {"Height", e.height}};
}

json labelJson(const HeadlessLabel& l) {
    json j = geometry(l);
    j["FontSize"] = l.fontSize;
    j["Caption"] = l.caption;
    j["Visible"] = l.visible;
    return j;
}

// The labels count from 1, so the JSON array holds label i at position i - 1. The pointer is used
// unchecked: count must not exceed the labels that exist under this name.
json labels(const HeadlessToolkit& kit, const char* name, int count) {
    json out = json::array();
    for (int i = 1; i <= count; ++i) out.push_back(labelJson(*kit.label(name, i)));
    return out;
}

// The panel's fields and the layout variables, under their own names.
json fieldsJson(const Ver2Fields& f) {
    json messages = json::array();
    // The list stops at message 1000 even if the count is higher, while MeldungAnzahl in the dump
    // still shows the full count. A count of 0 gives an empty array.
    for (int n = 1; n <= std::min<int>(f.MeldungAnzahl, 1000); ++n)
        messages.push_back({{"Text", f.MeldungText[n]}, {"Symbol", f.MeldungSymbol[n]}});
    json symbols = json::array();
    // These count from 0, so the position in the JSON array is the symbol number; a picture never
    // set stays in place as null.
    for (int n = 0; n <= 4; ++n) symbols.push_back(pictureJson(f.SymbolBild[n]));
    const LayoutVariables& lv = layout();
    return {
        {"BildInit", f.BildInitWert},
        {"BildShow", f.BildShowWert},
        {"Verzeichnis", f.VerzeichnisWert},
        {"Temp", f.TempWert},
        {"DiagStatus", range(f.DiagStatus, 1, 10)},
        {"LetztesBild", range(f.LetztesBild, 1, 10)},
        {"BildFarbig", range(f.BildFarbig, 1, 10)},
        {"BildGrau", range(f.BildGrau, 1, 10)},
        {"ErstesLesen", f.ErstesLesen},
        {"WerteDatei", f.WerteDatei},
        {"Balken",
         {{"X", f.BalkenX},
          {"Y", f.BalkenY},
          {"Breite", f.BalkenBreite},
          {"Hoehe", f.BalkenHoehe}}},
        {"MeldungAnzahl", f.MeldungAnzahl},
        {"Meldungen", messages},
        {"SymbolBild", symbols},
        {"Layout",
         {{"Aufloesung", lv.Aufloesung},
          {"AufloesungText", lv.AufloesungText.str()},
          {"FaktorX", lv.FaktorX},
          {"FaktorY", lv.FaktorY},
          {"TwipsProPixelX", lv.TwipsProPixelX},
          {"TwipsProPixelY", lv.TwipsProPixelY}}},
    };
}

json scrollBarJson(const HeadlessScrollBar& sb) {
    json bar = geometry(sb);
    bar.update({{"Position", sb.position},
                {"Maximum", sb.maximum},
                {"FrameThickness", sb.frameThickness},
                {"Enabled", sb.enabled},
                {"Visible", sb.visible},
                {"Refreshes", sb.refreshes}});
    return bar;
}

// The elements as the toolkit holds them, with the boxes drawn and the writes made since the
// last dump (taken, so the next dump counts afresh).
json elementsJson(HeadlessToolkit& kit) {
    json pics = json::array();
    for (int i = 1; i <= 7; ++i) {
        const HeadlessPictureBox& p = *kit.pictureBox(i);
        json j = geometry(p);
        j["BackColor"] = p.backColor;
        j["Picture"] = pictureJson(p.picture);
        pics.push_back(j);
    }
    json syms = json::array();
    for (int i = 1; i <= 8; ++i) {
        const HeadlessImage& m = *kit.image("InfoSym", i);
        json j = geometry(m);
        j["Picture"] = pictureJson(m.picture);
        j["Visible"] = m.visible;
        syms.push_back(j);
    }
    json draws = json::array();
    for (const DrawnBox& d : kit.takeDraws())
        draws.push_back({{"Pic", d.pic},
                         {"X1", d.x1},
                         {"Y1", d.y1},
                         {"X2", d.x2},
                         {"Y2", d.y2},
                         {"Color", d.color}});
    return {
        {"Ver2",
         {{"Width", kit.surface->width},
          {"Height", kit.surface->height},
          {"Picture", pictureJson(kit.surface->picture)}}},
        {"DiagPic", pics},
        {"BatterieProz", labelJson(*kit.label("BatterieProz", 0))},
        {"InfoText", labels(kit, "InfoText", 8)},
        {"InfoSym", syms},
        {"VersionText", labels(kit, "VersionText", 2)},
        {"ScrollBar", scrollBarJson(*kit.scrollBar)},
        {"Draws", draws},
        {"Writes", kit.takeWrites()},
    };
}

}  // namespace

json dumpPanel(const Ver2& panel, HeadlessBackend& backend) {
    json dump = fieldsJson(panel.fields());
    // update() would overwrite a key that both halves use, so a new field and a new element must
    // not share a name.
    dump.update(elementsJson(backend.toolkit));
    return dump;
}

}  // namespace ver2

namespace ver2 {
std::string jsonLine(const nlohmann::json& j) {
    // Indent -1 keeps everything on one line, and a line break inside a string is escaped, so it
    // cannot split the line. With the strict error handler, dump() would throw on a byte that is
    // not UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace ver2
