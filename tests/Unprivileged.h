// SPDX-License-Identifier: Apache-2.0
#pragma once
// Cases about file permissions must run without root's right to read and write every file.
// CI runs the suite as root, so there such a case runs in a forked child that has dropped to
// the user "nobody"; a suite run by an ordinary user runs it directly.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace ver2::test {

// Runs `body` as a user without root's rights. As root: in a child that first hands the tree
// at `handOver` (the case's temporary directory) to "nobody", then drops every group and its
// user id to nobody's. The child's failed expectations are printed as usual and fail the test.
inline void asUnprivilegedUser(const std::filesystem::path& handOver,
                               const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        std::error_code ec;
        if (::chown(handOver.c_str(), uid, gid) != 0) ::_exit(97);
        for (const auto& e : std::filesystem::recursive_directory_iterator(handOver, ec))
            if (::lchown(e.path().c_str(), uid, gid) != 0) ::_exit(97);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(98);
        if (::access(handOver.c_str(), R_OK | W_OK | X_OK) != 0) {
            std::fprintf(stderr, "nobody cannot reach %s: make its parents searchable\n",
                         handOver.c_str());
            ::_exit(96);
        }
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended by signal";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "as nobody: 1 a failed expectation (printed above), 96 its temporary directory "
           "unreachable, 97 handing it over failed, 98 dropping root failed";
}

}  // namespace ver2::test
