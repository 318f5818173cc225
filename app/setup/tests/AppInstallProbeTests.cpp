#include "app/setup/AppInstallProbe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/setup/tests/FileUrlOfPath.h"
#include "tests/support/LoopImageMount.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TmpfsVolumeRun.h"

namespace appInstallProbeTests {

using namespace kestrovane;
using kestrovane::test::url;
using namespace kestrovane::AppInstallLocation;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view ourDictionary = R"({"CFBundleIdentifier": "com.velunor.Kestrovane", "KestrovaneDistributionChannel": "production"})";

void makeTree(const fs::path& tree, std::string_view dictionary = ourDictionary)
{
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share/kestrovane");
    test::writeFile(tree / "share/kestrovane/bundle-info.json", dictionary);
}

// A fixture world: a system root, a home folder with or without its Applications folder, and the
// running tree somewhere else.
struct ProbeFixture {
    test::TemporaryDirectory base;
    fs::path system = base / "system";
    fs::path home = base / "home";
    fs::path running = base / "Downloads/Kestrovane.app";
    AppInstallRoots roots { .systemRoot = url(base / "system") };

    ProbeFixture()
    {
        fs::create_directories(system);
        fs::create_directories(home);
        makeTree(running);
    }

    AppInstallProbe::Snapshot inspect(const fs::path& bundle) const { return AppInstallProbe::inspect(url(bundle), url(home), roots); }
    Source source() const { return inspect(running).source; }
};

TEST(AppInstallProbe, IdentityNeedsBothStringsOfTheDictionary)
{
    test::TemporaryDirectory base;
    const std::vector<std::tuple<std::string, std::string, std::optional<Identity>>> cases = {
        { "complete", std::string(ourDictionary), Identity { "com.velunor.Kestrovane", "production" } },
        { "no channel", R"({"CFBundleIdentifier": "com.velunor.Kestrovane"})", std::nullopt },
        { "empty identifier", R"({"CFBundleIdentifier": "", "KestrovaneDistributionChannel": "beta"})", std::nullopt },
        { "channel not a string", R"({"CFBundleIdentifier": "a", "KestrovaneDistributionChannel": 3})", std::nullopt },
        { "not an object", "[1, 2]", std::nullopt },
        { "malformed", "{\"CFBundleIdentifier\": ", std::nullopt },
    };
    for (const auto& [name, dictionary, expected] : cases) {
        SCOPED_TRACE(name);
        const auto tree = base / (name + ".app");
        makeTree(tree, dictionary);
        EXPECT_EQ(AppInstallProbe::identity(url(tree)), expected);
    }
    EXPECT_FALSE(AppInstallProbe::identity(url(base / "missing.app")));
}

TEST(AppInstallProbe, RootAccessAndOccupants)
{
    ProbeFixture world;
    const auto source = world.source();
    makeTree(world.system / "Kestrovane.app", R"({"CFBundleIdentifier": "com.velunor.Kestrovane", "KestrovaneDistributionChannel": "beta"})");
    auto facts = AppInstallProbe::rootFacts(url(world.system), source);
    EXPECT_EQ(facts.resolvedRootURL, url(world.system));
    EXPECT_EQ(facts.access, RootAccess::writable);
    EXPECT_EQ(facts.occupant, Occupant::application({ "com.velunor.Kestrovane", "beta" }));

    // No Applications folder at home: not a folder, and nothing there; the folder is never made.
    auto user = AppInstallProbe::rootFacts(AppInstallRoots::userRoot(url(world.home)), source);
    EXPECT_EQ(user.access, RootAccess::notDirectory);
    EXPECT_EQ(user.occupant, Occupant::absent());
    EXPECT_FALSE(fs::exists(world.home / "Applications"));

    // A dictionary without the channel makes the occupant another item.
    fs::create_directories(world.home / "Applications");
    makeTree(world.home / "Applications/Kestrovane.app", R"({"CFBundleIdentifier": "com.velunor.Kestrovane"})");
    EXPECT_EQ(AppInstallProbe::rootFacts(url(world.home / "Applications"), source).occupant, Occupant::otherItem());

    // A plain file counts as another item; a root that is a file is not a folder.
    test::writeFile(world.base / "file", "x");
    EXPECT_EQ(AppInstallProbe::rootFacts(url(world.base / "file"), source).access, RootAccess::notDirectory);

    // The running tree itself, found in its own folder.
    EXPECT_EQ(AppInstallProbe::rootFacts(url(world.base / "Downloads"), source).occupant, Occupant::sameSource());
}

TEST(AppInstallProbe, LinksAreNeverFollowedIntoARoot)
{
    ProbeFixture world;
    const auto source = world.source();
    // A link named like the tree, pointing at the running tree itself, is another item.
    fs::create_directory_symlink(world.running, world.system / "Kestrovane.app");
    EXPECT_EQ(AppInstallProbe::rootFacts(url(world.system), source).occupant, Occupant::otherItem());

    // A home Applications folder that is a link resolves elsewhere, and the copy is never placed there.
    fs::create_directories(world.base / "elsewhere");
    fs::create_directory_symlink(world.base / "elsewhere", world.home / "Applications");
    fs::remove(world.system / "Kestrovane.app");
    fs::permissions(world.system, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    auto snapshot = world.inspect(world.running);
    EXPECT_EQ(snapshot.roots.user.resolvedRootURL, url(world.base / "elsewhere"));
    if (::geteuid() != 0) {
        EXPECT_EQ(snapshot.roots.system.access, RootAccess::notWritable);
        EXPECT_EQ(snapshot.destination,
            Destination::unavailable({ { RootKind::system, Refusal::notWritable }, { RootKind::user, Refusal::aliasedRoot } }));
    } else {
        // The super-user may write anywhere: the system root takes the copy, never the aliased one.
        EXPECT_EQ(snapshot.destination, Destination::at(Destination::Kind::available, url(world.system / "Kestrovane.app")));
    }
    fs::permissions(world.system, fs::perms::owner_write, fs::perm_options::add);
}

TEST(AppInstallProbe, AnEntryThatCannotBeReadIsUninspectableOnlyWhenTheRootExists)
{
    {
        // Under a root that is a file neither the entry nor the listing can be read.
        ProbeFixture world;
        const auto source = world.source();
        test::writeFile(world.base / "file", "x");
        fs::create_symlink(world.base / "loop", world.base / "loop");
        EXPECT_EQ(AppInstallProbe::rootFacts(url(world.base / "file"), source).occupant, Occupant::uninspectable());
        EXPECT_EQ(AppInstallProbe::rootFacts(url(world.base / "loop"), source).occupant, Occupant::absent());
        EXPECT_EQ(AppInstallProbe::rootFacts(url(world.base / "missing"), source).occupant, Occupant::absent());
    }
}

TEST(AppInstallProbe, AnUnreadableFolderIsUninspectable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the super-user reads every folder, so no entry can be made unreadable";
    ProbeFixture world;
    const auto source = world.source();
    fs::permissions(world.system, fs::perms::owner_exec, fs::perm_options::remove);
    EXPECT_EQ(AppInstallProbe::rootFacts(url(world.system), source).occupant, Occupant::uninspectable());
    fs::permissions(world.system, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(AppInstallProbe::rootFacts(url(world.base / "missing"), source).occupant, Occupant::absent());
}

TEST(AppInstallProbe, InspectOnAPlainFolder)
{
    ProbeFixture world;
    fs::create_directories(world.home / "Applications");
    auto snapshot = world.inspect(world.base / "Downloads/./x/../Kestrovane.app");
    EXPECT_EQ(snapshot.source.bundleURL, url(world.running));
    EXPECT_EQ(snapshot.source.identity, (Identity { "com.velunor.Kestrovane", "production" }));
    EXPECT_EQ(snapshot.source.translocation, TranslocationEvidence::notReported);
    EXPECT_EQ(snapshot.source.volume, VolumeEvidence::localVolume);
    EXPECT_EQ(snapshot.classification, Classification::otherLocation);
    EXPECT_EQ(snapshot.destination, Destination::at(Destination::Kind::available, url(world.system / "Kestrovane.app")));
    EXPECT_FALSE(snapshot.verifiedDistributionImage);

    // Installed at depth in the system root.
    makeTree(world.system / "Tools/Kestrovane.app");
    auto installed = world.inspect(world.system / "Tools/Kestrovane.app");
    EXPECT_EQ(installed.classification, Classification::installed);
    EXPECT_EQ(installed.destination, Destination::at(Destination::Kind::alreadyInstalled, url(world.system / "Tools/Kestrovane.app")));

    // A translocation component, reached through a link: suspected, so translocated without a classify.
    fs::create_directories(world.base / "AppTranslocation");
    fs::create_directory_symlink(world.running, world.base / "AppTranslocation/Kestrovane.app");
    auto translocated = world.inspect(world.base / "AppTranslocation/Kestrovane.app");
    EXPECT_EQ(translocated.source.translocation, TranslocationEvidence::suspected);
    EXPECT_EQ(translocated.source.resolvedBundleURL, url(world.running));
    EXPECT_EQ(translocated.classification, Classification::translocated);

    // A system install is no movable tree.
    EXPECT_EQ(world.inspect("/usr").classification, Classification::unknown);
    EXPECT_EQ(world.inspect("/usr").destination, Destination::unknownSource());
}

TEST(AppInstallProbe, AnUnreadableMountTableLeavesTheVolumeUnknown)
{
    ProbeFixture world;
    for (const auto& table : { std::string("/nonexistent/mountinfo"), std::string("malformed") }) {
        SCOPED_TRACE(table);
        fs::path file = table.starts_with('/') ? fs::path(table) : world.base.write("mountinfo", "1 2 3\n");
        auto snapshot = AppInstallProbe::inspect(url(world.running), url(world.home), world.roots, { .mountTable = file });
        EXPECT_EQ(snapshot.source.volume, VolumeEvidence::unknown);
        EXPECT_EQ(snapshot.classification, Classification::unknown);
        EXPECT_FALSE(snapshot.verifiedDistributionImage);
    }
}

TEST(AppInstallProbe, AReadOnlyLoopImageIsADiskImageAndADistributionImageOnlyWithItsLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a loop image needs the super-user";
    auto run = test::TmpfsVolumeRun::run(64 << 20, [](const fs::path& volume, test::VolumeObservations& seen) {
        for (const bool withLink : { true, false }) {
            const std::string name = withLink ? "linked" : "plain";
            const auto contents = volume / (name + "-contents");
            makeTree(contents / "Kestrovane.app");
            if (withLink)
                fs::create_directory_symlink(volume / "system", contents / "Applications");
            const auto mountPoint = volume / name;
            fs::create_directories(mountPoint);
            if (auto problem = test::mountReadOnlyImage(contents, volume / (name + ".img"), mountPoint)) {
                seen["problem"] = *problem;
                return;
            }
            fs::create_directories(volume / "system");
            fs::create_directories(volume / "home");
            const AppInstallRoots roots { .systemRoot = url(volume / "system") };
            auto direct = AppInstallProbe::inspect(url(mountPoint / "Kestrovane.app"), url(volume / "home"), roots);
            seen[name + ".image"] = AppInstallProbe::isDiskImage(url(mountPoint)) ? "yes" : "no";
            seen[name + ".volume"] = direct.source.volume == VolumeEvidence::verifiedDiskImage ? "image" : "other";
            seen[name + ".classification"] = direct.classification == Classification::diskImage ? "diskImage" : "other";
            seen[name + ".distribution"] = direct.verifiedDistributionImage ? "yes" : "no";
            fs::create_directory_symlink(mountPoint / "Kestrovane.app", volume / (name + "-link.app"));
            auto throughLink = AppInstallProbe::inspect(url(volume / (name + "-link.app")), url(volume / "home"), roots);
            seen[name + ".linked.volume"] = throughLink.source.volume == VolumeEvidence::verifiedDiskImage ? "image" : "other";
            seen[name + ".linked.distribution"] = throughLink.verifiedDistributionImage ? "yes" : "no";
            ::umount(mountPoint.c_str());
        }
        seen["tmpfs.image"] = AppInstallProbe::isDiskImage(url(volume)) ? "yes" : "no";
    });
    if (run.problem)
        GTEST_SKIP() << *run.problem;
    if (run.observations.contains("problem"))
        GTEST_SKIP() << run.observations["problem"];
    const test::VolumeObservations expected = {
        { "linked.image", "yes" }, { "linked.volume", "image" }, { "linked.classification", "diskImage" },
        { "linked.distribution", "yes" }, { "linked.linked.volume", "image" }, { "linked.linked.distribution", "no" },
        { "plain.image", "yes" }, { "plain.volume", "image" }, { "plain.classification", "diskImage" },
        { "plain.distribution", "no" }, { "plain.linked.volume", "image" }, { "plain.linked.distribution", "no" },
        { "tmpfs.image", "no" },
    };
    EXPECT_EQ(run.observations, expected);
}

}

}
