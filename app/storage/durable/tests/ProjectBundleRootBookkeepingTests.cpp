#include "app/storage/durable/ProjectBundleRootBookkeeping.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <sys/acl.h>
#include <sys/xattr.h>

namespace projectBundleRootBookkeepingTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace Bookkeeping = ProjectBundleRootBookkeeping;

namespace {

bool setAttribute(const std::filesystem::path& path, const char* name, std::string_view value)
{
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

}

TEST(ProjectBundleRootBookkeeping, OnlyTheKernelsOwnNamespacesAreSystemManaged)
{
    struct Case {
        std::string name;
        bool managed;
    };
    std::vector<Case> cases {
        { "security.selinux", true },
        { "system.posix_acl_access", true },
        { "system.posix_acl_default", true },
        { "trusted.overlay.opaque", true },
        { "user.k", false },
        { "security", false },
        { "Security.selinux", false },
        { "user.security.x", false },
        { "com.apple.lastuseddate#PS", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Bookkeeping::isSystemManagedAttributeName(testCase.name), testCase.managed);
    }
}

TEST(ProjectBundleRootBookkeeping, MetadataVersionsFollowUserAttributesAndTheACL)
{
    TemporaryDirectory folder;
    auto root = folder / "Demo.kestrovane";
    std::filesystem::create_directory(root);
    auto descriptor = openFolder(root);
    EXPECT_FALSE(Bookkeeping::hasProviderPackageState(descriptor.get()));
    auto plain = Bookkeeping::metadataVersion(descriptor.get(), false);
    EXPECT_EQ(Bookkeeping::metadataVersion(descriptor.get(), true), plain);
    EXPECT_EQ(plain.extendedAttributeCount, 0u);

    if (!setAttribute(root, "user.k", ""))
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    auto withAttribute = Bookkeeping::metadataVersion(descriptor.get(), false);
    EXPECT_NE(withAttribute, plain);
    EXPECT_EQ(withAttribute.extendedAttributeCount, 1u);

    acl_t acl = acl_from_text("u::rwx,u:0:r-x,g::r-x,m::r-x,o::---");
    bool aclSet = acl && acl_set_file(root.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    if (!aclSet)
        GTEST_SKIP() << "the temporary folder's file system takes no ACLs";
    auto withACL = Bookkeeping::metadataVersion(descriptor.get(), false);
    // The ACL is counted once, through the version's own ACL part, not as a "system." attribute.
    EXPECT_EQ(withACL.extendedAttributeCount, 1u);
    EXPECT_TRUE(withACL.hasExtendedACL);
    EXPECT_NE(withACL.aclDigest, withAttribute.aclDigest);
}

}
