#include "panel/Ver2.h"
#include "support/Guard.h"

namespace ver2 {

// The refresh.
void Ver2::WerteLesen() {
    Guard g{platform_.messageBox, "V2 WerteLesen"};
    StatusAnzeigen(g);
    TexteAnzeigen();
    g([&] { f_.ErstesLesen = false; });
}

}  // namespace ver2
