#pragma once
// A private X server for the window rows, and the first frame of a window seen from outside.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bench/Processes.h"

namespace ver2::bench {

// A private X server (Xvfb) on a free display number, for the window rows.
class XServer {
  public:
    // nullopt when Xvfb is not installed or does not start.
    static std::optional<XServer> start();
    XServer(XServer&&) = default;
    const std::string& display() const { return display_; }

  private:
    XServer() = default;
    std::string display_;
    std::shared_ptr<Child> process_;
};

// Waits until a new top-level window of the display has been mapped and shows a drawn frame
// (more than one colour in rows sampled across it, on the server's black background). Starts
// watching before `start` is called; returns the time `start` took to the first frame.
std::optional<std::chrono::nanoseconds> timeToFirstFrame(const std::string& display,
                                                         const std::function<void()>& start,
                                                         std::chrono::seconds timeout);

// The first frame, as above, and the final one: the last frame whose content (rows sampled
// across the whole window) still changed before the window stayed unchanged for `quiet`.
struct FrameTimes {
    std::chrono::nanoseconds first{}, final{};
};
std::optional<FrameTimes> timeToFinalFrame(const std::string& display,
                                           const std::function<void()>& start,
                                           std::chrono::seconds timeout,
                                           std::chrono::milliseconds quiet);

}  // namespace ver2::bench
