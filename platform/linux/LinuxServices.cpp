// Placeholder implementations, to be replaced by the real Linux services.
#include "platform/linux/LinuxServices.h"

#include "platform/Failure.h"
#include "platform/linux/PathMapper.h"

namespace ver2 {

namespace {
// Raises err::InvalidCall; being [[noreturn]], it lets callers that have a return type end without
// a return statement.
[[noreturn]] void notYet() { raise(err::InvalidCall, "Not available", "Ver2"); }
}  // namespace

std::string toNativePath(const std::string& p) { return p; }
// Any name is accepted unchecked. Both handles stay null, which is fine while the conversions
// below only copy bytes and the destructor closes nothing.
CodePage::CodePage(std::string name) : name_(std::move(name)), toUtf8_(nullptr), fromUtf8_(nullptr) {}
CodePage::CodePage() : CodePage("WINDOWS-1252") {}
CodePage::~CodePage() = default;
// No conversion takes place: a byte 0xE4 comes out as the single byte 0xE4, which is not UTF-8 on
// its own.
std::string CodePage::toUtf8(std::string_view b) const { return std::string(b); }
std::string CodePage::fromUtf8(std::string_view t) const { return std::string(t); }
std::optional<std::string> LinuxEnvironment::get(const std::string&) { return std::nullopt; }
DateTime SystemClock::now() { return {}; }
// Returns at once, so a loop that relies on it for pacing spins.
void SystemClock::sleep(int) {}
DateTime fromUnix(int64_t, int64_t) { return {}; }
std::unique_ptr<FileSystemObject> LinuxScripting::createObject(const std::string&) { notYet(); }
// Empty, but it must be defined before the destructor below, because unique_ptr needs a complete
// type to delete impl_.
struct ProfileReader::Impl {};
ProfileReader::ProfileReader(const CodePage&, std::size_t) {}
ProfileReader::~ProfileReader() = default;
// The caller's default comes back whatever the file holds.
int32_t ProfileReader::getInt(const std::string&, const std::string&, int32_t d, const std::string&) { return d; }
std::string ProfileReader::getString(const std::string&, const std::string&, const std::string&, int, const std::string&) { return {}; }
struct LinuxFiles::Impl {};
LinuxFiles::LinuxFiles() = default;
LinuxFiles::~LinuxFiles() = default;
int16_t LinuxFiles::getAttributes(const std::string&) { notYet(); }
void LinuxFiles::setAttributesNormal(const std::string&) { notYet(); }
bool LinuxFiles::isPlainFile(const std::string&) { return false; }
std::unique_ptr<TextReader> LinuxFiles::openText(const std::string&) { notYet(); }
Picture FilePictureLoader::load(const std::string& path) {
    // An empty path is a valid request and gives a picture with an empty path; other paths raise.
    if (path.empty()) return std::make_shared<PictureData>(path);
    notYet();
}

}  // namespace ver2
