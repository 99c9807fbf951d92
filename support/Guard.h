// SPDX-License-Identifier: Apache-2.0
#pragma once
// The per-statement failure convention.
//
// A routine arms a Guard with its tag and runs each statement through it. A failing statement
// is reported with the current error and the tag, the error is cleared and the routine resumes
// with the next statement. A failing test counts as true, so the statements it guards run.
// Every place where the panel catches a failure is here: a statement whose failure is only
// counted goes through attempt(), and a routine that ends with an error of its own reports it
// through report().
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Failure.h"
#include "platform/MessageBox.h"

namespace ver2 {

class Guard {
  public:
    Guard(MessageBox& box, std::string tag) : box_(box), tag_(std::move(tag)) {}

    // Replaces the tag that reports carry (the refresh extends its tag by a progress marker).
    // The text is copied into the tag's own storage, so moving on to the next marker does not
    // allocate at every refresh.
    void setTag(std::string_view tag) { tag_.assign(tag); }
    void setTag(std::string_view tag, std::string_view marker) {
        tag_.assign(tag);
        tag_.append(marker);
    }
    const std::string& tag() const { return tag_; }

    template <class Statement>
    void operator()(Statement&& statement) noexcept {
        try {
            statement();
        } catch (...) {
            reportFailure(std::current_exception());
        }
    }

    template <class Condition>
    bool test(Condition&& condition) noexcept {
        try {
            return static_cast<bool>(condition());
        } catch (...) {
            reportFailure(std::current_exception());
            return true;
        }
    }

    // Runs a statement quietly: true when it completed, false when it failed. Nothing is
    // reported and the failure is dropped (a retry counts its failed attempts this way).
    template <class Statement>
    static bool attempt(Statement&& statement) noexcept {
        try {
            statement();
            return true;
        } catch (...) {
            return false;
        }
    }

    // Reports the given error record with the current tag, as a failing statement with that
    // error would be reported.
    void report(const ErrorRecord& error) noexcept;

  private:
    void reportFailure(std::exception_ptr failure) noexcept;

    MessageBox& box_;
    std::string tag_;
};

// The error record behind any exception: ours as it is, others mapped to runtime numbers.
ErrorRecord errorRecordOf(std::exception_ptr failure);

}  // namespace ver2
