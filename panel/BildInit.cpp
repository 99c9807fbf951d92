#include "panel/Ver2.h"
#include "support/Guard.h"

namespace ver2 {

// The initialisation: layout, placement, version lines, values-file path, catalogue.
void Ver2::initialise(bool value) {
    Guard g{platform_.messageBox, "V2 BildInit Let"};
    g([&] { f_.BildInitWert = value; });
    fillVersion(g);
    buildCatalogue(g);
    g([&] { f_.ErstesLesen = true; });
}

}  // namespace ver2
