#include "app/profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace marshdash {

namespace {

// One line of the file: its text is [begin, end), the next line starts at next.
// next == end only for a last line without a line end.
struct Line {
    size_t begin;
    size_t end;
    size_t next;
};

enum class LineKind { BLANK, COMMENT, HEADER, KEY, OTHER };

struct ParsedLine {
    LineKind kind;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;   // key value, trimmed, quotes still on
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Arguments lose surrounding spaces only; a tab is part of the name.
std::string_view trimSpaces(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        size_t next = end;
        if (next < text.size()) {
            if (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n')
                next += 2;
            else
                next += 1;
        }
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

ParsedLine parseLine(std::string_view line) {
    const std::string_view body = trimBlanks(line);
    if (body.empty()) return {LineKind::BLANK, {}, {}};
    if (body.front() == ';') return {LineKind::COMMENT, {}, {}};
    if (body.front() == '[') {
        std::string_view name = body.substr(1);
        const size_t close = name.find(']');
        if (close != std::string_view::npos) name = name.substr(0, close);
        return {LineKind::HEADER, trimBlanks(name), {}};
    }
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos) return {LineKind::OTHER, {}, {}};
    return {LineKind::KEY, trimBlanks(body.substr(0, eq)), trimBlanks(body.substr(eq + 1))};
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Where a section and a key are in the file.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    size_t keyLine = 0;
    size_t headerLine = 0;
    size_t lastContentLine = 0;   // last non-blank line of the section, its header at least
    std::string_view keyName;   // the key's name as the file spells it
    std::string_view value;
};

// With matchKey false, the section alone is looked for.
Location locate(std::string_view text, const std::vector<Line>& lines, std::string_view section, std::string_view key,
                bool matchKey = true) {
    Location loc;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine p = parseLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (p.kind == LineKind::HEADER) {
            if (inSection) break;   // only the first copy of a section counts
            if (sameName(p.name, section)) {
                inSection = true;
                loc.sectionFound = true;
                loc.headerLine = i;
                loc.lastContentLine = i;
            }
            continue;
        }
        if (!inSection) continue;
        if (p.kind != LineKind::BLANK) loc.lastContentLine = i;
        if (p.kind == LineKind::KEY && matchKey && sameName(p.name, key)) {
            loc.keyFound = true;
            loc.keyLine = i;
            loc.keyName = p.name;
            loc.value = p.value;
            break;
        }
    }
    return loc;
}

// The value of the key in the text, quotes removed; false when the section or key is missing.
bool findIn(std::string_view text, std::string_view section, std::string_view key, std::string_view& value) {
    const Location loc = locate(text, splitLines(text), trimSpaces(section), trimSpaces(key));
    if (!loc.keyFound) return false;
    value = unquote(loc.value);
    return true;
}

// The same in the file; false too when the file is missing.
bool findValue(const char* section, const char* key, const char* path, std::string& text, std::string_view& value) {
    if (!section || !key || !path || !readProfileFile(path, text)) return false;
    return findIn(text, section, key, value);
}

// A number by the rules of getProfileInt.
uint32_t numberOf(std::string_view value) {
    size_t i = 0;
    bool negative = false;
    if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
        negative = value[0] == '-';
        i = 1;
    }
    uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number * 10u + static_cast<uint32_t>(value[i] - '0');
    return negative ? 0u - number : number;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The temporary file of a replace: "<target>.<pid>.<attempt>.tmp".
std::string tempName(const std::string& target, long pid, int attempt) {
    return target + "." + std::to_string(pid) + "." + std::to_string(attempt) + ".tmp";
}

// The process id in the name of one of our temporary files of `base`, or -1.
long tempFilePid(std::string_view name, std::string_view base) {
    if (name.size() <= base.size() + 1 || name.substr(0, base.size()) != base || name[base.size()] != '.') return -1;
    std::string_view rest = name.substr(base.size() + 1);
    constexpr std::string_view suffix = ".tmp";
    if (rest.size() <= suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix) return -1;
    rest.remove_suffix(suffix.size());
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 9 || dot + 1 == rest.size()) return -1;
    long pid = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (i == dot) continue;
        if (c < '0' || c > '9') return -1;
        if (i < dot) pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? pid : -1;
}

// Rewrites the file through its own descriptor: the whole new text from the
// start, the rest cut off, then synced. Only a regular file is written.
bool rewriteInPlace(const std::string& target, const std::string& data) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ok = ok && writeAll(fd, data) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Replaces the file by a temporary one in the same directory, so the old
// content stays whole until the new one is completely on disk.
bool replaceFile(const std::string& target, const std::string& data, const struct stat* old) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = tempName(target, static_cast<long>(::getpid()), attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            // No temporary file here (a read-only folder): a file that exists
            // and may be written is rewritten where it is.
            return old != nullptr && rewriteInPlace(target, data);
        }
    }
    if (fd < 0) return false;

    bool ok = true;
    if (old) {
        // Same owner when allowed, and the same permissions.
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) { /* not ours to change: keep ours */
        }
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that would break the file's structure are refused: line
// breaks anywhere, ']' in a section name, '=' in a key, a key that reads as
// a comment or a header. Blanks around a value are written as given and read
// back trimmed, as the Windows functions do.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos) return false;
    const std::string_view keyBody = trimBlanks(key);
    if (!keyBody.empty() && (keyBody.front() == ';' || keyBody.front() == '[')) return false;
    return true;
}

std::string_view lineEndOf(std::string_view text) {
    const size_t pos = text.find_first_of("\r\n");
    if (pos == std::string_view::npos) return "\n";
    if (text[pos] == '\n') return "\n";
    if (pos + 1 < text.size() && text[pos + 1] == '\n') return "\r\n";
    return "\r";
}

}   // namespace

bool readProfileFile(const char* path, std::string& text) {
    // Non-blocking, so opening a pipe cannot wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<unsigned long long>(info.st_size) <= PROFILE_SIZE_LIMIT;
    text.clear();
    char chunk[4096];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        ok = text.size() <= PROFILE_SIZE_LIMIT;   // grown since the check
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

void removeStaleTempFiles(const char* path) {
    if (path == nullptr || *path == '\0') return;
    const std::string target(path);
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        const long pid = tempFilePid(name, base);
        if (pid < 0) continue;
        // Ours while we are not writing it; another's only once its process is gone.
        if (pid != static_cast<long>(::getpid()) && !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            continue;
        struct stat info;
        const std::string full = entry.path().string();
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(full.c_str());
    }
}

uint32_t getProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* path) {
    if (!buffer || size == 0) return 0;
    std::string text;
    std::string_view result;
    if (!findValue(section, key, path, text, result)) {
        result = defaultValue ? defaultValue : "";
        while (!result.empty() && result.back() == ' ') result.remove_suffix(1);
    }
    const size_t count = result.size() < size - 1 ? result.size() : size - 1;
    std::memcpy(buffer, result.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

uint32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    std::string text;
    std::string_view value;
    if (!findValue(section, key, path, text, value) || value.empty()) return static_cast<uint32_t>(defaultValue);
    return numberOf(value);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !key || !value) return false;
    return writeProfileChanges({ProfileChange::setKey(section, key, value)}, path);
}

ProfileChange ProfileChange::setKey(std::string section, std::string key, std::string value) {
    return {std::move(section), std::move(key), std::move(value), {}, false};
}

ProfileChange ProfileChange::removeKey(std::string section, std::string key) {
    return {std::move(section), std::move(key), std::nullopt, {}, false};
}

ProfileChange ProfileChange::replaceSection(std::string section,
                                            std::vector<std::pair<std::string, std::string>> keys) {
    return {std::move(section), {}, std::nullopt, std::move(keys), true};
}

ProfileChange ProfileChange::removeSection(std::string section) {
    return {std::move(section), {}, std::nullopt, {}, true};
}

namespace {

// "[section]" and its keys at the end of the text.
void appendSection(std::string& text, std::string_view section,
                   const std::vector<std::pair<std::string_view, std::string>>& keys, std::string_view eol) {
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') text.append(eol);
    text.append("[").append(section).append("]").append(eol);
    for (const auto& [key, value] : keys) text.append(key).append("=").append(value).append(eol);
}

// The value as the file must hold it to read back as itself: one with a
// blank at either end, or in a pair of matching quotes, is put in double
// quotes, which a read takes off again (as the Windows functions do).
std::string fileValue(std::string_view value) {
    const bool blankEnd = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    if (!blankEnd && unquote(value).size() == value.size()) return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.append(1, '"').append(value).append(1, '"');
    return quoted;
}

// Removes the section's every copy, or the key's every copy in the section
// a read finds, so no hidden copy comes into effect once the one read is gone.
void removeEveryCopy(std::string& text, std::string_view section, std::string_view key, bool wholeSection) {
    for (;;) {
        const std::vector<Line> lines = splitLines(text);
        const Location loc = locate(text, lines, section, key, !wholeSection);
        if (wholeSection && loc.sectionFound) {
            const Line& last = lines[loc.lastContentLine];
            text.erase(lines[loc.headerLine].begin, last.next - lines[loc.headerLine].begin);
        } else if (!wholeSection && loc.keyFound) {
            const Line& line = lines[loc.keyLine];
            text.erase(line.begin, line.next - line.begin);
        } else {
            return;
        }
    }
}

// The text with one change made; false when the change would break the file.
bool applyChange(const ProfileChange& change, std::string& text) {
    const std::string_view section = trimSpaces(change.section);
    const std::string_view keyName = trimSpaces(change.key);
    std::vector<std::pair<std::string_view, std::string>> keys;
    if (change.wholeSection) {
        if (!writable(section, {}, {})) return false;
        for (const auto& [key, value] : change.keys) {
            const std::string_view name = trimSpaces(key);
            if (name.empty() || !writable(section, name, value)) return false;
            keys.emplace_back(name, fileValue(value));
        }
    } else {
        if (!writable(section, keyName, change.value.value_or(""))) return false;
        if (change.value) keys.emplace_back(keyName, fileValue(*change.value));
    }
    if (keys.empty()) {
        removeEveryCopy(text, section, keyName, change.wholeSection);
        return true;
    }

    const std::vector<Line> lines = splitLines(text);
    const Location loc = locate(text, lines, section, keyName, !change.wholeSection);
    const std::string_view eol = lineEndOf(text);
    if (!loc.sectionFound) {
        appendSection(text, section, keys, eol);
        return true;
    }
    const Line& last = lines[loc.lastContentLine];
    if (loc.keyFound) {
        const Line& line = lines[loc.keyLine];
        std::string keyLine;
        keyLine.append(loc.keyName).append("=").append(keys.front().second);
        text.replace(line.begin, line.end - line.begin, keyLine);
        return true;
    }
    // A new key goes after the section's last line that is not blank; a
    // whole section's lines, its header aside, give way to its new keys.
    std::string body;
    for (const auto& [key, value] : keys) body.append(key).append("=").append(value).append(eol);
    const Line& before = change.wholeSection ? lines[loc.headerLine] : last;
    std::string updated = text.substr(0, before.next);
    if (before.next == before.end) updated.append(eol);   // the file's last line, without a line end
    updated.append(body).append(text.substr(last.next));
    text = std::move(updated);
    return true;
}

// A lock on the folder a settings file is in, which every replace through
// this layer takes: one read-and-replace at a time, across processes too.
// Without a folder it may open, none is held. Anyone who may read the folder
// may lock it too, so the lock is waited for a bounded time only (a save of
// ours holds it for milliseconds): a lock held past that is not a save, and
// the replace goes on without it rather than hang the game.
constexpr int FOLDER_LOCK_WAIT_MS = 5000;
constexpr int LOCK_RETRY_MS = 5;

class FolderLock {
public:
    explicit FolderLock(const std::string& file) {
        const size_t slash = file.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int waited = 0; fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0; waited += LOCK_RETRY_MS) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= FOLDER_LOCK_WAIT_MS) break;
            ::usleep(LOCK_RETRY_MS * 1000);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}   // namespace

bool writeProfileChanges(const std::vector<ProfileChange>& changes, const char* path) {
    return updateProfile(path, [&changes](const ProfileText&, std::vector<ProfileChange>& planned) {
        planned = changes;
        return true;
    });
}

bool updateProfile(const char* path, const ProfilePlan& plan) {
    if (!path || !*path) return false;

    // A link is followed, so the file it names is replaced and the link kept.
    std::string target(path);
    struct stat linkInfo;
    if (::lstat(path, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = ::realpath(path, nullptr);
        if (!resolved) return false;
        target = resolved;
        std::free(resolved);
    }

    const FolderLock lock(target);
    std::string text;
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists) {
        // A read-only file stays as it is, as an in-place write would.
        if (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
        if (!readProfileFile(target.c_str(), text)) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    std::vector<ProfileChange> changes;
    const ProfileText now(text);
    if (!plan(now, changes)) return false;
    if (changes.empty()) return true;
    std::string updated = std::move(text);
    for (const ProfileChange& change : changes)
        if (!applyChange(change, updated)) return false;
    removeStaleTempFiles(target.c_str());
    return replaceFile(target, updated, exists ? &info : nullptr);
}

ProfileText::ProfileText(std::string text) : text_(std::move(text)) {}

ProfileText ProfileText::read(const char* path) {
    std::string text;
    if (path == nullptr || !readProfileFile(path, text)) text.clear();
    return ProfileText(std::move(text));
}

bool ProfileText::find(std::string_view section, std::string_view key, std::string& value) const {
    std::string_view found;
    if (!findIn(text_, section, key, found)) return false;
    value.assign(found);
    return true;
}

std::string ProfileText::string(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    std::string value;
    return find(section, key, value) ? value : std::string(defaultValue);
}

uint32_t ProfileText::number(std::string_view section, std::string_view key, int32_t defaultValue) const {
    std::string_view found;
    if (!findIn(text_, section, key, found) || found.empty()) return static_cast<uint32_t>(defaultValue);
    return numberOf(found);
}

bool ProfileText::hasSection(std::string_view section) const {
    return locate(text_, splitLines(text_), trimSpaces(section), {}, false).sectionFound;
}

std::vector<std::string> ProfileText::sections() const {
    std::vector<std::string> names;
    for (const Line& line : splitLines(text_)) {
        const ParsedLine p = parseLine(std::string_view(text_).substr(line.begin, line.end - line.begin));
        if (p.kind == LineKind::HEADER) names.emplace_back(p.name);
    }
    return names;
}

int ProfileText::copiesOf(std::string_view section, std::string_view key) const {
    const std::string_view wanted = trimSpaces(key);
    const std::vector<Line> lines = splitLines(text_);
    const Location loc = locate(text_, lines, trimSpaces(section), {}, false);
    int copies = 0;
    for (size_t i = loc.headerLine + 1; loc.sectionFound && i < lines.size(); ++i) {
        const ParsedLine p = parseLine(std::string_view(text_).substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (p.kind == LineKind::HEADER) break;
        if (p.kind == LineKind::KEY && sameName(p.name, wanted)) ++copies;
    }
    return copies;
}

bool writeProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                         const char* path) {
    if (!section) return false;
    std::vector<ProfileChange> changes;
    for (const auto& [key, value] : values) changes.push_back(ProfileChange::setKey(section, key, value));
    return writeProfileChanges(changes, path);
}

}   // namespace marshdash
