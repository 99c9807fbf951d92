#include "monitor/ValuesFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace ver2::monitor {
namespace {

std::string convert(void* handle, std::string_view in, bool fromUtf8) {
    auto cd = static_cast<iconv_t>(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[512];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // Not representable or not valid: one "?" for the whole character, then go on.
        out += '?';
        size_t skip = 1;
        if (fromUtf8)
            while (skip < left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        src += skip, left -= skip;
    }
    return out;
}

}  // namespace

Encoder::Encoder(const std::string& codepage) {
    to_ = iconv_open(codepage.c_str(), "UTF-8");
    from_ = iconv_open("UTF-8", codepage.c_str());
    if (to_ == reinterpret_cast<void*>(-1) || from_ == reinterpret_cast<void*>(-1)) {
        if (to_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(to_));
        if (from_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(from_));
        throw std::runtime_error("unknown code page '" + codepage + "' (see iconv --list)");
    }
}

Encoder::~Encoder() {
    iconv_close(static_cast<iconv_t>(to_));
    iconv_close(static_cast<iconv_t>(from_));
}

std::string Encoder::encode(std::string_view utf8) const {
    return convert(to_, utf8, true);
}
std::string Encoder::decode(std::string_view bytes) const {
    return convert(from_, bytes, false);
}

std::string render(const ValuesContent& c, const Encoder& encoder) {
    std::string s = std::string("[") + kSection + "]\n";
    const auto line = [&s](const std::string& key, const std::string& value) {
        s += key + "=" + value + "\n";
    };
    for (int i = 0; i < kItemCount; ++i)
        if (c.status[i]) line(kItemKeys[i], std::to_string(*c.status[i]));
    if (c.charge) line("UPS_STATE_OF_CHARGE", std::to_string(*c.charge));
    line("NO_OF_MESSAGES", std::to_string(c.messages.size()));
    for (std::size_t n = 0; n < c.messages.size(); ++n) {
        std::string text = c.messages[n].text;
        for (char& ch : text)
            if (ch == '\n' || ch == '\r') ch = ' ';  // one line per entry
        std::string value = std::to_string(c.messages[n].symbol % 10) + encoder.encode(text);
        if (value.size() > 254) value.resize(254);
        line("MESSAGE_" + std::to_string(n + 1), value);
    }
    return s;
}

std::optional<std::filesystem::path> tempDirectory() {
    const char* value = std::getenv("Temp");
    if (!value)
        for (char** e = environ; *e && !value; ++e)
            if (strncasecmp(*e, "Temp=", 5) == 0) value = *e + 5;
    if (!value || !*value) return std::nullopt;
    std::string p = value;
    for (char& ch : p)
        if (ch == '\\') ch = '/';
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        const std::string var = std::string("VER2_DRIVE_") + char(std::toupper(p[0]));
        const char* drive = std::getenv(var.c_str());
        p = std::string(drive && *drive ? drive : "/") + "/" + p.substr(2);
    }
    return std::filesystem::path(p).lexically_normal();
}

std::string writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    std::string temp = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
    std::string error;
    size_t done = 0;
    while (error.empty() && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = std::string("write failed: ") + std::strerror(errno);
        if (n > 0) done += static_cast<size_t>(n);
    }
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
