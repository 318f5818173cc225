#include "app/storage/package/ProjectBundleNewPackageFlag.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <sys/stat.h>

namespace projectBundleNewPackageFlagTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace Bookkeeping = ProjectBundleRootBookkeeping;

namespace {

ProjectBundleIO::FileIdentity identityOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return { status.st_dev, status.st_ino };
}

}

TEST(ProjectBundleRootBookkeeping, NewPackageFlagChecksIdentityAndOwner)
{
    TemporaryDirectory folder;
    auto root = folder / "New.kestrovane";
    std::filesystem::create_directory(root);
    auto url = Url::fileUrl(root.native());
    auto identity = identityOf(root);
    EXPECT_NO_THROW(Bookkeeping::initializeNewPackageFlag(url, identity));

    auto other = identity;
    other.inode += 1;
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Bookkeeping::initializeNewPackageFlag(url, other); }));

    std::filesystem::create_directory_symlink(root, folder / "Link.kestrovane");
    EXPECT_NE(posixErrorNumber([&] { Bookkeeping::initializeNewPackageFlag(Url::fileUrl((folder / "Link.kestrovane").native()), identity); }), 0);
}

}
