// SPDX-License-Identifier: Apache-2.0
#include "panel/Ver2.h"

#include <stdexcept>

#include "panel/Design.h"
#include "support/Guard.h"
#include "support/Layout.h"

namespace ver2 {

namespace {

// Every element of the design, made by the toolkit; a toolkit that leaves one out cannot hold
// the panel.
Ver2Elements createElements(Toolkit& kit) {
    // The pointers start null and the arrays start with empty slots, so whatever the loop does not
    // fill can be told apart afterwards. The result holds references, which cannot be set later,
    // so everything is collected here first.
    Surface* surface = nullptr;
    Label* charge = nullptr;
    ScrollBarComponent* scrollBar = nullptr;
    ElementArray<PictureBox, 7> diagPic;
    ElementArray<Label, 8> infoText;
    ElementArray<Image, 8> infoSym;
    ElementArray<Label, 2> versionText;
    for (const ElementDesign& d : designTable()) {
        const std::string_view name = d.name;
        switch (d.kind) {
            case ElementKind::Surface:
                surface = &kit.createSurface(d);
                break;
            case ElementKind::PictureBox:
                diagPic.bind(d.index, kit.createPictureBox(d));
                break;
            case ElementKind::Image:
                infoSym.bind(d.index, kit.createImage(d));
                break;
            case ElementKind::ScrollBar:
                scrollBar = &kit.createScrollBar(d, scrollBarDesign());
                break;
            case ElementKind::Label: {
                Label& l = kit.createLabel(d);
                // Labels share one kind and are told apart by name; a label with any name other
                // than these two lands in versionText, so a new label in the design needs its own
                // branch here.
                if (name == "BatterieProz")
                    charge = &l;
                else if (name == "InfoText")
                    infoText.bind(d.index, l);
                else
                    versionText.bind(d.index, l);
                break;
            }
        }
    }
    // Throws rather than returns, so the dereferences in the return statement are reached only
    // with non-null pointers.
    const auto missing = [](const std::string& what) {
        throw std::logic_error("the toolkit made no " + what + " for the panel");
    };
    if (surface == nullptr) missing("surface");
    if (charge == nullptr) missing("BatterieProz");
    if (scrollBar == nullptr) missing("ScrollBar");
    // Takes the 1-based result of firstMissing, where 0 means complete: a third InfoText never
    // bound gives "InfoText(3)" in the message.
    const auto complete = [&](const char* name, int firstMissing) {
        if (firstMissing != 0)
            missing(std::string(name) + "(" + std::to_string(firstMissing) + ")");
    };
    complete("DiagPic", diagPic.firstMissing());
    complete("InfoText", infoText.firstMissing());
    complete("InfoSym", infoSym.firstMissing());
    complete("VersionText", versionText.firstMissing());
    return {*surface, diagPic, *charge, infoText, infoSym, versionText, *scrollBar};
}

}  // namespace

// platform_ is declared before elements_ and so is initialised first, which createElements relies
// on when it is handed the member's toolkit. The handler captures this, so the panel must stay at
// one address; the deleted copy operations keep it there.
Ver2::Ver2(const Platform& platform)
    : platform_(platform), elements_(createElements(platform_.toolkit)) {
    elements_.ScrollBar.setNotification([this](int event, const Variant&, const Variant&,
                                               const Variant&) { onScrollBarEvent(event); });
}

// The value is ignored: setting false refreshes just as setting true does.
void Ver2::setDatenLesen(bool) {
    Guard guard{platform_.messageBox, "V2 DatenLesen Let"};
    guard([&] { WerteLesen(); });
}

bool Ver2::BildShow() {
    Guard guard{platform_.messageBox, "V2 BildShow Get"};
    // The result if the guarded read fails; the other getters preset theirs in the same way.
    bool value = false;
    guard([&] { value = fields_.BildShowWert; });
    return value;
}

void Ver2::setBildShow(bool value) {
    Guard guard{platform_.messageBox, "V2 BildShow Let"};
    // Stored in a statement of its own, so the new value reads back even when the picture below
    // fails to load. The picture is loaded for false as well as for true.
    guard([&] { fields_.BildShowWert = value; });
    // Loading and assigning are one statement: a picture that cannot be loaded leaves the
    // surface as it was.
    guard([&] {
        // The directory is joined without a separator, so Verzeichnis has to be set beforehand and
        // end in a backslash: "D:\Panel\" leads to "D:\Panel\Kastrel\KastrelVer2_", then the
        // resolution text and ".bmp".
        elements_.surface.setPicture(
            platform_.pictures.load(fields_.VerzeichnisWert + "Kastrel\\KastrelVer2_" +
                                    layout().AufloesungText.str() + ".bmp"));
    });
}

bool Ver2::BildInit() {
    Guard guard{platform_.messageBox, "V2 BildInit Get"};
    bool value = false;
    guard([&] { value = fields_.BildInitWert; });
    return value;
}

void Ver2::setBildInit(bool value) {
    initialise(value);
}

std::string Ver2::Verzeichnis() {
    Guard guard{platform_.messageBox, "V2 Verzeichnis Get"};
    std::string value;
    guard([&] { value = fields_.VerzeichnisWert; });
    return value;
}

void Ver2::setVerzeichnis(const std::string& value) {
    Guard guard{platform_.messageBox, "V2 Verzeichnis Let"};
    // Kept exactly as given, and nothing is reloaded; later steps that build a path from it pick
    // up the change.
    guard([&] { fields_.VerzeichnisWert = value; });
}

int16_t Ver2::Temp() {
    Guard guard{platform_.messageBox, "V2 Temp Get"};
    int16_t value = 0;
    guard([&] { value = fields_.TempWert; });
    return value;
}

void Ver2::setTemp(int16_t value) {
    Guard guard{platform_.messageBox, "V2 Temp Let"};
    // Only stored here. The next refresh copies it into DiagStatus[1], so a 3 turns the first item
    // red only after DatenLesen is set.
    guard([&] { fields_.TempWert = value; });
}

void Ver2::onScrollBarEvent(int event) {
    // Scrolling redraws the message rows from the messages already in memory; the values file is
    // not read again.
    if (event == scrollbar::ChangeEvent) TexteAnzeigen();
}

namespace {

// A 16-bit integer also counts as a Boolean, with every non-zero value true: -1 and 1 both give
// true, 0 gives false.
bool boolArgument(const Variant& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const int16_t* i = std::get_if<int16_t>(&v)) return *i != 0;
    throw std::invalid_argument("expects a Boolean");
}

// The value a set passes on, of the property's type; a value of another type is the caller's
// error, refused before the control sees it.
Variant argumentFor(const PropertyInfo& p, const Variant& value) {
    // Only Boolean converts. Text and Integer16 must arrive as exactly that type, so a bool
    // offered for Temp is refused.
    switch (p.type) {
        case PropertyType::Boolean:
            return boolArgument(value);
        case PropertyType::Text:
            if (std::holds_alternative<std::string>(value)) return value;
            throw std::invalid_argument(std::string(p.name) + " expects a text");
        case PropertyType::Integer16:
            if (std::holds_alternative<int16_t>(value)) return value;
            throw std::invalid_argument(std::string(p.name) + " expects a 16-bit whole number");
    }
    throw std::invalid_argument("unknown property type");
}

}  // namespace

std::optional<int32_t> Ver2::dispidOf(std::string_view name) {
    if (const PropertyInfo* p = propertyNamed(name)) return p->dispid;
    return std::nullopt;
}

std::string_view Ver2::nameOf(int32_t dispid) {
    const PropertyInfo* p = propertyWithId(dispid);
    // The view points at a string literal in the table and stays valid for the whole run; an
    // unknown id gives an empty one.
    return p ? p->name : std::string_view{};
}

Variant Ver2::invoke(int32_t dispid, Access access, const Variant& value) {
    const PropertyInfo* p = propertyWithId(dispid);
    if (p == nullptr) throw std::invalid_argument("unknown dispatch id");
    if (access == Access::Get) {
        if (!p->readable) throw std::invalid_argument(std::string(p->name) + " cannot be read");
        // Each readable entry of the table has its case here and returns. A new readable property
        // needs one too, or a read of it would run on into the set path below.
        switch (dispid) {
            case kBildShow:
                return BildShow();
            case kBildInit:
                return BildInit();
            case kVerzeichnis:
                return Verzeichnis();
            case kTemp:
                return Temp();
        }
    }
    // From here the argument holds the type the table names, so each std::get below must ask for
    // that same type; a mismatch would throw std::bad_variant_access.
    const Variant argument = argumentFor(*p, value);
    switch (dispid) {
        case kDatenLesen:
            setDatenLesen(std::get<bool>(argument));
            break;
        case kBildShow:
            setBildShow(std::get<bool>(argument));
            break;
        case kBildInit:
            setBildInit(std::get<bool>(argument));
            break;
        case kVerzeichnis:
            setVerzeichnis(std::get<std::string>(argument));
            break;
        case kTemp:
            setTemp(std::get<int16_t>(argument));
            break;
    }
    return {};
}

}  // namespace ver2
