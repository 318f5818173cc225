#include "app/state/windows/EditorFileIdentity.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_set>

namespace kestrovane::EditorFileIdentityTests {

Url fileUrl(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

TEST(EditorFileIdentity, NamesOneFileWhateverPathReachesIt)
{
    test::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "Demo.kestrovane");
    std::filesystem::create_directory_symlink(folder / "Demo.kestrovane", folder / "Link.kestrovane");
    std::filesystem::create_directory(folder / "Other.kestrovane");

    const auto identity = EditorFileIdentity::of(fileUrl(folder / "Demo.kestrovane"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(EditorFileIdentity::of(fileUrl(folder / "Link.kestrovane")), identity);
    EXPECT_EQ(EditorFileIdentity::of(fileUrl(folder / "sub/../Demo.kestrovane")), identity);
    EXPECT_NE(EditorFileIdentity::of(fileUrl(folder / "Other.kestrovane")), identity);
    const std::unordered_set<EditorFileIdentity> set { *identity, *EditorFileIdentity::of(fileUrl(folder / "Link.kestrovane")) };
    EXPECT_EQ(set.size(), 1u);
}

TEST(EditorFileIdentity, IsAbsentForWhatCannotBeExamined)
{
    test::TemporaryDirectory folder;
    std::filesystem::create_symlink(folder / "a", folder / "b");
    std::filesystem::create_symlink(folder / "b", folder / "a");
    std::filesystem::create_symlink(folder / "gone", folder / "dangling");

    EXPECT_FALSE(EditorFileIdentity::of(fileUrl(folder / "missing.kestrovane")));
    EXPECT_FALSE(EditorFileIdentity::of(fileUrl(folder / "dangling")));
    EXPECT_FALSE(EditorFileIdentity::of(fileUrl(folder / "a")));
    EXPECT_FALSE(EditorFileIdentity::of(*Url::fromString("https://example.com/Demo.kestrovane")));
}

TEST(EditorFileIdentity, ReusedNumbersOfAnotherBirthAreAnotherFile)
{
    const EditorFileIdentity born { 3, 9, 100 };
    EXPECT_EQ(born, (EditorFileIdentity { 3, 9, 100 }));
    EXPECT_EQ(born, (EditorFileIdentity { 3, 9, std::nullopt }));
    EXPECT_NE(born, (EditorFileIdentity { 3, 9, 101 }));
    EXPECT_NE(born, (EditorFileIdentity { 4, 9, 100 }));
    EXPECT_EQ(std::hash<EditorFileIdentity> {}(born), std::hash<EditorFileIdentity> {}(EditorFileIdentity { 3, 9, 101 }));
}

}
