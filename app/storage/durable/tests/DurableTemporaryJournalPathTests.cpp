#include "app/storage/durable/DurableTemporaryJournal.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace durableTemporaryJournalPathTests {

using namespace kestrovane;

TEST(DurableTemporaryJournalPaths, LocationsUnderTheTrustedBasesAreSpelledThroughTheirRealPath)
{
    test::TemporaryDirectory folder;
    auto realHome = std::filesystem::canonical(folder.path()) / "real-home";
    auto realTemporary = std::filesystem::canonical(folder.path()) / "real-tmp";
    std::filesystem::create_directories(realHome);
    std::filesystem::create_directories(realTemporary);
    std::filesystem::create_directory_symlink(realHome, folder / "home");
    std::filesystem::create_directory_symlink(realTemporary, folder / "tmp");
    auto home = (folder / "home").string();
    auto temporary = (folder / "tmp").string();
    Paths::ScopedOverrides overrides({ .home = folder / "home", .temporaryDirectory = folder / "tmp" });

    struct Case {
        const char* name;
        std::string input;
        std::filesystem::path expected;
    };
    const std::vector<Case> cases {
        { "below home", home + "/data/Kestrovane", realHome / "data/Kestrovane" },
        { "redundant components", home + "/./data/../data//Kestrovane/", realHome / "data/Kestrovane" },
        { "home itself", home, realHome },
        { "temporary folder first", temporary + "/a", realTemporary / "a" },
        { "a name that only starts like home", home + "x/a", home + "x/a" },
        { "neither base", "/srv/x/../y", "/srv/y" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DurableTemporaryJournal::normalizeTrustedStorageBase(testCase.input), testCase.expected);
    }
}

TEST(DurableTemporaryJournalPaths, ABaseThatCannotBeResolvedStaysAsItIs)
{
    EXPECT_EQ(DurableTemporaryJournal::canonicalTrustedBase("/nonexistent/kestrovane/base"), "/nonexistent/kestrovane/base");
    Paths::ScopedOverrides overrides({ .home = "/nonexistent/home", .temporaryDirectory = "/nonexistent/tmp" });
    EXPECT_EQ(DurableTemporaryJournal::normalizeTrustedStorageBase("/nonexistent/home/a/b"), "/nonexistent/home/a/b");
}

}
