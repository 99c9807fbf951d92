#include "panel/Ver2.h"
#include "support/Guard.h"

namespace ver2 {

// The eight message lines.
void Ver2::TexteAnzeigen() {
    Guard g{platform_.messageBox, "V2 TexteAnzeigen"};
}

}  // namespace ver2
