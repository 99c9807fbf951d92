// SPDX-License-Identifier: Apache-2.0
// The connection to upsd on Windows: a TCP socket of Winsock, non-blocking, each wait bounded
// by the pass's deadline with select(). NUT's protocol is plain text lines; what the lines
// mean is monitor/Nut.cpp's, the same as on Linux.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <string>

#include "monitor/Nut.h"
#include "monitor/windows/Control.h"
#include "monitor/windows/WindowsText.h"

namespace ver2::monitor {
namespace {

using Clock = std::chrono::steady_clock;

// The longest line accepted: upsd's lines are a few hundred bytes; a server that sends more
// without a line end is not upsd.
constexpr std::size_t kMaxLine = 8192;

// Winsock is started once for the process and left to the process's end.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// What went wrong on the socket, in the words an operator looks for.
std::string trouble(int code) {
    switch (code) {
        case WSAECONNREFUSED:
            return "connection refused: upsd is not running there";
        case WSAETIMEDOUT:
            return "no answer";
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAESHUTDOWN:
            return "upsd closed the connection";
        case WSAHOST_NOT_FOUND:
        case WSANO_DATA:
            return "no such host";
        default:
            return systemError("socket", static_cast<unsigned long>(code));
    }
}

// Whether the socket has an error pending (a connection that could not be made), said in `why`.
bool pendingError(SOCKET s, std::string& why) {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        error = WSAGetLastError();
    if (error == 0) return false;
    why = trouble(error);
    return true;
}

// Waits until the socket can be written (`write`) or read, at most until `deadline`; false
// with "no answer" when the deadline passes, the socket's error, or kNutStopping when the
// service is told to stop (looked at every 50 ms: a stop must not wait for a upsd that hangs).
bool ready(SOCKET s, bool write, Clock::time_point deadline, std::string& why) {
    for (;;) {
        if (WaitForSingleObject(stopEvent(), 0) == WAIT_OBJECT_0) {
            why = kNutStopping;
            return false;
        }
        const auto left = std::min<std::chrono::microseconds>(
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()),
            std::chrono::milliseconds(50));
        if (left.count() <= 0) {
            why = "no answer";
            return false;
        }
        fd_set wanted, errors;
        FD_ZERO(&wanted);
        FD_ZERO(&errors);
        FD_SET(s, &wanted);
        FD_SET(s, &errors);
        timeval tv{static_cast<long>(left.count() / 1000000),
                   static_cast<long>(left.count() % 1000000)};
        const int n = select(0, write ? nullptr : &wanted, write ? &wanted : nullptr, &errors, &tv);
        if (n == SOCKET_ERROR) {
            why = trouble(WSAGetLastError());
            return false;
        }
        if (n == 0) continue;  // this slice is over
        if (FD_ISSET(s, &errors)) {
            if (!pendingError(s, why)) why = trouble(WSAECONNRESET);
            return false;
        }
        return true;
    }
}

class WinsockLink : public NutLink {
  public:
    ~WinsockLink() override { close(); }

    bool open(const std::string& host, uint16_t port, Clock::time_point deadline,
              std::string& why) override {
        close();
        if (!winsockStarted()) {
            why = systemError("WSAStartup", static_cast<unsigned long>(WSAGetLastError()));
            return false;
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
            rc != 0) {
            why = rc == EAI_NONAME || rc == WSAHOST_NOT_FOUND ? "no such host" : trouble(rc);
            return false;
        }
        const auto release = [](addrinfo* a) { freeaddrinfo(a); };  // stdcall on x86
        const std::unique_ptr<addrinfo, decltype(release)> addresses(found, release);
        why = "no such host";
        // Each address of the host in turn (localhost: ::1, then 127.0.0.1), as NUT's clients do.
        for (const addrinfo* a = found; a; a = a->ai_next) {
            SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (s == INVALID_SOCKET) {
                why = trouble(WSAGetLastError());
                continue;
            }
            u_long nonBlocking = 1;
            ioctlsocket(s, FIONBIO, &nonBlocking);
            // Not inherited by the programs the service starts (smartctl).
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
            bool connected = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0;
            if (!connected) {
                const int error = WSAGetLastError();
                if (error != WSAEWOULDBLOCK)
                    why = trouble(error);
                else if (ready(s, true, deadline, why))
                    connected = !pendingError(s, why);
            }
            if (connected) {
                socket_ = s;
                buffer_.clear();
                return true;
            }
            closesocket(s);
            if (why == "no answer") break;  // the deadline passed: the next address gets none
        }
        return false;
    }

    void close() override {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        socket_ = INVALID_SOCKET;
        buffer_.clear();
    }

    bool send(const std::string& line, Clock::time_point deadline, std::string& why) override {
        const std::string out = line + "\n";
        for (std::size_t sent = 0; sent < out.size();) {
            const int n =
                ::send(socket_, out.data() + sent, static_cast<int>(out.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
                why = trouble(WSAGetLastError());
                return false;
            } else if (!ready(socket_, true, deadline, why)) {
                return false;
            }
        }
        return true;
    }

    bool receive(std::string& line, Clock::time_point deadline, std::string& why) override {
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                line.assign(buffer_, 0, end);
                buffer_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (buffer_.size() > kMaxLine) {
                why = "a line of more than " + std::to_string(kMaxLine) + " bytes";
                return false;
            }
            char chunk[2048];
            const int n = recv(socket_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0) {
                why = "upsd closed the connection";
                return false;
            } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
                why = trouble(WSAGetLastError());
                return false;
            } else if (!ready(socket_, false, deadline, why)) {
                return false;
            }
        }
    }

  private:
    SOCKET socket_ = INVALID_SOCKET;
    std::string buffer_;  // what has come after the last line handed out
};

}  // namespace

std::unique_ptr<NutLink> makeNutLink() {
    return std::make_unique<WinsockLink>();
}

}  // namespace ver2::monitor
