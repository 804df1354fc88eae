#pragma once
// A fresh folder per test under the system's temporary folder (TMPDIR when
// set), removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace marshdash::test {

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TempDir {
    std::string path;   // without a trailing '/'

    // Throws when no folder can be made, so nothing is ever written beside it.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marshdash-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    // The folder as the game's programDir holds it: with a trailing '/'.
    std::string programDir() const { return path + "/"; }
    // The game's own path, as if it had been started from this folder.
    std::string program() const { return file("marshdash"); }

    // Returns the file's path.
    std::string write(const std::string& name, const std::string& bytes) const {
        writeFile(file(name), bytes);
        return file(name);
    }
    std::string read(const std::string& name) const { return readFile(file(name)); }
    void remove(const std::string& name) const { std::filesystem::remove(file(name)); }
};

}   // namespace marshdash::test
