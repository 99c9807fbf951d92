// SPDX-License-Identifier: Apache-2.0
#include "app/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace ver2::stop {

namespace {

volatile sig_atomic_t g_received = 0;
int g_pipe[2] = {-1, -1};

extern "C" void onStop(int sig) {
    const int saved = errno;
    if (g_received == 0) g_received = sig;
    const char byte = 1;
    // Non-blocking: a full pipe already says "wake up".
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool install() {
    if (g_pipe[0] >= 0) return true;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // waits for children and reads carry on; the flag is polled
    for (int sig : {SIGTERM, SIGINT}) {
        // A signal ignored from the start (SIGINT of a background job) stays ignored.
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    return true;
}

int received() {
    return g_received;
}

int wakeDescriptor() {
    return g_pipe[0];
}

void endBySignal() {
    const int sig = g_received;
    if (sig == 0) return;
    std::fflush(nullptr);  // what was said before the stop is not lost with the buffers
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace ver2::stop
