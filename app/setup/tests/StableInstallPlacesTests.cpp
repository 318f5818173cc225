#include "app/setup/StableInstallPlaces.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "platform/paths/Paths.h"
#include "tests/support/InstallTreeFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrovane::stableInstallPlacesTests {
namespace {

namespace fs = std::filesystem;

// A system root of the test's own with a home folder in it, both root's as a machine's are; the
// home's user is another, "ann", whom a case may give the home folder.
struct PlacesScene {
    test::AgentHome agent;
    fs::path root = agent.root;
    fs::path home = agent.home;
    uid_t ann = test::unusedUserID();
    StableInstallPlaces places { .systemRoot = root };

    // An installed tree (its programs, resources and manifest) at the path below the system root, "~"
    // standing for the home folder; its folders are made 0755.
    fs::path install(const std::string& place) const
    {
        const auto tree = at(place);
        fs::create_directories(tree);
        test::makeInstallTree(tree);
        return tree;
    }
    fs::path at(const std::string& place) const { return place.starts_with("~") ? home / place.substr(2) : root / place; }
    // Gives every entry from the path down (the path itself included) to the user.
    static void handOver(const fs::path& path, uid_t user)
    {
        ASSERT_EQ(::lchown(path.c_str(), user, user), 0);
        if (!fs::is_directory(fs::symlink_status(path)))
            return;
        for (const auto& entry : fs::recursive_directory_iterator(path))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
    }
    // Gives the home folder and the tree below it to ann.
    void homeOfAnn(const fs::path& tree) const
    {
        ASSERT_EQ(::lchown(home.c_str(), ann, ann), 0);
        handOver(tree, ann);
    }
};

TEST(StableInstallPlaces, AnInstalledTreeIsStableOnlyInTheSystemPrefixesAndTheUsersLocalFolderWhileNobodyElseMayChangeIt)
{
    using Arrange = std::function<void(PlacesScene&, const fs::path& tree)>;
    struct Case {
        const char* name;
        std::string place;
        Arrange arrange;
        // Whose rule judges: ann's, or else root's.
        bool asAnn;
        bool stable;
    };
    const Arrange asInstalled = [](PlacesScene&, const fs::path&) {};
    const Arrange annsHome = [](PlacesScene& scene, const fs::path& tree) { scene.homeOfAnn(tree); };
    const std::vector<Case> cases = {
        { "the system prefix /usr", "usr", asInstalled, false, true },
        { "the system prefix /usr/local", "usr/local", asInstalled, false, true },
        { "a folder of its own in /opt", "opt/kestrovane", asInstalled, false, true },
        { "the user's ~/.local, the user's own", "~/.local", annsHome, true, true },
        { "root's ~/.local, root's own", "~/.local", asInstalled, false, true },
        { "a folder two levels below /opt", "opt/vendor/kestrovane", asInstalled, false, false },
        { "/opt itself", "opt", asInstalled, false, false },
        { "the system root itself", "", asInstalled, false, false },
        { "a prefix below /usr/local", "usr/local/kestrovane", asInstalled, false, false },
        { "a temporary folder", "tmp/kestrovane", asInstalled, false, false },
        { "the download folder", "~/Downloads/kestrovane", annsHome, true, false },
        { "a prefix in the home folder other than ~/.local", "~/kestrovane", annsHome, true, false },
        { "a removable medium", "media/ann/STICK/kestrovane", asInstalled, false, false },
        { "a removable medium under /run/media", "run/media/ann/STICK/kestrovane", asInstalled, false, false },
        { "an Applications folder", "~/Applications/Kestrovane.app", annsHome, true, false },
        { "/opt/<name> writable by others", "opt/kestrovane",
            [](PlacesScene&, const fs::path& tree) { fs::permissions(tree, fs::perms(0757)); }, false, false },
        { "/opt writable by others", "opt/kestrovane",
            [](PlacesScene&, const fs::path& tree) { fs::permissions(tree.parent_path(), fs::perms(0777)); }, false, false },
        { "/usr/local whose resources its group may change", "usr/local",
            [](PlacesScene&, const fs::path& tree) { fs::permissions(tree / "share/kestrovane", fs::perms(0775)); }, false, false },
        { "/usr/local whose programs others may change", "usr/local",
            [](PlacesScene&, const fs::path& tree) { fs::permissions(tree / "bin", fs::perms(0777)); }, false, false },
        { "/usr/local a user's", "usr/local",
            [](PlacesScene& scene, const fs::path& tree) { PlacesScene::handOver(tree, scene.ann); }, false, false },
        { "/usr/local a user's, judged for that user", "usr/local",
            [](PlacesScene& scene, const fs::path& tree) { PlacesScene::handOver(tree, scene.ann); }, true, false },
        { "/opt/<name> whose resources a user owns", "opt/kestrovane",
            [](PlacesScene& scene, const fs::path& tree) { PlacesScene::handOver(tree / "share/kestrovane", scene.ann); }, false, false },
        { "~/.local of a home that is another's", "~/.local", asInstalled, true, false },
        { "~/.local another's in the user's home", "~/.local",
            [](PlacesScene& scene, const fs::path&) { ASSERT_EQ(::lchown(scene.home.c_str(), scene.ann, scene.ann), 0); }, true, false },
        { "~/.local in a home that others may change", "~/.local",
            [](PlacesScene& scene, const fs::path& tree) {
                scene.homeOfAnn(tree);
                fs::permissions(scene.home, fs::perms(0777));
            },
            true, false },
        { "~/.local whose resources others may change", "~/.local",
            [](PlacesScene& scene, const fs::path& tree) {
                scene.homeOfAnn(tree);
                fs::permissions(tree / "share/kestrovane", fs::perms(0757));
            },
            true, false },
        { "/opt/<name> reached through a link to the download folder", "opt/kestrovane",
            [](PlacesScene& scene, const fs::path& tree) {
                const auto downloads = scene.home / "Downloads/kestrovane";
                fs::create_directories(downloads.parent_path());
                fs::rename(tree, downloads);
                fs::create_directory_symlink(downloads, tree);
            },
            false, false },
        { "/opt a link to a folder elsewhere", "opt/kestrovane",
            [](PlacesScene& scene, const fs::path& tree) {
                fs::rename(tree.parent_path(), scene.root / "var-opt");
                fs::create_directory_symlink(scene.root / "var-opt", tree.parent_path());
            },
            false, false },
        { "a tree without its resources", "usr/local", [](PlacesScene&, const fs::path& tree) { fs::remove_all(tree / "share"); }, false,
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlacesScene scene;
        const auto tree = testCase.place.empty() ? scene.root : scene.install(testCase.place);
        if (testCase.place.empty())
            test::makeInstallTree(tree);
        testCase.arrange(scene, tree);
        const OwnerOnlyWrite rule(testCase.asAnn ? scene.ann : 0, [](uid_t, gid_t) { return std::nullopt; });
        const auto expected = testCase.stable ? std::optional(fs::path(fs::canonical(tree))) : std::nullopt;
        EXPECT_EQ(scene.places.stableTree(tree, scene.home, rule), expected);
    }
}

TEST(StableInstallPlaces, ATreeIsJudgedWhereItsLinksLead)
{
    PlacesScene scene;
    const auto tree = scene.install("opt/kestrovane");
    const auto desktop = scene.home / "Desktop";
    fs::create_directories(desktop);
    fs::create_directory_symlink(tree, desktop / "kestrovane");
    const OwnerOnlyWrite rule(0, [](uid_t, gid_t) { return std::nullopt; });
    EXPECT_EQ(scene.places.stableTree(desktop / "kestrovane", scene.home, rule), tree) << "a link elsewhere to a stable tree";
    EXPECT_EQ(scene.places.stableTree("opt/kestrovane", scene.home, rule), std::nullopt) << "a relative path";
    // The build tree this test runs from is where developers build, never an install prefix.
    EXPECT_EQ(StableInstallPlaces::standard().stableTree(Paths::installTree(), Paths::homeDirectory()), std::nullopt) << "the build tree";
}

}
}
