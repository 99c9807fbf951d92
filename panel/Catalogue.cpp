#include "panel/Ver2.h"
#include "support/Guard.h"

namespace ver2 {

// The status picture names and the message symbols.
void Ver2::buildCatalogue(Guard&) {}

}  // namespace ver2
