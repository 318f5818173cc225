#include "app/setup/AppInstallLocation.h"

#include <gtest/gtest.h>

namespace appInstallLocationTests {

using namespace kestrovane;
using namespace kestrovane::AppInstallLocation;

namespace {

using Kind = Destination::Kind;

const Identity ours { "com.velunor.Kestrovane", "production" };

Url file(std::string_view path)
{
    return Url::fileUrl(path);
}

Source sourceAt(std::string_view path, VolumeEvidence volume = VolumeEvidence::localVolume)
{
    return Source { file(path), file(path), ours, volume, TranslocationEvidence::notReported };
}

RootFacts folder(std::string_view resolved, RootAccess access, Occupant occupant = Occupant::absent())
{
    return RootFacts { file(resolved), access, std::move(occupant) };
}

// /opt and /home/u/Applications, both plain folders with nothing under the tree's name.
Roots standardRoots(RootAccess system = RootAccess::notWritable, RootAccess user = RootAccess::writable)
{
    return Roots { file("/home/u"), folder("/opt", system), folder("/home/u/Applications", user) };
}

TEST(AppInstallLocation, ValuesCompareFieldByField)
{
    EXPECT_TRUE(ours.isKnown());
    EXPECT_FALSE((Identity { "com.velunor.Kestrovane", "" }).isKnown());
    EXPECT_FALSE((Identity { "", "beta" }).isKnown());
    EXPECT_EQ(Occupant::application(ours), Occupant::application(ours));
    EXPECT_NE(Occupant::application(ours), Occupant::application({ ours.bundleIdentifier, "beta" }));
    EXPECT_NE(Occupant::otherItem(), Occupant::uninspectable());
    EXPECT_EQ(Destination::at(Kind::available, file("/opt/A.app")), Destination::at(Kind::available, file("/opt/A.app")));
    EXPECT_NE(Destination::at(Kind::available, file("/opt/A.app")), Destination::at(Kind::alreadyInstalled, file("/opt/A.app")));
    EXPECT_NE(Destination::unavailable({ { RootKind::system, Refusal::notWritable } }),
        Destination::unavailable({ { RootKind::user, Refusal::notWritable } }));
    EXPECT_EQ(standardRoots(), standardRoots());
    EXPECT_NE(standardRoots(), standardRoots(RootAccess::writable));
}

TEST(AppInstallLocation, ValidFileURLsHaveAnAbsolutePathAndAtMostTheLocalHost)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        { "file:///opt/A.app", true },
        { "file://localhost/opt/A.app", true },
        { "file://LOCALHOST/opt/A.app", false },
        { "file://Localhost/opt/A.app", false },
        { "file://elsewhere/opt/A.app", false },
        { "file:opt/A.app", false },
        { "https://example.com/A.app", false },
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(validFileURL(*Url::fromString(text)), valid);
    }
}

TEST(AppInstallLocation, ClassifyFollowsExtensionTranslocationImageRootsThenVolume)
{
    struct Case {
        std::string name;
        Source source;
        Roots roots;
        Classification expected;
    };
    auto translocated = sourceAt("/tmp/AppTranslocation/X/Kestrovane.app");
    translocated.translocation = TranslocationEvidence::updaterReported;
    auto suspected = sourceAt("/opt/Kestrovane.app");
    suspected.translocation = TranslocationEvidence::suspected;
    auto capitals = sourceAt("/opt/Tools/Kestrovane.APP");
    auto localhostCapitals = sourceAt("/opt/Kestrovane.app");
    localhostCapitals.bundleURL = *Url::fromString("file://LOCALHOST/opt/Kestrovane.app");
    auto linkedTree = sourceAt("/opt/Kestrovane.app");
    linkedTree.resolvedBundleURL = file("/srv/Kestrovane");
    Roots aliasedUser = standardRoots();
    aliasedUser.user.resolvedRootURL = file("/srv/apps");
    Roots unknownSystem = standardRoots(RootAccess::unknown);
    Roots missingSystem = standardRoots(RootAccess::notDirectory);
    const std::vector<Case> cases = {
        { "no app extension", sourceAt("/usr"), standardRoots(), Classification::unknown },
        { "extension only on the link", linkedTree, standardRoots(), Classification::unknown },
        { "capitals in the extension", capitals, standardRoots(), Classification::installed },
        { "capitals in localhost", localhostCapitals, standardRoots(), Classification::unknown },
        { "reported translocation beats the image", [&] { auto s = translocated; s.volume = VolumeEvidence::verifiedDiskImage; return s; }(),
            standardRoots(), Classification::translocated },
        { "suspected translocation", suspected, standardRoots(), Classification::unknown },
        { "an image inside a root is still an image", sourceAt("/opt/Kestrovane.app", VolumeEvidence::verifiedDiskImage), standardRoots(),
            Classification::diskImage },
        { "directly in the system root", sourceAt("/opt/Kestrovane.app"), standardRoots(), Classification::installed },
        { "at any depth of the user root", sourceAt("/home/u/Applications/a/b/Kestrovane.app", VolumeEvidence::unknown), standardRoots(),
            Classification::installed },
        { "under an aliased user root", sourceAt("/home/u/Applications/Kestrovane.app"), aliasedUser, Classification::otherLocation },
        { "a root of unknown access is not matched", sourceAt("/opt/Kestrovane.app"), unknownSystem, Classification::otherLocation },
        { "a missing root is not matched", sourceAt("/opt/Kestrovane.app", VolumeEvidence::externalVolume), missingSystem,
            Classification::externalVolume },
        { "a name that only starts like a root", sourceAt("/optional/Kestrovane.app"), standardRoots(), Classification::otherLocation },
        { "elsewhere on an unknown volume", sourceAt("/srv/Kestrovane.app", VolumeEvidence::unknown), standardRoots(), Classification::unknown },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(classify(test.source, test.roots), test.expected);
    }
}

TEST(AppInstallLocation, DestinationTakesInsideThenOccupantsThenTheFirstWritableRoot)
{
    struct Case {
        std::string name;
        Source source;
        Roots roots;
        Destination expected;
    };
    auto withSystem = [](Occupant occupant, RootAccess access = RootAccess::notWritable) {
        Roots roots = standardRoots();
        roots.system = folder("/opt", access, std::move(occupant));
        return roots;
    };
    auto image = sourceAt("/media/u/Kestrovane/Kestrovane.app", VolumeEvidence::verifiedDiskImage);
    Roots sameInUser = standardRoots();
    sameInUser.user.occupant = Occupant::sameSource();
    Roots aliasedUser = standardRoots(RootAccess::notWritable);
    aliasedUser.user.resolvedRootURL = file("/srv/apps");
    aliasedUser.user.occupant = Occupant::application(ours);
    Roots bothShut = standardRoots(RootAccess::notWritable, RootAccess::notDirectory);
    Roots unknownSystemOccupied = withSystem(Occupant::otherItem(), RootAccess::unknown);
    Roots missingSystemOccupied = withSystem(Occupant::application(ours), RootAccess::notDirectory);
    auto noChannel = image;
    noChannel.identity = Identity { ours.bundleIdentifier, "" };
    auto noIdentity = image;
    noIdentity.identity.reset();
    const Url inSystem = file("/opt/Kestrovane.app");
    const Url inUser = file("/home/u/Applications/Kestrovane.app");
    const std::vector<Case> cases = {
        { "installed at depth", sourceAt("/opt/Tools/Kestrovane.app"), standardRoots(),
            Destination::at(Kind::alreadyInstalled, file("/opt/Tools/Kestrovane.app")) },
        { "the user root holds the running tree", image, sameInUser, Destination::at(Kind::alreadyInstalled, inUser) },
        { "a compatible copy", image, withSystem(Occupant::application(ours)), Destination::at(Kind::existingCompatibleCopy, inSystem) },
        { "another channel", image, withSystem(Occupant::application({ ours.bundleIdentifier, "beta" })),
            Destination::at(Kind::identityOrChannelConflict, inSystem) },
        { "another identifier", image, withSystem(Occupant::application({ "org.example.Other", "production" })),
            Destination::at(Kind::identityOrChannelConflict, inSystem) },
        { "an occupant of incomplete identity", image, withSystem(Occupant::application({ ours.bundleIdentifier, "" })),
            Destination::at(Kind::uninspectable, inSystem) },
        { "another item", image, withSystem(Occupant::otherItem()), Destination::at(Kind::occupiedByOtherItem, inSystem) },
        { "an uninspectable item", image, withSystem(Occupant::uninspectable()), Destination::at(Kind::uninspectable, inSystem) },
        { "an occupied root of unknown access still decides", image, unknownSystemOccupied,
            Destination::at(Kind::occupiedByOtherItem, inSystem) },
        { "a missing root's occupant is ignored", image, missingSystemOccupied, Destination::at(Kind::available, inUser) },
        { "free in a writable system root", image, standardRoots(RootAccess::writable), Destination::at(Kind::available, inSystem) },
        { "only the user root is writable", image, standardRoots(), Destination::at(Kind::available, inUser) },
        { "neither root usable", image, bothShut,
            Destination::unavailable({ { RootKind::system, Refusal::notWritable }, { RootKind::user, Refusal::notDirectory } }) },
        { "an aliased user root is never matched", image, aliasedUser,
            Destination::unavailable({ { RootKind::system, Refusal::notWritable }, { RootKind::user, Refusal::aliasedRoot } }) },
        { "a root of unknown access is refused", image, standardRoots(RootAccess::unknown, RootAccess::notWritable),
            Destination::unavailable({ { RootKind::system, Refusal::unknownAccess }, { RootKind::user, Refusal::notWritable } }) },
        { "a source without a channel", noChannel, standardRoots(), Destination::unknownSource() },
        { "a source without an identity", noIdentity, standardRoots(), Destination::unknownSource() },
        { "a source without the extension", sourceAt("/usr"), standardRoots(), Destination::unknownSource() },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(destination(test.source, test.roots), test.expected);
    }
    // A source without a channel is still classified.
    EXPECT_EQ(classify(noChannel, standardRoots()), Classification::diskImage);
}

TEST(AppInstallLocation, FixtureRootsReplaceTheSystemRoot)
{
    Roots roots = standardRoots(RootAccess::writable);
    roots.locations.systemRoot = file("/srv/fixture/system");
    roots.system.resolvedRootURL = file("/srv/fixture/system");
    EXPECT_EQ(classify(sourceAt("/srv/fixture/system/Kestrovane.app"), roots), Classification::installed);
    EXPECT_EQ(classify(sourceAt("/opt/Kestrovane.app"), roots), Classification::otherLocation);
    EXPECT_EQ(destination(sourceAt("/media/Kestrovane.app", VolumeEvidence::verifiedDiskImage), roots),
        Destination::at(Kind::available, file("/srv/fixture/system/Kestrovane.app")));
}

}

}
