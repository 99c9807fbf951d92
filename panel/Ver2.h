// SPDX-License-Identifier: Apache-2.0
#pragma once
// The diagnostics panel: its fields, child elements and the five properties a host drives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "panel/ElementArray.h"
#include "panel/Properties.h"
#include "platform/Services.h"
#include "platform/Toolkit.h"
#include "support/BoundedArray.h"

namespace ver2 {

class Guard;

// The panel's state; every field starts zero, empty or false.
struct Ver2Fields {
    bool BildInitWert = false;
    bool BildShowWert = false;
    std::string VerzeichnisWert;
    int16_t TempWert = 0;
    BoundedArray<int16_t, 1, 10> DiagStatus;  // 1..7 item status, 8 the UPS charge in percent
    BoundedArray<std::string, 1, 10> LetztesBild;
    BoundedArray<std::string, 1, 10> BildFarbig;
    BoundedArray<std::string, 1, 10> BildGrau;
    bool ErstesLesen = false;
    std::string WerteDatei;
    float BalkenX = 0, BalkenY = 0, BalkenBreite = 0, BalkenHoehe = 0;
    BoundedArray<std::string, 0, 1000> MeldungText;
    BoundedArray<int16_t, 0, 1000> MeldungSymbol;
    int16_t MeldungAnzahl = 0;
    BoundedArray<Picture, 0, 4> SymbolBild;
};

// The child elements, owned by the toolkit. All of them exist for the panel's whole life: the
// panel is not made when the toolkit leaves one out.
struct Ver2Elements {
    Surface& surface;
    ElementArray<PictureBox, 7> DiagPic;
    Label& BatterieProz;
    ElementArray<Label, 8> InfoText;
    ElementArray<Image, 8> InfoSym;
    ElementArray<Label, 2> VersionText;
    ScrollBarComponent& ScrollBar;
};

enum class Access { Get, Put };

class Ver2 {
  public:
    // Dispatch ids of the properties (the table in Properties.h).
    static constexpr int32_t kDatenLesen = dispidNamed("DatenLesen");
    static constexpr int32_t kBildShow = dispidNamed("BildShow");
    static constexpr int32_t kBildInit = dispidNamed("BildInit");
    static constexpr int32_t kVerzeichnis = dispidNamed("Verzeichnis");
    static constexpr int32_t kTemp = dispidNamed("Temp");

    // Creates the elements through the platform's toolkit in their design-time state. Throws
    // std::logic_error when the toolkit did not give every element of the design.
    explicit Ver2(const Platform& platform);
    Ver2(const Ver2&) = delete;
    Ver2& operator=(const Ver2&) = delete;

    void setDatenLesen(bool value);
    bool BildShow();
    void setBildShow(bool value);
    bool BildInit();
    void setBildInit(bool value);
    std::string Verzeichnis();
    void setVerzeichnis(const std::string& value);
    int16_t Temp();
    void setTemp(int16_t value);

    // Dispatch by id. A wrong access or value type is refused before the control sees it:
    // std::invalid_argument (the caller's error, as a dispatch interface would answer).
    Variant invoke(int32_t dispid, Access access, const Variant& value = {});
    static std::optional<int32_t> dispidOf(std::string_view name);
    static std::string_view nameOf(int32_t dispid);

    // The scroll bar's change notification (event 9); its arguments are ignored.
    void onScrollBarEvent(int event);

    const Ver2Fields& fields() const { return fields_; }
    const Ver2Elements& elements() const { return elements_; }

  private:
    void initialise(bool value);        // the body of the BildInit setter
    void fillVersion(Guard& guard);     // version lines, a step of the initialisation
    void buildCatalogue(Guard& guard);  // picture catalogue, a step of the initialisation
    void WerteLesen();
    // The steps of the refresh, each under the refresh's guard.
    struct ValuesFileCheck {
        bool archive = false;  // written since the last reset
        bool stale = false;    // older than twenty minutes
    };
    ValuesFileCheck checkValuesFile(Guard& guard);
    bool readStatuses(Guard& guard, const ValuesFileCheck& check);
    void readMessages(Guard& guard, bool stale);
    void appendStaleWarning(Guard& guard, bool stale);
    void setScrollRange(Guard& guard);
    int16_t valuesInteger(const char* key);  // one key of the values file's section
    void StatusAnzeigen(Guard& guard);       // display stage of the refresh, under its guard
    void TexteAnzeigen();

    Platform platform_;
    Ver2Fields fields_;
    Ver2Elements elements_;
};

}  // namespace ver2
