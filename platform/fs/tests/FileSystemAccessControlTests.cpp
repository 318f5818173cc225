#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <vector>

namespace fileSystemAccessControlTests {

using namespace kestrovane;

namespace {

// Sets an ACL from its text form; false when the file system refuses ACLs.
bool setAcl(const std::filesystem::path& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t acl = acl_from_text(text);
    if (!acl)
        return false;
    int result = acl_set_file(path.c_str(), type, acl);
    acl_free(acl);
    return result == 0;
}

FileDescriptor openEntry(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

}

TEST(FileSystemAccessControl, TellsExtendedAndUnsafeAccessLists)
{
    test::TemporaryDirectory folder;
    auto plain = folder.write("plain", "");
    auto userEntry = folder.write("user-entry", "");
    auto groupEntry = folder.write("group-entry", "");
    auto withDefault = folder / "with-default";
    auto withNamedDefault = folder / "with-named-default";
    auto withNamedGroupDefault = folder / "with-named-group-default";
    std::filesystem::create_directory(withDefault);
    std::filesystem::create_directory(withNamedDefault);
    std::filesystem::create_directory(withNamedGroupDefault);
    if (!setAcl(userEntry, "u::rw-,u:12345:r--,g::---,m::r--,o::---"))
        GTEST_SKIP() << "the file system under the temporary folder does not take ACLs";
    ASSERT_TRUE(setAcl(groupEntry, "u::rw-,g::---,g:12345:r--,m::r--,o::---"));
    ASSERT_TRUE(setAcl(withDefault, "u::rwx,g::---,o::---", ACL_TYPE_DEFAULT));
    ASSERT_TRUE(setAcl(withNamedDefault, "u::rwx,u:12345:rwx,g::---,m::rwx,o::---", ACL_TYPE_DEFAULT));
    ASSERT_TRUE(setAcl(withNamedGroupDefault, "u::rwx,g::---,g:12345:r-x,m::r-x,o::---", ACL_TYPE_DEFAULT));

    struct Case {
        const char* name;
        std::filesystem::path path;
        bool extended;
        bool unsafe;
        bool unsafeLists; // the default list counts too
    };
    for (const auto& testCase : std::vector<Case> {
             { "plain mode bits", plain, false, false, false },
             { "named user entry", userEntry, true, true, true },
             { "named group entry", groupEntry, true, true, true },
             { "folder with a default ACL", withDefault, true, false, false },
             { "folder whose default ACL names a user", withNamedDefault, true, false, true },
             { "folder whose default ACL names a group", withNamedGroupDefault, true, false, true },
         }) {
        SCOPED_TRACE(testCase.name);
        auto descriptor = openEntry(testCase.path);
        EXPECT_EQ(FileSystem::real().hasExtendedAcl(descriptor.get()), testCase.extended);
        EXPECT_EQ(FileSystem::real().hasUnsafeAllowAcl(descriptor.get()), testCase.unsafe);
        EXPECT_EQ(FileSystem::real().hasUnsafeAccessLists(descriptor.get()), testCase.unsafeLists);
    }
}

TEST(FileSystemAccessControl, AFileWithoutAccessListsIsAnsweredByOneListingOfItsAttributes)
{
    // Every save checks hundreds of files and folders; reading each absent list would be a failing
    // call apiece.
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "");
    std::filesystem::create_directory(folder / "folder");
    for (const auto& path : { file, folder / "folder" }) {
        SCOPED_TRACE(path.filename().string());
        auto descriptor = openEntry(path);
        test::FaultInjectingFileSystem counted;
        EXPECT_FALSE(counted.hasExtendedAcl(descriptor.get()));
        EXPECT_EQ(counted.calls(FileCall::accessControl), 1);
        EXPECT_FALSE(counted.hasUnsafeAllowAcl(descriptor.get()));
        EXPECT_EQ(counted.calls(FileCall::accessControl), 2);
    }
}

TEST(FileSystemAccessControl, UnsupportedAccessListsReadAsNoneAndOtherFailuresThrow)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "");
    auto descriptor = openEntry(file);
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::accessControl, ENOTSUP, -1);
    EXPECT_FALSE(fileSystem.hasExtendedAcl(descriptor.get()));
    EXPECT_FALSE(fileSystem.hasUnsafeAllowAcl(descriptor.get()));
    EXPECT_FALSE(fileSystem.hasUnsafeAccessLists(descriptor.get()));

    test::FaultInjectingFileSystem failing;
    failing.fail(FileCall::accessControl, EIO, -1);
    EXPECT_THROW(failing.hasExtendedAcl(descriptor.get()), PosixError);
    EXPECT_THROW(failing.hasUnsafeAllowAcl(descriptor.get()), PosixError);
    EXPECT_THROW(failing.hasUnsafeAccessLists(descriptor.get()), PosixError);

    // A default list that cannot be read is no clean list either.
    test::FaultInjectingFileSystem unreadableDefault;
    unreadableDefault.fail(FileCall::attributeSize, EIO, -1);
    EXPECT_FALSE(unreadableDefault.hasUnsafeAllowAcl(descriptor.get()));
    EXPECT_THROW(unreadableDefault.hasUnsafeAccessLists(descriptor.get()), PosixError);
}

TEST(FileSystemAccessControl, ListsAndReadsExtendedAttributes)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "");
    if (::setxattr(file.c_str(), "user.kestrovane.a", "value", 5, 0) != 0)
        GTEST_SKIP() << "the file system under the temporary folder does not take user attributes";
    ASSERT_EQ(::setxattr(file.c_str(), "user.kestrovane.empty", "", 0, 0), 0);
    auto descriptor = openEntry(file);
    auto names = FileSystem::real().extendedAttributeNames(descriptor.get());
    EXPECT_NE(std::find(names.begin(), names.end(), "user.kestrovane.a"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "user.kestrovane.empty"), names.end());
    EXPECT_EQ(FileSystem::real().extendedAttribute(descriptor.get(), "user.kestrovane.a"), "value");
    EXPECT_EQ(FileSystem::real().extendedAttribute(descriptor.get(), "user.kestrovane.empty"), "");
    try {
        FileSystem::real().extendedAttribute(descriptor.get(), "user.kestrovane.missing");
        FAIL() << "a missing attribute must throw";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENODATA);
    }

    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::listAttributes, ENOTSUP);
    EXPECT_TRUE(fileSystem.extendedAttributeNames(descriptor.get()).empty());
}

TEST(FileSystemAccessControl, InheritedAccessListsAreRemovedFromAFolderAndWhatItMakes)
{
    test::TemporaryDirectory folder;
    auto parent = folder / "parent";
    std::filesystem::create_directory(parent);
    if (!setAcl(parent, "u::rwx,u:12345:r-x,g::r-x,m::r-x,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "the file system under the temporary folder does not take ACLs";
    auto inner = parent / "inner";
    std::filesystem::create_directory(inner);
    auto descriptor = FileSystem::real().openAt(AT_FDCWD, inner.string(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_TRUE(FileSystem::real().hasExtendedAcl(descriptor.get())) << "the new folder inherits both lists";

    FileSystem::real().removeInheritedAcls(descriptor.get());
    EXPECT_FALSE(FileSystem::real().hasExtendedAcl(descriptor.get()));
    auto file = folder.write("parent/inner/made-after", "");
    EXPECT_FALSE(FileSystem::real().hasExtendedAcl(openEntry(file).get()));
    EXPECT_NO_THROW(FileSystem::real().removeInheritedAcls(descriptor.get())) << "nothing left to remove";
}

TEST(FileSystemAccessControl, AccessListsAndAttributesCarryFromOneFolderToAnother)
{
    test::TemporaryDirectory folder;
    auto source = folder / "source";
    auto target = folder / "target";
    std::filesystem::create_directory(source);
    std::filesystem::create_directory(target);
    if (!setAcl(source, "u::rwx,u:daemon:r-x,g::r-x,m::r-x,o::---") || !setAcl(source, "u::rwx,g::r-x,g:daemon:rwx,m::rwx,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "the temporary folder's file system takes no ACLs";
    auto& fileSystem = FileSystem::real();
    auto from = openEntry(source);
    auto to = openEntry(target);

    auto access = fileSystem.accessList(from.get(), 65536);
    ASSERT_TRUE(access);
    fileSystem.setAccessList(to.get(), access->externalForm);
    EXPECT_EQ(fileSystem.accessList(to.get(), 65536)->externalForm, access->externalForm);
    EXPECT_THROW(fileSystem.setAccessList(to.get(), "not an access list"), PosixError);

    auto defaults = fileSystem.defaultAccessList(from.get(), 65536);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(fileSystem.defaultAccessList(to.get(), 65536), std::nullopt);
    fileSystem.setDefaultAccessList(to.get(), defaults);
    EXPECT_EQ(fileSystem.defaultAccessList(to.get(), 65536), defaults);
    EXPECT_THROW(fileSystem.defaultAccessList(to.get(), 1), PosixError);
    fileSystem.setDefaultAccessList(to.get(), std::nullopt);
    fileSystem.setDefaultAccessList(to.get(), std::nullopt); // removing what is gone is fine
    EXPECT_EQ(fileSystem.defaultAccessList(to.get(), 65536), std::nullopt);

    fileSystem.setExtendedAttribute(to.get(), "user.empty", "");
    fileSystem.setExtendedAttribute(to.get(), "user.k", "one");
    fileSystem.setExtendedAttribute(to.get(), "user.k", "two");
    EXPECT_EQ(fileSystem.extendedAttribute(to.get(), "user.k"), "two");
    EXPECT_EQ(fileSystem.extendedAttribute(to.get(), "user.empty"), "");
}

TEST(FileSystemAccessControl, AFolderWithoutADefaultListIsToldSoAndEveryOtherFailureStaysAnError)
{
    test::TemporaryDirectory folder;
    const auto plain = folder / "plain";
    const auto listed = folder / "listed";
    std::filesystem::create_directory(plain);
    std::filesystem::create_directory(listed);
    if (!setAcl(listed, "u::rwx,g::r-x,g:daemon:rwx,m::rwx,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "the temporary folder's file system takes no ACLs";
    const auto stored = FileSystem::real().defaultAccessList(openEntry(listed).get(), 65536);
    ASSERT_TRUE(stored);

    struct Case {
        const char* name;
        std::filesystem::path path;
        FileCall failing;
        int errorNumber; // 0: nothing fails
        std::optional<std::string> expected;
        int thrown; // 0: nothing is thrown
    };
    const std::vector<Case> cases {
        { "a folder without a list", plain, FileCall::attributeSize, 0, std::nullopt, 0 },
        { "a folder with a list", listed, FileCall::attributeSize, 0, stored, 0 },
        { "no such attribute", listed, FileCall::attributeSize, ENODATA, std::nullopt, 0 },
        { "no POSIX lists (ENOTSUP)", listed, FileCall::attributeSize, ENOTSUP, std::nullopt, 0 },
        { "no POSIX lists (EOPNOTSUPP)", listed, FileCall::attributeSize, EOPNOTSUPP, std::nullopt, 0 },
        { "a refused measure", listed, FileCall::attributeSize, EACCES, std::nullopt, EACCES },
        { "a failed measure", plain, FileCall::attributeSize, EIO, std::nullopt, EIO },
        { "removed between measure and read", listed, FileCall::readAttribute, ENODATA, std::nullopt, 0 },
        { "a failed read", listed, FileCall::readAttribute, EIO, std::nullopt, EIO },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::FaultInjectingFileSystem fileSystem;
        if (testCase.errorNumber)
            fileSystem.fail(testCase.failing, testCase.errorNumber, 1, "posix_acl_default");
        const auto descriptor = openEntry(testCase.path);
        if (!testCase.thrown) {
            EXPECT_EQ(fileSystem.defaultAccessList(descriptor.get(), 65536), testCase.expected);
            continue;
        }
        try {
            fileSystem.defaultAccessList(descriptor.get(), 65536);
            ADD_FAILURE() << "no error";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), testCase.thrown);
            // Measuring and reading fail alike, naming the attribute.
            EXPECT_STREQ(error.what(), PosixError(testCase.thrown, "read attribute", "system.posix_acl_default").what());
        }
    }
}

TEST(FileSystemAccessControl, TheNoDumpFlagIsSetAndClearedWhereItIsKept)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    auto descriptor = openEntry(file);
    auto& fileSystem = FileSystem::real();
    if (!fileSystem.setNoDump(descriptor.get(), true))
        GTEST_SKIP() << "the temporary folder's file system keeps no inode flags";
    EXPECT_TRUE(fileSystem.status(descriptor.get()).flags & FileFlags::noDump);
    EXPECT_TRUE(fileSystem.setNoDump(descriptor.get(), false));
    EXPECT_FALSE(fileSystem.status(descriptor.get()).flags & FileFlags::noDump);

    test::FaultInjectingFileSystem refusing;
    refusing.fail(FileCall::inodeFlags, ENOTTY);
    EXPECT_FALSE(refusing.setNoDump(descriptor.get(), true));
    refusing.fail(FileCall::inodeFlags, EPERM);
    EXPECT_THROW(refusing.setNoDump(descriptor.get(), true), PosixError);
}

}
