#include "platform/desktop/ParsedFileCache.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::parsedFileCacheTests {
namespace {

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A file changed less than the settling time before now may change again and keep its times on a file
// system that stamps whole seconds: what was read of it must not answer for it yet.
TEST(ParsedFileCache, KeepsWhatItReadOnlyOfAFileWhoseTimesHaveSettled)
{
    test::TemporaryDirectory root;
    const auto path = root.write("entry.desktop", "[Desktop Entry]\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    const auto changed = std::max(nanoseconds(status.st_mtim), nanoseconds(status.st_ctim));

    struct Case {
        std::string moment;
        std::int64_t now;
        bool kept;
    };
    const std::vector<Case> cases {
        { "in the tick it was written", changed, false },
        { "a second later", changed + 1'000'000'000, false },
        { "just short of the settling time", changed + FileContentIdentity::settledNanoseconds, false },
        { "past the settling time", changed + FileContentIdentity::settledNanoseconds + 1, true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.moment);
        int parses = 0;
        ParsedFileCache<std::string> cache([&](int fd) -> std::optional<std::string> {
            ++parses;
            char buffer[64];
            const auto count = ::read(fd, buffer, sizeof buffer);
            return count < 0 ? std::nullopt : std::optional(std::string(buffer, static_cast<std::size_t>(count)));
        });
        for (int read = 0; read < 2; ++read)
            EXPECT_EQ(cache.read(path, row.now), "[Desktop Entry]\n");
        EXPECT_EQ(cache.count(), row.kept ? 1u : 0u);
        EXPECT_EQ(parses, row.kept ? 1 : 2);
    }
}

}
}
