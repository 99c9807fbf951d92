// SPDX-License-Identifier: Apache-2.0
#include "composition/hostcalls/HostCallQueue.h"

#include <iterator>

namespace ver2 {

void HostCallQueue::submit(Call call) {
    if (busy_) {
        hold(std::move(call));
        return;
    }
    // The destructor clears the flag even when a call throws; otherwise later submits would be
    // held back for good.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(busy_);
    call.run();
    while (!pending_.empty()) {
        // Taken off the queue before it runs, since the call may re-enter submit, and hold then
        // changes pending_.
        Call next = std::move(pending_.front());
        pending_.pop_front();
        next.run();
    }
}

void HostCallQueue::hold(Call call) {
    if (call.kind == Kind::Refresh) {
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            if (it->kind == Kind::Initialise) break;
            if (it->kind == Kind::Refresh && it->key == call.key) {
                // A reverse iterator's base() lies one past its element, hence the std::next.
                pending_.erase(std::next(it).base());
                break;
            }
        }
    }
    pending_.push_back(std::move(call));
    // Neighbouring sets of the same property: only the later one matters.
    for (std::size_t i = 1; i < pending_.size();) {
        // Dropping a refresh can make two sets neighbours: Temp 1, refresh, Temp 2, refresh
        // shrinks to Temp 2, refresh.
        const Call& a = pending_[i - 1];
        const Call& b = pending_[i];
        if (a.kind == Kind::SetValue && b.kind == Kind::SetValue && a.key == b.key)
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        else
            ++i;
    }
}

}  // namespace ver2
