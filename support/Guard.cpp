// SPDX-License-Identifier: Apache-2.0
#include "support/Guard.h"

#include "support/FehlerMeldung.h"

namespace ver2 {

ErrorRecord errorRecordOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.record();
    } catch (const std::bad_alloc&) {
        return {err::OutOfMemory, "Out of memory", "Ver2"};
    } catch (const std::exception& e) {
        return {err::InvalidCall, e.what(), "Ver2"};
    } catch (...) {
        return {err::InvalidCall, "Unknown failure", "Ver2"};
    }
}

void Guard::report(const ErrorRecord& error) noexcept {
    try {
        const double number = error.Number;
        FehlerMeldung(box_, number, error.Description, error.Source, tag_);
    } catch (...) {
        // A report that cannot be shown is dropped: the routine still carries on.
    }
}

void Guard::reportFailure(std::exception_ptr failure) noexcept {
    try {
        report(errorRecordOf(failure));
    } catch (...) {
        // The record itself could not be made (out of memory): dropped, as above.
    }
}

}  // namespace ver2
