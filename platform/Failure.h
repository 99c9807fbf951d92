// SPDX-License-Identifier: Apache-2.0
#pragma once
// The current-error record and the exception that carries it.
//
// Every operation of the platform layer that can fail throws a Failure; the guard of the
// calling routine reports it (number, description, source) and resumes with the next statement.
#include <cstdint>
#include <exception>
#include <string>

namespace ver2 {

struct ErrorRecord {
    int32_t Number = 0;
    std::string Description;
    std::string Source;
};

// Error numbers raised by our own layers, in the runtime numbering operators know.
namespace err {
inline constexpr int32_t InvalidCall = 5;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t PathFileAccess = 75;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t NoSuchElement = 340;
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t ObjectRequired = 424;
inline constexpr int32_t CannotCreateObject = 429;
inline constexpr int32_t NotSupported = 438;
inline constexpr int32_t InvalidPicture = 481;
}  // namespace err

class Failure : public std::exception {
  public:
    explicit Failure(ErrorRecord record) : record_(std::move(record)) {}
    Failure(int32_t number, std::string description, std::string source)
        : record_{number, std::move(description), std::move(source)} {}
    const ErrorRecord& record() const noexcept { return record_; }
    const char* what() const noexcept override { return record_.Description.c_str(); }

  private:
    ErrorRecord record_;
};

[[noreturn]] inline void raise(int32_t number, std::string description, std::string source) {
    throw Failure(number, std::move(description), std::move(source));
}

// The two failures of every file access, with the runtime's texts.
[[noreturn]] inline void raiseFileNotFound(std::string source = "Ver2") {
    raise(err::FileNotFound, "File not found", std::move(source));
}
[[noreturn]] inline void raisePathFileAccess(std::string source = "Ver2") {
    raise(err::PathFileAccess, "Path/File access error", std::move(source));
}

}  // namespace ver2
