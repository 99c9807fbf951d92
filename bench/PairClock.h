// SPDX-License-Identifier: Apache-2.0
#pragma once
// Times a subject and its reference side by side in one benchmark: each iteration runs both,
// in alternating order, and the CPU time of this thread (user and system) is summed per side;
// or of the whole process, where the subject hands work to threads of its own.
// A machine that gets slower or faster during the run slows both alike, so their ratio holds.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>

namespace ver2::bench {

class PairClock {
  public:
    explicit PairClock(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) : clock_(clock) {}

    // Runs `f` `calls` times as the subject (or the reference) and adds the time taken.
    template <class F>
    void subject(int calls, F&& f) {
        subjectNs_ += timed(calls, f);
        subjectCalls_ += calls;
    }
    template <class F>
    void reference(int calls, F&& f) {
        referenceNs_ += timed(calls, f);
        referenceCalls_ += calls;
    }
    // One pass of both, the reference first on every other pass.
    template <class S, class R>
    void both(int subjectCalls, S&& s, int referenceCalls, R&& r) {
        if ((passes_++ & 1) == 0) {
            reference(referenceCalls, r);
            subject(subjectCalls, s);
        } else {
            subject(subjectCalls, s);
            reference(referenceCalls, r);
        }
    }

    long subjectCalls() const { return subjectCalls_; }
    // Sets the counters subject_ns and reference_ns (per call) and ratio.
    void report(benchmark::State& state) const {
        if (subjectCalls_ == 0 || referenceCalls_ == 0) return;
        const double s = static_cast<double>(subjectNs_) / static_cast<double>(subjectCalls_);
        const double r = static_cast<double>(referenceNs_) / static_cast<double>(referenceCalls_);
        state.counters["subject_ns"] = s;
        state.counters["reference_ns"] = r;
        state.counters["ratio"] = s / r;
    }

  private:
    int64_t now() const {
        timespec ts;
        clock_gettime(clock_, &ts);
        return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
    }
    template <class F>
    int64_t timed(int calls, F& f) const {
        const int64_t start = now();
        for (int i = 0; i < calls; ++i) f();
        return now() - start;
    }

    int64_t subjectNs_ = 0, referenceNs_ = 0;
    long subjectCalls_ = 0, referenceCalls_ = 0;
    unsigned passes_ = 0;
    clockid_t clock_;
};

}  // namespace ver2::bench
