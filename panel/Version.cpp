#include "panel/Ver2.h"
#include "support/Guard.h"

namespace ver2 {

// The version line and the service-pack caption.
void Ver2::fillVersion(Guard&) {}

}  // namespace ver2
