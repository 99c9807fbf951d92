// SPDX-License-Identifier: Apache-2.0
// The connection to upsd on Linux: NUT's own client library, libupsclient.
#include <signal.h>
#include <stdint.h>  // upsclient.h uses uint16_t without including it
#include <sys/time.h>
#include <upsclient.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "monitor/Nut.h"

namespace ver2::monitor {
namespace {

using Clock = std::chrono::steady_clock;

// What went wrong on the socket, in the words an operator looks for; the timeout itself is said
// by the caller ("no answer").
std::string trouble(UPSCONN_t& conn) {
    const int err = upscli_upserror(&conn);
    if (err == UPSCLI_ERR_CONNFAILURE && conn.syserrno == ECONNREFUSED)
        return "connection refused: upsd is not running there";
    // A connect that did not finish in time gets the same words that open(), send() and receive()
    // use once the deadline has passed, so a caller sees one text for both.
    if (err == UPSCLI_ERR_CONNFAILURE &&
        (conn.syserrno == ETIMEDOUT || conn.syserrno == EINPROGRESS || conn.syserrno == 0))
        return "no answer";
    if (err == UPSCLI_ERR_SRVDISC || (err == UPSCLI_ERR_RECVFAILURE && conn.syserrno == 0))
        return "upsd closed the connection";
    if (err == UPSCLI_ERR_NOSUCHHOST) return "no such host";
    return upscli_strerror(&conn);
}

time_t secondsLeft(Clock::time_point deadline) {
    // Rounds up to whole seconds and never gives less than 1: 1200 ms left becomes 2, and a passed
    // deadline becomes 1. A call can therefore end somewhat after the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max<time_t>(1, static_cast<time_t>((left.count() + 999) / 1000));
}

class UpsclientLink : public NutLink {
  public:
    ~UpsclientLink() override { close(); }

    bool open(const std::string& host, uint16_t port, Clock::time_point deadline,
              std::string& why) override {
        // At most one connection exists at a time. The old one goes first, so after a failed
        // open() the link is closed and does not fall back to the earlier server.
        close();
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        timeval tv{static_cast<time_t>(left.count() / 1000000),
                   static_cast<suseconds_t>(left.count() % 1000000)};
        // A deadline that has already passed still allows 0.1 s, since the split above would give
        // a zero or negative timeout.
        if (left.count() <= 0) tv = {0, 100000};
        auto conn = std::make_unique<UPSCONN_t>();
        if (upscli_tryconnect(conn.get(), host.c_str(), port, 0, &tv) != 0) {
            why = Clock::now() >= deadline ? "no answer" : trouble(*conn);
            // The failed connection never reaches conn_, so close() would not see it and it has to
            // be released here.
            upscli_disconnect(conn.get());
            return false;
        }
        conn_ = std::move(conn);
        return true;
    }

    void close() override {
        // May be called repeatedly: without a connection it does nothing, which open() and the
        // destructor rely on.
        if (conn_) upscli_disconnect(conn_.get());
        conn_.reset();
    }

    bool send(const std::string& line, Clock::time_point deadline, std::string& why) override {
        // Adds the line end itself, so the caller passes the bare request. A successful open()
        // must come first, because conn_ is used without a check.
        const std::string out = line + "\n";
        if (upscli_sendline_timeout(conn_.get(), out.c_str(), out.size(), secondsLeft(deadline)) <
            0) {
            why = Clock::now() >= deadline ? "no answer" : trouble(*conn_);
            return false;
        }
        return true;
    }

    bool receive(std::string& line, Clock::time_point deadline, std::string& why) override {
        char buf[UPSCLI_NETBUF_LEN];
        if (upscli_readline_timeout(conn_.get(), buf, sizeof buf, secondsLeft(deadline)) < 0) {
            // A read that timed out is reported by libupsclient as a disconnection.
            why = upscli_upserror(conn_.get()) == UPSCLI_ERR_DATASTALE ? "DATA-STALE"
                  : Clock::now() >= deadline                           ? "no answer"
                                                                       : trouble(*conn_);
            return false;
        }
        // The caller gets the line without its line end, and an empty line is still a success. On
        // failure the caller's string is left as it was.
        line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return true;
    }

    // SIGPIPE blocked while the socket is used: a upsd that went away must not end the service.
    void enter() override {
        // enter() and leave() belong together on one thread and must not be nested: old_ holds a
        // single mask, and a second enter() would overwrite it with one that already blocks
        // SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    void leave() override {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Removes a pending SIGPIPE without waiting. Restoring the old mask first would deliver
        // it.
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

  private:
    std::unique_ptr<UPSCONN_t> conn_;
    sigset_t old_{};
};

}  // namespace

std::unique_ptr<NutLink> makeNutLink() {
    return std::make_unique<UpsclientLink>();
}

}  // namespace ver2::monitor
