// SPDX-License-Identifier: Apache-2.0
#pragma once
// Serialises the calls into one panel. A call that arrives while another is still running (it
// can only come from the event loop of an open report box) is held back and served once the
// running call has returned, so no refresh is ever entered while half done.
//
// Held-back calls keep their order, with two merges that leave the panel in the same state as
// serving them all would, so a box left open for long does not pile up refreshes:
// - a refresh (DatenLesen, a scroll notification) replaces a held-back refresh of the same kind
//   unless an initialisation (BildInit, BildShow) lies between them;
// - neighbouring sets of the same value property (Temp, Verzeichnis) keep only the later one.
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "panel/Properties.h"

namespace ver2 {

class HostCallQueue {
  public:
    using Kind = CallKind;
    struct Call {
        Kind kind;
        int32_t key;  // which property or notification
        std::function<void()> run;
    };
    // A set of one of the panel's properties, of the kind the property table gives it.
    static Call setOf(const PropertyInfo& property, std::function<void()> run) {
        return {property.kind, property.dispid, std::move(run)};
    }

    // Runs the call at once when nothing runs, else holds it back. Returns after the call and
    // everything held back meanwhile have run, or at once when held back.
    void submit(Call call);
    // Forgets the calls held back: the host that made them has gone (its form was closed).
    void dropHeld() { pending_.clear(); }
    bool busy() const { return busy_; }
    std::size_t pending() const { return pending_.size(); }

  private:
    void hold(Call call);
    std::deque<Call> pending_;
    bool busy_ = false;
};

}  // namespace ver2
