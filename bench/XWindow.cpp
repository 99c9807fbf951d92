/*
 * Starts a private Xvfb and times a program's window from outside, through an X connection of its
 * own. The watcher asks the root window for map events before it runs the caller's start function,
 * then polls about once a millisecond. Each mapped window is tested until one is large enough and
 * shows two colours; that sets the first frame. From then on only that window is hashed, and each
 * change of the hash moves the final frame until the content has held still for the quiet time.
 */
#include "bench/XWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace ver2::bench {

std::optional<XServer> XServer::start() {
    const char* xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    XServer server;
    try {
        // The server picks a free display number and writes it to descriptor 3.
        server.process_ = std::make_shared<Child>(
            std::vector<std::string>{xvfb, "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-br",
                                     "-screen", "0", "1280x1024x24"},
            std::map<std::string, std::string>{}, fds[1]);
    } catch (const std::exception&) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    ::close(fds[1]);
    std::string number;
    // The parent's write end is closed by now, so a server that exits early ends the loop through
    // a read of 0 bytes. The 10 s limit applies to each byte, not to the whole number.
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 10'000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return std::nullopt;
    // Reading "99" and a newline gives the display ":99".
    server.display_ = ":" + number;
    return server;
}

namespace {

constexpr uint16_t kMinSide = 200;  // pixels

// Rows sampled across the window: more than one colour means something was drawn.
bool drawn(xcb_connection_t* c, xcb_window_t w) {
    auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (geo == nullptr) return false;
    const uint16_t width = geo->width, height = geo->height;
    std::free(geo);
    if (width < kMinSide || height < kMinSide) return false;
    std::set<uint32_t> colours;
    for (int k = 1; k <= 8 && colours.size() < 2; ++k) {
        // Dividing by 9 keeps the samples off the top and bottom edges: a height of 900 gives rows
        // 100, 200, up to 800.
        const int16_t y = static_cast<int16_t>(height * k / 9);
        auto* img = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, y, width, 1, ~0u), nullptr);
        if (img == nullptr) return false;
        const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
        const int n = xcb_get_image_data_length(img) / 4;
        // The mask drops the fourth byte of each 32-bit pixel, which carries no colour, so it
        // cannot count as a difference.
        for (int i = 0; i < n && colours.size() < 2; ++i) colours.insert(px[i] & 0xFFFFFF);
        std::free(img);
    }
    return colours.size() > 1;
}

// A fingerprint of the window's content: 64 rows sampled across it, hashed; nullopt while the
// window cannot be read.
std::optional<uint64_t> fingerprint(xcb_connection_t* c, xcb_window_t w) {
    auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (geo == nullptr) return std::nullopt;
    const uint16_t width = geo->width, height = geo->height;
    std::free(geo);
    // The size goes into the seed, so a resize changes the fingerprint too.
    uint64_t hash = 1469598103934665603ull ^ (uint64_t{width} << 16 | height);
    for (int k = 0; k < 64; ++k) {
        // Starts at the top row: a height of 1024 samples rows 0, 16, 32, up to 1008.
        const int16_t y = static_cast<int16_t>(height * k / 64);
        auto* img = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, y, width, 1, ~0u), nullptr);
        if (img == nullptr) return std::nullopt;
        const auto* px = xcb_get_image_data(img);
        const int n = xcb_get_image_data_length(img);
        for (int i = 0; i < n; ++i) hash = (hash ^ px[i]) * 1099511628211ull;
        std::free(img);
    }
    return hash;
}

}  // namespace

std::optional<FrameTimes> timeToFinalFrame(const std::string& display,
                                           const std::function<void()>& start,
                                           std::chrono::seconds timeout,
                                           std::chrono::milliseconds quiet) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Selected on the root, this mask reports its direct children, the top-level windows. Windows
    // mapped earlier send no event and are not considered.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the mask is set

    const auto t0 = SteadyClock::now();
    start();
    std::optional<FrameTimes> result;
    // Toolkits map small helper windows too (and a message box would be one): the frame that
    // counts is that of a window of a real size.
    std::vector<xcb_window_t> windows;
    xcb_window_t shown = 0;
    uint64_t last = 0;
    SteadyClock::time_point changed{};
    while (SteadyClock::now() - t0 < timeout) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // comparison.
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY)
                windows.push_back(reinterpret_cast<xcb_map_notify_event_t*>(e)->window);
            std::free(e);
        }
        if (xcb_connection_has_error(c)) break;
        // One time per pass, taken before the window is read, so the cost of sampling is not added
        // to that pass's frame time.
        const auto now = SteadyClock::now();
        if (!result) {
            for (const xcb_window_t w : windows) {
                if (drawn(c, w)) {
                    result = FrameTimes{now - t0, now - t0};
                    shown = w;
                    last = fingerprint(c, w).value_or(0);
                    changed = now;
                    break;
                }
            }
        } else if (const auto f = fingerprint(c, shown)) {
            // With a quiet time of 700 ms and the last change seen at 900 ms, the loop ends at
            // about 1600 ms and final stays 900 ms. If the timeout comes first, the result so far
            // is returned.
            if (*f != last) {
                last = *f;
                changed = now;
                result->final = now - t0;
            } else if (now - changed >= quiet) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    xcb_disconnect(c);
    return result;
}

std::optional<std::chrono::nanoseconds> timeToFirstFrame(const std::string& display,
                                                         const std::function<void()>& start,
                                                         std::chrono::seconds timeout) {
    // No quiet time: the watch ends at the first frame.
    const auto t = timeToFinalFrame(display, start, timeout, std::chrono::milliseconds(0));
    // Empty only if no window showed a frame. A quiet time of zero still needs one pass with an
    // unchanged fingerprint to end the loop, but first is fixed by then.
    if (!t) return std::nullopt;
    return t->first;
}

}  // namespace ver2::bench
