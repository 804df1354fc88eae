#pragma once
// Reading and writing INI files by the Windows private-profile rules, so a
// Settings.ini edited on either platform reads the same on both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marshdash {

// Copies the value of `key` in `section` (or the default) into `buffer`:
// at most size - 1 characters and a terminating zero. Returns the count
// copied, zero excluded. Size 0 copies nothing.
uint32_t getProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* path);

// The value as a decimal number with an optional sign, wrapped to 32 bits.
uint32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path);

// Sets the key, adding it, its section or the whole file when missing. The
// file is replaced atomically; every other byte of it is kept. When no
// temporary file can be made beside it (a read-only folder), the file is
// rewritten in place and synced instead. The value is written so that it
// reads back as given: one with a blank at either end or in matching quotes
// goes into a further pair of double quotes. Where a section or key is
// given twice, the copy a read finds is the one changed.
bool writeProfileString(const char* section, const char* key, const char* value, const char* path);

// A settings file's text, read once, for several look-ups by the rules of
// getProfileString and getProfileInt (the first copy of a section or key
// counts).
class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(std::string text);
    // The file's text; empty when it is missing or not read (readProfileFile).
    static ProfileText read(const char* path);

    bool find(std::string_view section, std::string_view key, std::string& value) const;
    std::string string(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    uint32_t number(std::string_view section, std::string_view key, int32_t defaultValue) const;
    bool hasSection(std::string_view section) const;
    // Every section header's name in file order, a section given twice twice.
    std::vector<std::string> sections() const;
    // How often the key is given in the section as a read finds it.
    int copiesOf(std::string_view section, std::string_view key) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// One change of a settings file, for writeProfileChanges.
struct ProfileChange {
    std::string section;
    std::string key;   // unless the whole section
    std::optional<std::string> value;   // a key's new value; none removes the key
    std::vector<std::pair<std::string, std::string>> keys;   // the whole section's keys; none removes it
    bool wholeSection = false;

    static ProfileChange setKey(std::string section, std::string key, std::string value);
    // Every copy of the key in the section a read finds.
    static ProfileChange removeKey(std::string section, std::string key);
    // The section's keys and comments give way to these, in place; the section
    // is added when missing.
    static ProfileChange replaceSection(std::string section, std::vector<std::pair<std::string, std::string>> keys);
    // Every copy of the section.
    static ProfileChange removeSection(std::string section);
};

// Makes the changes in order and replaces the file once, as
// writeProfileString does. When any change would break the file's structure
// nothing is written: false.
bool writeProfileChanges(const std::vector<ProfileChange>& changes, const char* path);

// The changes to make given the file as it is now; false makes none.
using ProfilePlan = std::function<bool(const ProfileText& now, std::vector<ProfileChange>& changes)>;

// Reads the file, asks `plan` for the changes against its text as it is at
// this moment, and makes them in one replace as writeProfileChanges does.
// Every write through this layer holds a lock on the file's folder from the
// read to the replace, so none of another thread or process comes between.
// True when written, or when the plan asked for no change.
bool updateProfile(const char* path, const ProfilePlan& plan);

// Sets several keys of one section in a single replace of the file: all of
// them or, on failure, none.
bool writeProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                         const char* path);

// The largest file read as settings; a larger one counts as missing.
constexpr size_t PROFILE_SIZE_LIMIT = 1u << 20;

// The whole text of `path` when it is a regular file of at most
// PROFILE_SIZE_LIMIT bytes. A pipe, a device, a folder or a larger file
// count as missing: false, and nothing is opened for long or read from it.
bool readProfileFile(const char* path, std::string& text);

// Removes the temporary files that an interrupted replace of `path` left
// beside it, those whose process is gone; nothing else.
void removeStaleTempFiles(const char* path);

}   // namespace marshdash
