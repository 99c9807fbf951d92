/*
 * Builds the INI text of the monitor's values and swaps it onto disk in place of the old file.
 * render() produces the bytes, converting message texts through a CodePage whose name
 * knownCodePage() can check first; writeAtomically() puts bytes under the final name and reports a
 * failed system call as text. removeLeftovers() searches by the same "." + name + "." prefix that
 * writeAtomically() gives its temporary files, so the two must change together.
 */
#include "monitor/ValuesFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"

namespace ver2::monitor {

std::string knownCodePage(const std::string& name) {
    if (!CodePage::isKnown(name))
        throw std::runtime_error("unknown code page '" + name + "' (see iconv --list)");
    return name;
}

std::string render(const ValuesContent& c, const CodePage& codePage) {
    std::string s = std::string("[") + kSection + "]\n";
    const auto line = [&s](const std::string& key, const std::string& value) {
        s += key + "=" + value + "\n";
    };
    // An item without a status gets no line at all, so an absent key is different from a status of
    // 0.
    for (int i = 0; i < kItemCount; ++i)
        if (c.status[i]) line(kItemKeys[i], std::to_string(*c.status[i]));
    if (c.charge) line("UPS_STATE_OF_CHARGE", std::to_string(*c.charge));
    line("NO_OF_MESSAGES", std::to_string(c.messages.size()));
    for (std::size_t n = 0; n < c.messages.size(); ++n) {
        std::string text = c.messages[n].text;
        for (char& ch : text)
            if (ch == '\n' || ch == '\r') ch = ' ';  // one line per entry
        // The remainder keeps a non-negative symbol to one digit, so the text starts at the second
        // byte: symbol 12 with "Fan" gives "2Fan".
        std::string value = std::to_string(c.messages[n].symbol % 10) + codePage.fromUtf8(text);
        if (value.size() > 254) value.resize(254);
        line("MESSAGE_" + std::to_string(n + 1), value);
    }
    return s;
}

std::optional<std::filesystem::path> tempDirectory() {
    const std::optional<std::string> value = LinuxEnvironment().get("Temp");
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(toNativePath(*value)).lexically_normal();
}

std::string writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    // The temporary file shares the directory because rename() cannot cross file systems.
    // mkstemp() replaces the six X in place, so temp then holds the real name.
    std::string temp = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
    std::string error;
    size_t done = 0;
    while (error.empty() && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write (EINTR) is no error: done stays as it is and the loop tries the
        // same bytes again.
        if (n < 0 && errno != EINTR) error = std::string("write failed: ") + std::strerror(errno);
        if (n > 0) done += static_cast<size_t>(n);
    }
    // mkstemp() creates the file with mode 0600, which would keep other users from reading it
    // after the rename.
    if (error.empty() && fchmod(fd, 0644) != 0)
        error = std::string("chmod failed: ") + std::strerror(errno);
    if (error.empty() && fsync(fd) != 0)
        error = std::string("fsync failed: ") + std::strerror(errno);
    if (close(fd) != 0 && error.empty())
        error = std::string("close failed: ") + std::strerror(errno);
    if (error.empty() && std::rename(temp.c_str(), file.c_str()) != 0)
        error = "cannot replace " + file.string() + ": " + std::strerror(errno);
    if (!error.empty()) {
        unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk with the directory.
    if (const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return "";
}

void removeLeftovers(const std::filesystem::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            std::filesystem::remove(e.path(), ec);
}

}  // namespace ver2::monitor
