// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reads that may block (a stuck bus, a failing disk's temperature, a battery behind a hung
// embedded controller) run in a worker thread, and the whole batch of a pass has one deadline.
// A read that takes longer than a short hand-off time is left to its worker, and the reads
// after it go to a new worker, so that one slow or hung sensor does not hold back the others;
// whatever has not answered by the deadline is "late". A read still under way at the deadline
// is "stuck": later batches skip it at once until it has returned, and keys late or slow
// before are read after the others. The reads must not refer to anything their caller may free:
// they capture values or shared state only.
//
// The pass sleeps while its worker reads, and the worker sleeps between passes: a wake-up of a
// thread on another (idle) processor costs an inter-processor interrupt and cold caches, more
// than all the reads of a pass in a virtual machine. So the worker (and only the worker: the
// pass's own processor mask is never touched) is bound to the processor the pass runs on,
// which lies within whatever mask the operator gave the process.
#include <linux/close_range.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "monitor/sources/Attribute.h"

namespace ver2::monitor {

// How long a pass waits for its sensor values, all of them together: half the default
// interval, so that a fan failure reaches the file within one interval whatever another sensor
// does.
inline constexpr std::chrono::milliseconds kSensorReadDeadline{500};
// A read that has taken this long hands the reads after it to a new worker.
inline constexpr std::chrono::milliseconds kSensorHandOff{20};

// The deadline of a pass's reads: `limit` after the pass began (`now`), or from now when `now`
// is no time of this pass (a test's made-up clock); at least `floor` from now, so that a
// source asked late in the pass still has a moment for files that answer at once.
inline std::chrono::steady_clock::time_point passDeadline(
    std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit,
    std::chrono::milliseconds floor = std::chrono::milliseconds(0)) {
    const auto real = std::chrono::steady_clock::now();
    const auto due = (now <= real && real - now < limit ? now : real) + limit;
    return std::max(due, real + floor);
}

// For a thread that may hang in a read: its own table of open files, with none of the
// process's in it. A read in uninterruptible sleep keeps its thread, and a thread keeps the
// file table it shares: without this, the process's output, its directory and the lock on it
// would stay open until the read returns, after the process has ended (a one-shot run's
// output would not end, a restarted service would find the directory locked).
inline void ownFiles() {
    if (unshare(CLONE_FILES) == 0) close_range(0, ~0U, 0);
}

template <class T>
class BoundedReads {
  public:
    using Clock = std::chrono::steady_clock;
    using Read = std::function<std::optional<T>()>;
    struct Job {
        std::string key;  // the same key from pass to pass: what is skipped while stuck
        Read read;
    };
    struct Result {
        std::optional<T> value;  // nothing: the read failed, or gave no answer in time
        bool late = false;       // no answer by the deadline (or still stuck from before)
    };

    explicit BoundedReads(std::chrono::milliseconds limit,
                          std::chrono::milliseconds handOff = kSensorHandOff)
        : limit_(limit), handOff_(handOff) {}
    ~BoundedReads() { retire(); }
    BoundedReads(const BoundedReads&) = delete;
    BoundedReads& operator=(const BoundedReads&) = delete;

    std::chrono::milliseconds limit() const { return limit_; }

    using Jobs = std::shared_ptr<const std::vector<Job>>;
    // Runs the jobs, all answered by `due` or late; one result per job. The jobs are shared
    // with the workers (a stuck one keeps them), so a caller may keep them from pass to pass.
    std::vector<Result> run(std::vector<Job> jobs, Clock::time_point due) {
        return run(std::make_shared<const std::vector<Job>>(std::move(jobs)), due);
    }
    std::vector<Result> run(const Jobs& shared, Clock::time_point due) {
        const std::vector<Job>& jobs = *shared;
        newBatchOfReads();  // files put in place of others since the last batch are seen
        std::vector<Result> results(jobs.size());
        std::vector<std::size_t> todo, slow;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (stillStuck(jobs[i].key))
                results[i].late = true;
            else
                (slow_.count(jobs[i].key) ? slow : todo).push_back(i);
        }
        todo.insert(todo.end(), slow.begin(), slow.end());  // late before: after the others
        std::vector<Lane> lanes;
        std::set<std::string> handedOff;
        while (!todo.empty()) {
            auto batch = std::make_shared<Batch>();
            batch->jobs = shared;
            batch->indices = todo;
            batch->values.resize(todo.size());
            batch->started = Clock::now().time_since_epoch().count();
            start(batch);
            lanes.push_back({batch, todo});
            std::unique_lock lock(batch->m);
            // The worker wakes this thread only at the end of the batch (a wake-up per read
            // would cost more than the reads); the read under way is looked at by its start.
            const auto finished = [&] { return batch->done == todo.size(); };
            bool handOff = false;
            while (!finished()) {
                const auto begun = Clock::time_point(Clock::duration(batch->started));
                const bool mayHandOff = lanes.size() < kMaxLanes && batch->done + 1 < todo.size();
                const auto wake = mayHandOff ? std::min(due, begun + handOff_) : due;
                if (Clock::now() >= due) break;
                if (Clock::now() >= wake) {
                    handOff = true;
                    break;
                }
                batch->cv.wait_until(lock, wake, finished);
            }
            if (finished() || !handOff) break;
            // The read under way is slow: its worker is left to it, the rest go to a new one.
            // It is read after the others from now on, where it holds back none of them.
            const std::size_t done = batch->done;
            handedOff.insert(jobs[todo[done]].key);
            batch->abandoned = true;
            lock.unlock();
            retire();
            lanes.back().indices.resize(done + 1);
            todo.erase(todo.begin(), todo.begin() + static_cast<long>(done) + 1);
        }
        // Reads handed off may still answer in time: each is waited for until the deadline.
        for (Lane& lane : lanes) {
            std::unique_lock lock(lane.batch->m);
            lane.batch->cv.wait_until(lock, due,
                                      [&] { return lane.batch->done >= lane.indices.size(); });
        }
        bool retireLast = false;
        for (Lane& lane : lanes) {
            std::lock_guard lock(lane.batch->m);
            const std::size_t done = lane.batch->done;
            for (std::size_t k = 0; k < lane.indices.size(); ++k) {
                const std::size_t i = lane.indices[k];
                if (k < done) {
                    results[i].value = lane.batch->values[k];
                    if (handedOff.count(jobs[i].key))
                        slow_.insert(jobs[i].key);
                    else
                        slow_.erase(jobs[i].key);
                    continue;
                }
                results[i].late = true;
                slow_.insert(jobs[i].key);
                if (k == done) stuck_[jobs[i].key] = {lane.batch, k};  // under way: skipped
            }
            if (done < lane.indices.size() && !lane.batch->abandoned) {
                lane.batch->abandoned = true;  // its worker ends after the read under way
                retireLast = &lane == &lanes.back();
            }
        }
        if (retireLast) retire();
        return results;
    }

    // Whether a read that missed its deadline has still not returned.
    bool anyStuck() {
        for (auto it = stuck_.begin(); it != stuck_.end();) {
            if (finished(it->second))
                it = stuck_.erase(it);
            else
                return true;
        }
        return false;
    }

  private:
    static constexpr std::size_t kMaxLanes = 32;  // workers started by one batch at most
    struct Batch {
        std::mutex m;
        std::condition_variable cv;
        Jobs jobs;
        std::vector<std::size_t> indices;  // the jobs this worker reads, in order
        std::vector<std::optional<T>> values;
        std::size_t done = 0;
        bool abandoned = false;
        std::atomic<typename Clock::rep> started{0};  // when the read under way began
    };
    struct Lane {
        std::shared_ptr<Batch> batch;
        std::vector<std::size_t> indices;  // the jobs this worker was given
    };
    struct Worker {
        std::mutex m;
        std::condition_variable cv;
        std::shared_ptr<Batch> batch;
        bool quit = false;
    };
    struct Stuck {
        std::shared_ptr<Batch> batch;
        std::size_t index;
    };

    static bool finished(const Stuck& s) {
        std::lock_guard lock(s.batch->m);
        return s.batch->done > s.index;
    }
    bool stillStuck(const std::string& key) {
        const auto it = stuck_.find(key);
        if (it == stuck_.end()) return false;
        if (!finished(it->second)) return true;
        stuck_.erase(it);  // it answered at last: read again from now on
        return false;
    }

    static void work(std::shared_ptr<Worker> w) {
        ownFiles();
        keepFilesInThisThread();  // its files, read again at every pass, stay open
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(w->m);
                w->cv.wait(lock, [&] { return w->quit || w->batch; });
                if (!w->batch) return;
                batch.swap(w->batch);
            }
            const std::size_t n = batch->indices.size();
            for (std::size_t i = 0; i < n; ++i) {
                batch->started = Clock::now().time_since_epoch().count();
                std::optional<T> v = (*batch->jobs)[batch->indices[i]].read();
                std::unique_lock lock(batch->m);
                batch->values[i] = std::move(v);
                batch->done = i + 1;
                // The pass is woken at the end of the batch, or of this worker's part of it
                // (a slow read's answer may still come in time); after the lock is let go, so
                // that it does not wake only to wait for it (a second switch, on a virtual
                // machine dearer than a read).
                const bool last = i + 1 == n || batch->abandoned;
                lock.unlock();
                if (last) {
                    batch->cv.notify_one();
                    break;
                }
            }
            if (std::lock_guard lock(batch->m); batch->abandoned) return;  // it was given up
        }
    }
    void start(std::shared_ptr<Batch> batch) {
        if (!worker_) {
            worker_ = std::make_shared<Worker>();
            std::thread thread(work, worker_);
            handle_ = thread.native_handle();  // valid until retire() lets the worker end
            thread.detach();
            workerCpu_ = -1;
        }
        // The worker on the processor the pass runs on (one the process may use), so that
        // handing it the batch wakes no other processor. Only the worker's mask is set.
        const int cpu = sched_getcpu();
        if (cpu >= 0 && cpu < CPU_SETSIZE && cpu != workerCpu_) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            workerCpu_ = pthread_setaffinity_np(handle_, sizeof one, &one) == 0 ? cpu : -1;
        }
        {
            std::lock_guard lock(worker_->m);
            worker_->batch = std::move(batch);
        }
        worker_->cv.notify_one();  // after the lock, as at the batch's end
    }
    // Lets the current worker end on its own (at once when idle, else after its read).
    void retire() {
        if (!worker_) return;
        {
            std::lock_guard lock(worker_->m);
            worker_->quit = true;
        }
        worker_->cv.notify_one();
        worker_.reset();
    }

    std::chrono::milliseconds limit_, handOff_;
    std::shared_ptr<Worker> worker_;
    pthread_t handle_{};  // the current worker's thread
    int workerCpu_ = -1;  // the processor the current worker is bound to
    std::map<std::string, Stuck> stuck_;
    std::set<std::string> slow_;  // keys late or handed off in the last batch that had them
};

}  // namespace ver2::monitor
