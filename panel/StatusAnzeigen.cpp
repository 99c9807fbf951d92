#include "panel/Ver2.h"
#include "support/Guard.h"

namespace ver2 {

// The status display stage of the refresh.
void Ver2::StatusAnzeigen(Guard&) {}

}  // namespace ver2
