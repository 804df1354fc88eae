#include "app/profile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/folder_lock.h"
#include "tests/support/processes.h"
#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

class Profile : public ::testing::Test {
protected:
    TempDir dir_;
    std::string ini_ = dir_.file("test.ini");

    std::string read(const char* section, const char* key, const char* def) {
        char buffer[256];
        const uint32_t n = getProfileString(section, key, def, buffer, sizeof buffer, ini_.c_str());
        EXPECT_EQ(n, std::strlen(buffer));
        return buffer;
    }
};

struct ReadCase {
    const char* file;   // nullptr: no file
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

const ReadCase readCases[] = {
    {nullptr, "S", "k", "dflt", "dflt"},
    {"[S]\nk=v", "S", "k", "d", "v"},
    {"[S]\r\nk=v\r\n", "S", "k", "d", "v"},
    {"[T]\rx=1\r[S]\rk=v\r", "S", "k", "d", "v"},
    {"[S]\n;k=v\n", "S", "k", "d", "d"},
    {"[S]\n \t; k=v\n", "S", "k", "d", "d"},
    {"[S]\nk=5000 ; port\n", "S", "k", "d", "5000 ; port"},
    {"[S]\n#k=v\n", "S", "#k", "d", "v"},
    {"[S]\n#k=v\n", "S", "k", "d", "d"},
    {" \t[ S \t] trailing text\nk=v\n", "S", "k", "d", "v"},
    {"[S\nk=v\n", "S", "k", "d", "v"},
    {"[a]b]\nk=v\n", "a", "k", "d", "v"},
    {"k=v\n[S]\n", "S", "k", "d", "d"},
    {"k=v\n[S]\n", "", "k", "d", "d"},
    {"[]\nk=v\n", "", "k", "d", "v"},
    {"[S]\n \t k \t= \t v  x \t\n", "S", "k", "d", "v  x"},
    {"[S]\nk=a=b\n", "S", "k", "d", "a=b"},
    {"[S]\nk=\"a b\"\n", "S", "k", "d", "a b"},
    {"[S]\nk=' a '\n", "S", "k", "d", " a "},
    {"[S]\nk=\"a'\n", "S", "k", "d", "\"a'"},
    {"[S]\nk=\"\"x\"\"\n", "S", "k", "d", "\"x\""},
    {"[S]\nk=\"\n", "S", "k", "d", "\""},
    {"[S]\nk=\"\"\n", "S", "k", "d", ""},
    {"[S]\nno equals sign\nk=v\n", "S", "k", "d", "v"},
    {"[Sec]\nKey=v\n", "sEC", "kEY", "d", "v"},
    {"[S]\nk=v\n", "  S ", " k  ", "d", "v"},
    {"[S]\nk=v\n", "\tS", "k", "d", "d"},
    {"[S]\nk=v\n", "S", "k\t", "d", "d"},
    {"[S]\nk=1\nK=2\n", "S", "k", "d", "1"},
    {"[S]\na=1\n[T]\n[S]\nk=2\n", "S", "k", "d", "d"},
    {"[S]\na=1\n[T]\n[S]\nk=2\n", "S", "a", "d", "1"},
    {"[T]\nk=v\n[S]\n", "S", "k", "d", "d"},
    {"[S]\nk=\n", "S", "k", "d", ""},
    {"[S]\n", "S", "k", nullptr, ""},
    {"[S]\n", "S", "k", " d  ", " d"},
    {"[S]\n", nullptr, "k", "d", "d"},
    {"[S]\nk=v\n", "S", nullptr, "d", "d"},
};

TEST_F(Profile, ReadsByTheRules) {
    for (const ReadCase& c : readCases) {
        std::filesystem::remove(ini_);
        if (c.file) writeFile(ini_, c.file);
        EXPECT_EQ(read(c.section, c.key, c.def), c.expected)
            << "file " << testing::PrintToString(c.file ? c.file : "(none)") << " [" << (c.section ? c.section : "null")
            << "] " << (c.key ? c.key : "null");
    }
}

struct CutCase {
    bool fromFile;   // the value comes from the file, else from the default
    uint32_t size;
    uint32_t count;
};

TEST_F(Profile, CopiesAtMostSizeMinusOneAndAZero) {
    writeFile(ini_, "[S]\nk=abcdef\n");
    const CutCase cases[] = {{true, 100, 6},  {true, 7, 6},  {true, 6, 5},  {true, 1, 0}, {true, 0, 0},
                             {false, 100, 6}, {false, 4, 3}, {false, 1, 0}, {false, 0, 0}};
    for (const CutCase& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        const uint32_t n = getProfileString("S", c.fromFile ? "k" : "none", "abcdef", buffer, c.size, ini_.c_str());
        EXPECT_EQ(n, c.count) << c.size;
        if (c.size > 0) {
            EXPECT_EQ(std::string(buffer), std::string("abcdef", c.count)) << c.size;
        }
        for (uint32_t i = c.size == 0 ? 0 : c.count + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written with size " << c.size;
    }
    EXPECT_EQ(getProfileString("S", "k", "d", nullptr, 10, ini_.c_str()), 0u);
}

struct IntCase {
    const char* line;   // nullptr: no key
    int32_t def;
    uint32_t expected;
};

TEST_F(Profile, ReadsIntegers) {
    const IntCase cases[] = {
        {"k=42", 7, 42},
        {"k=-1", 7, 4294967295u},
        {"k=+7", 0, 7},
        {"k=12abc", 7, 12},
        {"k=abc", 7, 0},
        {"k=-", 7, 0},
        {"k=+", 7, 0},
        {"k= 15 ", 7, 15},
        {"k=\"8\"", 7, 8},
        {"k=0x10", 7, 0},
        {"k=4294967297", 7, 1},
        {"k=-2147483648", 7, 2147483648u},
        {"k=99999999999999999999", 7, 1661992959u},
        {"k=", 7, 7},
        {"k=\"\"", 7, 7},
        {nullptr, 7, 7},
        {nullptr, -5, 4294967291u},
    };
    for (const IntCase& c : cases) {
        writeFile(ini_, std::string("[S]\n") + (c.line ? c.line : "other=1") + "\n");
        EXPECT_EQ(getProfileInt("S", "k", c.def, ini_.c_str()), c.expected) << (c.line ? c.line : "(no key)");
    }
    EXPECT_EQ(getProfileInt("S", "k", 3, dir_.file("missing.ini").c_str()), 3u);
}

struct WriteCase {
    const char* before;   // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

const WriteCase writeCases[] = {
    {nullptr, "S", "k", "v", "[S]\nk=v\n"},
    {"", "S", "k", "v", "[S]\nk=v\n"},
    {nullptr, "  S ", " k ", "v", "[S]\nk=v\n"},
    {"[S]\nk=1\n", "S", "k", "2", "[S]\nk=2\n"},
    {"[S]\n \tK = 1 \nx=3\n", "S", "k", "22", "[S]\nK=22\nx=3\n"},
    {"[S]\nk=1", "S", "k", "2", "[S]\nk=2"},
    {"[S]\nk=1\n", "S", "k", "  x ", "[S]\nk=\"  x \"\n"},
    {"[S]\na=1\n\n[T]\nb=2\n", "S", "k", "v", "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
    {"[S]\na=1", "S", "k", "v", "[S]\na=1\nk=v\n"},
    {"[S]", "S", "k", "v", "[S]\nk=v\n"},
    {"[T]\nb=2", "S", "k", "v", "[T]\nb=2\n[S]\nk=v\n"},
    {"[T]\nb=2\n\n", "S", "k", "v", "[T]\nb=2\n\n[S]\nk=v\n"},
    {"[T]\r\nb=2\r\n", "S", "k", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
    {"[T]\r\nb=2", "S", "k", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
    {"[S]\r\nk=1\r\nz=0\r\n", "S", "k", "22", "[S]\r\nk=22\r\nz=0\r\n"},
    {"[S]\ra=1\r", "S", "k", "v", "[S]\ra=1\rk=v\r"},
    {"[S]\nk=1\nk=2\n[S]\nk=3\n", "S", "k", "9", "[S]\nk=9\nk=2\n[S]\nk=3\n"},
    {"[S]\na=1\n[S]\nb=2\n", "S", "k", "v", "[S]\na=1\nk=v\n[S]\nb=2\n"},
    {"; top\r\n[S]\r\n# hash\r\njunk line\r\n", "S", "k", "v", "; top\r\n[S]\r\n# hash\r\njunk line\r\nk=v\r\n"},
    {"[S]\n;k=1\n", "S", "k", "v", "[S]\n;k=1\nk=v\n"},
    {"[s] c\nK=1\n", "S", "k", "v", "[s] c\nK=v\n"},
    {"k=top\n[S]\n", "S", "k", "v", "k=top\n[S]\nk=v\n"},
    {"[S]\nk=\"q\"\n", "S", "k", "\"r\"", "[S]\nk=\"\"r\"\"\n"},
};

TEST_F(Profile, WritesByTheRules) {
    for (const WriteCase& c : writeCases) {
        std::filesystem::remove(ini_);
        if (c.before) writeFile(ini_, c.before);
        EXPECT_TRUE(writeProfileString(c.section, c.key, c.value, ini_.c_str()));
        EXPECT_EQ(readFile(ini_), c.after) << "before " << testing::PrintToString(c.before ? c.before : "(none)");
    }
}

TEST_F(Profile, RemovesKeysAndReplacesOrRemovesWholeSections) {
    using Keys = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* before;
        ProfileChange change;
        const char* after;
    } cases[] = {
        {"[S]\na=1\nk=2\n[T]\n", ProfileChange::removeKey("S", "K"), "[S]\na=1\n[T]\n"},
        {"[S]\na=1\n", ProfileChange::removeKey("S", "k"), "[S]\na=1\n"},
        {"[A]\nx=1\n[S]\n; old\na=1\n\n[T]\nb=2\n", ProfileChange::replaceSection("s", Keys{{"c", "3"}, {"d", ""}}),
         "[A]\nx=1\n[S]\nc=3\nd=\n\n[T]\nb=2\n"},
        {"[S]", ProfileChange::replaceSection("S", Keys{{"c", "3"}}), "[S]\nc=3\n"},
        {"[A]\r\nx=1", ProfileChange::replaceSection("S", Keys{{"c", "3"}}), "[A]\r\nx=1\r\n[S]\r\nc=3\r\n"},
        {"[A]\nx=1\n[S]\na=1\n\n[T]\nb=2\n", ProfileChange::removeSection("S"), "[A]\nx=1\n\n[T]\nb=2\n"},
        {"[A]\nx=1\n", ProfileChange::removeSection("S"), "[A]\nx=1\n"},
        // Every copy goes, so no hidden one comes into effect.
        {"[S]\nk=1\na=2\nK=3\n[S]\nk=4\n", ProfileChange::removeKey("S", "k"), "[S]\na=2\n[S]\nk=4\n"},
        {"[S]\na=1\n[T]\nb=2\n[s]\nc=3\n", ProfileChange::removeSection("S"), "[T]\nb=2\n"},
    };
    for (const auto& c : cases) {
        writeFile(ini_, c.before);
        EXPECT_TRUE(writeProfileChanges({c.change}, ini_.c_str()));
        EXPECT_EQ(readFile(ini_), c.after) << c.before;
    }
    // One change that would break the file stops them all.
    writeFile(ini_, "[S]\na=1\n");
    EXPECT_FALSE(writeProfileChanges(
        {ProfileChange::setKey("S", "a", "2"), ProfileChange::replaceSection("T", Keys{{"k", "x\ny"}})}, ini_.c_str()));
    EXPECT_EQ(readFile(ini_), "[S]\na=1\n");
}

// As given, blanks and quotes at the ends too: such a value is written in a
// further pair of quotes, which a read takes off.
TEST_F(Profile, WrittenValueReadsBack) {
    for (const char* value : {"0", "-17", "127.0.0.1", "a b", "", "'Ann'", "\"Bob\"", "\"\"", "''", "'", "\"", "x'",
                              "'a\"", " a ", "\tx", " 'q' ", "\"\"x\"\""}) {
        ASSERT_TRUE(writeProfileString("GameInfo", "HighScore", value, ini_.c_str()));
        EXPECT_EQ(read("GameInfo", "HighScore", "dflt"), value);
    }
}

TEST_F(Profile, RefusesWritesThatWouldNotReadBack) {
    const char* before = "[S]\nk=1\n";
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{nullptr, "k", "v"}, {"S", nullptr, "v"}, {"S", "k", nullptr}, {"S", "k", "a\nb"}, {"S", "k", "a\rb"},
                 {"S\n", "k", "v"},   {"S]", "k", "v"},    {"S", "k=x", "v"},   {"S", ";k", "v"},   {"S", "[k", "v"}};
    for (const Bad& c : cases) {
        writeFile(ini_, before);
        EXPECT_FALSE(writeProfileString(c.section, c.key, c.value, ini_.c_str()));
        EXPECT_EQ(readFile(ini_), before);
    }
    EXPECT_FALSE(writeProfileString("S", "k", "v", nullptr));
}

TEST_F(Profile, ReplacesAtomicallyKeepingPermissions) {
    writeFile(ini_, "[S]\nk=1\n");
    ASSERT_EQ(chmod(ini_.c_str(), 0640), 0);
    ASSERT_TRUE(writeProfileString("S", "k", "2", ini_.c_str()));
    struct stat info;
    ASSERT_EQ(stat(ini_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Nothing is left beside the file.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path)) {
        EXPECT_EQ(entry.path().filename(), "test.ini");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(Profile, WritesThroughALink) {
    const std::string target = dir_.file("real.ini");
    writeFile(target, "[S]\nk=1\n");
    ASSERT_EQ(symlink(target.c_str(), ini_.c_str()), 0);
    ASSERT_TRUE(writeProfileString("S", "k", "2", ini_.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(ini_));
    EXPECT_EQ(readFile(target), "[S]\nk=2\n");
}

TEST_F(Profile, FailedWriteChangesNothing) {
    const std::string sub = dir_.file("sub");
    std::filesystem::create_directory(sub);
    EXPECT_FALSE(writeProfileString("S", "k", "v", dir_.file("none/test.ini").c_str()));
    EXPECT_FALSE(writeProfileString("S", "k", "v", sub.c_str()));
    EXPECT_FALSE(writeProfileString("S", "k", "v", ""));
    EXPECT_TRUE(std::filesystem::is_empty(sub));
}

// A folder where no temporary file can be made: a writable file is rewritten
// in place, a read-only one and a new one are refused.
TEST_F(Profile, ReadOnlyFolderRewritesAWritableFileInPlace) {
    writeFile(ini_, "[S]\nk=1\nlonger=line to cut away\n");
    ASSERT_EQ(chmod(ini_.c_str(), 0666), 0);
    struct stat before;
    ASSERT_EQ(stat(ini_.c_str(), &before), 0);
    ASSERT_EQ(chmod(dir_.path.c_str(), 0555), 0);
    const std::string fresh = dir_.file("new.ini");
    EXPECT_EQ(asUnprivileged([&] {
                  return writeProfileString("S", "k", "22", ini_.c_str()) &&
                         !writeProfileString("S", "k", "2", fresh.c_str());
              }),
              1);
    chmod(dir_.path.c_str(), 0700);
    EXPECT_EQ(readFile(ini_), "[S]\nk=22\nlonger=line to cut away\n");
    struct stat after;
    ASSERT_EQ(stat(ini_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    ASSERT_EQ(chmod(ini_.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.path.c_str(), 0555), 0);
    EXPECT_EQ(asUnprivileged([&] { return writeProfileString("S", "k", "3", ini_.c_str()) ? 1 : 0; }), 0);
    chmod(dir_.path.c_str(), 0700);
    EXPECT_EQ(readFile(ini_), "[S]\nk=22\nlonger=line to cut away\n");
}

// Anyone who may read a folder may lock it: a lock another user keeps on
// the settings file's folder holds a save up for a while, never for good.
TEST_F(Profile, ALockAnotherUserKeepsOnTheFolderDoesNotStopASave) {
    writeFile(ini_, "[S]\nk=1\n");
    ASSERT_EQ(chmod(dir_.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(ini_.c_str(), 0666), 0);
    const FolderLock held(dir_.path);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(asUnprivileged([&] {
                  alarm(120);   // a save that waits for good fails the test rather than hang it
                  return writeProfileString("S", "k", "2", ini_.c_str()) ? 1 : 0;
              }),
              1);
    chmod(dir_.path.c_str(), 0700);
    EXPECT_EQ(readFile(ini_), "[S]\nk=2\n");
}

// Only a regular file of bounded size is settings: anything else reads as
// missing at once and is never written through.
TEST_F(Profile, ReadsAndWritesOnlyARegularFileOfBoundedSize) {
    const std::string padding = "[S]\nk=5\n;";
    const std::string atLimit = padding + std::string(PROFILE_SIZE_LIMIT - padding.size() - 1, 'x') + "\n";
    writeFile(ini_, atLimit);
    EXPECT_EQ(getProfileInt("S", "k", 7, ini_.c_str()), 5u);

    const std::string fifo = dir_.file("fifo.ini"), zero = dir_.file("zero.ini"), folder = dir_.file("folder.ini"),
                      large = dir_.file("large.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    std::filesystem::create_directory(folder);
    writeFile(large, atLimit + "\n");
    for (const std::string& path : {fifo, zero, folder, large}) {
        EXPECT_EQ(getProfileInt("S", "k", 7, path.c_str()), 7u) << path;
        EXPECT_FALSE(writeProfileString("S", "k", "9", path.c_str())) << path;
    }
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(zero));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(readFile(large), atLimit + "\n");
}

// Temporary files that a killed save left behind go at the next save: ours
// of processes that are gone, nothing else.
TEST_F(Profile, SaveRemovesOnlyOurLeftoversOfEndedProcesses) {
    writeFile(ini_, "[S]\nk=1\n");
    const std::string gone = std::to_string(goneProcess());
    const std::string alive = std::to_string(getppid());
    const std::string removed[] = {"test.ini." + gone + ".0.tmp", "test.ini." + gone + ".17.tmp",
                                   "test.ini." + std::to_string(getpid()) + ".0.tmp"};
    const std::string kept[] = {"test.ini." + alive + ".0.tmp", "other.ini." + gone + ".0.tmp",
                                "test.ini." + gone + ".tmp",    "test.ini." + gone + ".0.tmp.bak",
                                "test.ini.x" + gone + ".0.tmp", "test.ini." + gone + ".0"};
    for (const std::string& name : removed) writeFile(dir_.file(name), "partial");
    for (const std::string& name : kept) writeFile(dir_.file(name), "partial");
    const std::string folder = dir_.file("test.ini." + gone + ".1.tmp");
    std::filesystem::create_directory(folder);

    ASSERT_TRUE(writeProfileString("S", "k", "2", ini_.c_str()));
    for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(dir_.file(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir_.file(name))) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(readFile(ini_), "[S]\nk=2\n");
}

}   // namespace
