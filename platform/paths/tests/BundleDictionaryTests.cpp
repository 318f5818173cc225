#include "platform/paths/BundleDictionary.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundleDictionaryTests {

using namespace kestrovane;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Descriptors open in this process, to see that a read leaves none behind.
std::size_t openDescriptorCount()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

}

TEST(BundleDictionary, ReadsOnlyARegularBoundedJsonObject)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        // Nothing for an absent file, else whether it reads.
        std::optional<bool> reads;
    };
    const std::vector<Case> cases {
        { "a dictionary", [](const fs::path& f) { write(f, R"({"CFBundleIdentifier":"com.velunor.Kestrovane","n":1})"); }, true },
        { "at the bound", [](const fs::path& f) {
             const std::string head = R"({"CFBundleIdentifier":"com.velunor.Kestrovane","pad":")";
             write(f, head + std::string(BundleDictionary::maximumSize - head.size() - 2, 'x') + "\"}");
         }, true },
        { "no file", [](const fs::path&) {}, std::nullopt },
        { "beyond the bound", [](const fs::path& f) { write(f, "{\"pad\":\"" + std::string(BundleDictionary::maximumSize, 'x') + "\"}"); }, false },
        { "malformed", [](const fs::path& f) { write(f, R"({"CFBundleIdentifier":)"); }, false },
        { "an array", [](const fs::path& f) { write(f, R"(["CFBundleIdentifier"])"); }, false },
        { "a symbolic link to a good file", [](const fs::path& f) {
             write(f.parent_path() / "real.json", R"({"CFBundleIdentifier":"com.velunor.Kestrovane"})");
             fs::create_symlink("real.json", f);
         }, false },
        { "a folder", [](const fs::path& f) { fs::create_directories(f); }, false },
        // Opened without blocking: a FIFO nobody writes must not hang the reader.
        { "a FIFO", [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kestrovane::test::TemporaryDirectory tree;
        const auto file = BundleDictionary::file(tree.path());
        EXPECT_EQ(file, tree.path() / BundleDictionary::relativePath);
        c.make(file);
        const auto before = openDescriptorCount();
        if (!c.reads) {
            EXPECT_FALSE(BundleDictionary::readFile(file));
        } else if (*c.reads) {
            auto strings = BundleDictionary::readFile(file);
            ASSERT_TRUE(strings);
            EXPECT_EQ(strings->at("CFBundleIdentifier"), "com.velunor.Kestrovane");
            EXPECT_FALSE(strings->contains("n"));
        } else {
            EXPECT_THROW(BundleDictionary::readFile(file), BundleDictionaryError);
        }
        EXPECT_EQ(BundleDictionary::string(tree.path(), BundleDictionary::identifierKey).has_value(), c.reads.value_or(false));
        EXPECT_EQ(openDescriptorCount(), before);
    }
}

TEST(BundleDictionary, ReadsAnOpenFileFromItsStart)
{
    kestrovane::test::TemporaryDirectory folder;
    const auto file = folder.path() / "info.json";
    write(file, R"({"CFBundleExecutable":"kestrovane"})");
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char skipped[4];
    ASSERT_EQ(::read(fd, skipped, sizeof skipped), 4);
    EXPECT_EQ(BundleDictionary::decode(BundleDictionary::readBytes(fd)).at(std::string(BundleDictionary::executableKey)), "kestrovane");
    ::close(fd);
}

}
