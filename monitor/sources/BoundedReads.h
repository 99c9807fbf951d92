// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reads that may block (a stuck bus, a failing disk's temperature, a battery behind a hung
// embedded controller) run in a worker thread, and a pass waits for each at most `limit`. A
// read that misses its deadline is left to its worker, which is abandoned (a new one takes the
// next reads); its key is then "stuck" and later passes skip it at once until that read has
// returned. The reads must not refer to anything their caller may free: they capture values
// or shared state only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ver2::monitor {

// How long a pass waits for one sensor value: half the default interval, so that a fan failure
// reaches the file within one interval whatever another sensor does.
inline constexpr std::chrono::milliseconds kSensorReadDeadline{500};

template <class T>
class BoundedReads {
  public:
    using Read = std::function<std::optional<T>()>;
    struct Job {
        std::string key;  // the same key from pass to pass: what is skipped while stuck
        Read read;
    };
    struct Result {
        std::optional<T> value;  // nothing: the read failed, or gave no answer in time
        bool late = false;       // it missed its deadline now or in an earlier pass
    };

    explicit BoundedReads(std::chrono::milliseconds limit) : limit_(limit) {}
    ~BoundedReads() { retire(); }
    BoundedReads(const BoundedReads&) = delete;
    BoundedReads& operator=(const BoundedReads&) = delete;

    std::chrono::milliseconds limit() const { return limit_; }

    // Runs the jobs in order, each within the limit; one result per job.
    std::vector<Result> run(std::vector<Job> jobs) {
        std::vector<Result> results(jobs.size());
        std::vector<std::size_t> todo;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (stillStuck(jobs[i].key))
                results[i].late = true;
            else
                todo.push_back(i);
        }
        while (!todo.empty()) {
            auto batch = std::make_shared<Batch>();
            for (std::size_t i : todo) batch->reads.push_back(jobs[i].read);
            batch->values.resize(todo.size());
            batch->started = Clock::now().time_since_epoch().count();
            start(batch);
            std::unique_lock lock(batch->m);
            // The worker wakes this thread only at the end of the batch (a wake-up per read
            // would cost more than the reads); each read's own start gives its deadline.
            const auto finished = [&] { return batch->done == todo.size(); };
            while (!finished()) {
                const auto due = Clock::time_point(Clock::duration(batch->started)) + limit_;
                if (batch->cv.wait_until(lock, due, finished)) break;
                if (Clock::now() >= Clock::time_point(Clock::duration(batch->started)) + limit_)
                    break;  // the read under way has had its time
            }
            const std::size_t done = batch->done;
            for (std::size_t k = 0; k < done; ++k) results[todo[k]].value = batch->values[k];
            if (done == todo.size()) break;
            // Job `done` hangs: its worker is left to it, the rest go to a new worker.
            batch->abandoned = true;
            lock.unlock();
            stuck_[jobs[todo[done]].key] = {batch, done};
            results[todo[done]].late = true;
            retire();
            todo.erase(todo.begin(), todo.begin() + static_cast<long>(done) + 1);
        }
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
    using Clock = std::chrono::steady_clock;
    struct Batch {
        std::mutex m;
        std::condition_variable cv;
        std::vector<Read> reads;
        std::vector<std::optional<T>> values;
        std::size_t done = 0;
        bool abandoned = false;
        std::atomic<Clock::rep> started{0};  // when the read under way began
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
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(w->m);
                w->cv.wait(lock, [&] { return w->quit || w->batch; });
                if (!w->batch) return;
                batch.swap(w->batch);
            }
            const std::size_t n = batch->reads.size();
            for (std::size_t i = 0; i < n; ++i) {
                batch->started = Clock::now().time_since_epoch().count();
                std::optional<T> v = batch->reads[i]();
                std::lock_guard lock(batch->m);
                batch->values[i] = std::move(v);
                batch->done = i + 1;
                if (i + 1 == n) batch->cv.notify_one();
                if (batch->abandoned) break;
            }
            if (std::lock_guard lock(batch->m); batch->abandoned) return;  // it was given up
        }
    }
    void start(std::shared_ptr<Batch> batch) {
        if (!worker_) {
            worker_ = std::make_shared<Worker>();
            std::thread(work, worker_).detach();
        }
        std::lock_guard lock(worker_->m);
        worker_->batch = std::move(batch);
        worker_->cv.notify_one();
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

    std::chrono::milliseconds limit_;
    std::shared_ptr<Worker> worker_;
    std::map<std::string, Stuck> stuck_;
};

}  // namespace ver2::monitor
