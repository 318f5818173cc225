#include "mcp-tool/kit/KestrovaneServerPeerAuthenticator.h"
#include "mcp-tool/kit/tests/KitTestListener.h"
#include "mcp-tool/kit/tests/KitTestTree.h"
#include "tests/support/InstallTreeFixture.h"

#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::mcp::kestrovaneServerPeerAuthenticatorTests {
namespace {

namespace fs = std::filesystem;
using test::KitTestTree;

using test::Connection;
using test::Listener;

KestrovaneServerPeerAuthenticator authenticatorFor(const KitTestTree& tree, FileDigestCache& cache)
{
    KestrovaneServerPeerAuthenticator authenticator(tree.path.string(), tree.application().string(), "com.velunor.Kestrovane");
    authenticator.ownExecutable = tree.tool().string();
    authenticator.signing = { .publicKeyPem = {}, .digests = &cache };
    return authenticator;
}

TEST(KestrovaneServerPeerAuthenticator, OnlyTheTreesApplicationRunningFromItsFileIsTheServer)
{
    struct Case {
        const char* name;
        // Changes the tree before the listener starts; gives the program to listen with.
        std::function<fs::path(KitTestTree&)> prepare;
        std::function<void(KestrovaneServerPeerAuthenticator&, const KitTestTree&)> configure;
        std::vector<std::string> mode;
        bool accepted;
    };
    const auto application = [](KitTestTree& t) { return t.application(); };
    const auto unchanged = [](KestrovaneServerPeerAuthenticator&, const KitTestTree&) {};
    const std::vector<Case> cases {
        { "the tree's application", application, unchanged, { "listen" }, true },
        { "the same program from a copy at another path", [](KitTestTree& t) {
             fs::copy_file(t.application(), t.path.parent_path() / "kestrovane");
             return t.path.parent_path() / "kestrovane";
         }, unchanged, { "listen" }, false },
        { "a listed program altered after the manifest", [](KitTestTree& t) {
             test::alterInPlace(t.child());
             return t.application();
         }, unchanged, { "listen" }, false },
        { "a tool whose own file does not match its tree", [](KitTestTree& t) {
             test::alterInPlace(t.tool());
             return t.application();
         }, unchanged, { "listen" }, false },
        { "a tool of another name", application,
            [](KestrovaneServerPeerAuthenticator& a, const KitTestTree& t) { a.ownExecutable = t.child().string(); }, { "listen" }, false },
        { "a tool outside a tree", application,
            [](KestrovaneServerPeerAuthenticator& a, const KitTestTree&) { a.ownExecutable = "/bin/true"; }, { "listen" }, false },
        { "another application identifier", application,
            [](KestrovaneServerPeerAuthenticator& a, const KitTestTree&) { a.appIdentifier = "com.velunor.Kestrovane.dev"; }, { "listen" }, false },
        { "another expected server path", application,
            [](KestrovaneServerPeerAuthenticator& a, const KitTestTree& t) { a.expectedServerPath = t.child().string(); }, { "listen" }, false },
        { "a listener that handed its socket to a child and exited", application, unchanged, { "listen-handoff" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitTestTree tree;
        const auto program = c.prepare(tree);
        const auto socket = tree.folder.path() / "automation.sock";
        Listener listener(program, c.mode, socket);
        Connection connection(socket);
        FileDigestCache cache;
        auto authenticator = authenticatorFor(tree, cache);
        c.configure(authenticator, tree);
        EXPECT_EQ(authenticator.authenticate(connection.fd()), c.accepted);
        // Nothing was written to the listener.
        char byte = 0;
        EXPECT_EQ(::recv(connection.fd(), &byte, 1, MSG_DONTWAIT | MSG_PEEK), -1);
    }
}

TEST(KestrovaneServerPeerAuthenticator, AListenerOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "dropping a listener to another user needs root";
    KitTestTree tree;
    // The listener binds as root, then listens as nobody.
    const auto socket = tree.folder.path() / "automation.sock";
    Listener listener(tree.application(), { "listen-as", "65534" }, socket);
    Connection connection(socket);
    FileDigestCache cache;
    EXPECT_FALSE(authenticatorFor(tree, cache).authenticate(connection.fd()));
}

TEST(KestrovaneServerPeerAuthenticator, RefusesDescriptorsThatAreNoConnectedLocalSocket)
{
    KitTestTree tree;
    FileDigestCache cache;
    const auto authenticator = authenticatorFor(tree, cache);
    int pair[2];
    ASSERT_EQ(::pipe(pair), 0);
    EXPECT_FALSE(authenticator.authenticate(pair[0]));
    EXPECT_FALSE(authenticator.authenticate(-1));
    ::close(pair[0]);
    ::close(pair[1]);
    // A socket pair's peer is this very process: not the application's file.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_FALSE(authenticator.authenticate(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(KestrovaneServerPeerAuthenticator, AnIdentifierThatCouldChangeTheRequirementIsRefused)
{
    struct Case {
        const char* name;
        std::string identifier;
        bool valid;
    };
    const std::vector<Case> cases {
        { "a bundle identifier", "com.velunor.Kestrovane", true },
        { "255 bytes", std::string(255, 'a'), true },
        { "space and delete, the ends of the range", " \x7f", true },
        { "empty", "", false },
        { "256 bytes", std::string(256, 'a'), false },
        { "a double quote", "com.velunor\".Kestrovane", false },
        { "a backslash", "com.velunor\\Kestrovane", false },
        { "a control character", "com.velunor\nKestrovane", false },
        { "non-ASCII", "com.v\xc3\xa9lunor.Kestrovane", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KestrovaneServerPeerAuthenticator::validIdentifier(c.identifier), c.valid);
        EXPECT_EQ(KestrovaneServerPeerAuthenticator::requirement(c.identifier, "KESTROVANE").has_value(), c.valid);
    }
    for (const char* team : { "KESTROVAN", "KESTROVANE1", "Kestrovane", "KESTROVAN-" }) {
        SCOPED_TRACE(team);
        EXPECT_FALSE(KestrovaneServerPeerAuthenticator::requirement("com.velunor.Kestrovane", team));
    }
}

TEST(KestrovaneServerPeerAuthenticator, AppIdentifiersThatCouldChangeTheRequirementAnswerNoAgainstARealListener)
{
    KitTestTree tree;
    const auto socket = tree.folder.path() / "automation.sock";
    Listener listener(tree.application(), { "listen" }, socket);
    for (const std::string& identifier : { std::string("com.velunor.Kestrovane\""), std::string("com.velunor\\.Kestrovane"),
             std::string("com.v\xc3\xa9lunor.Kestrovane"), std::string(256, 'a') }) {
        SCOPED_TRACE(identifier.substr(0, 40));
        Connection connection(socket);
        FileDigestCache cache;
        auto authenticator = authenticatorFor(tree, cache);
        authenticator.appIdentifier = identifier;
        EXPECT_FALSE(authenticator.authenticate(connection.fd()));
    }
}

// A tool that lies in another tree than the application is judged against its own tree's manifest, and
// the application against its own.
TEST(KestrovaneServerPeerAuthenticator, AToolOfAnotherTreeIsJudgedInItsOwnTree)
{
    struct Case {
        const char* name;
        std::function<void(KitTestTree& toolTree)> prepare;
        bool accepted;
    };
    const std::vector<Case> cases {
        { "both trees intact", [](KitTestTree&) {}, true },
        { "the tool altered after its tree's manifest", [](KitTestTree& t) { test::alterInPlace(t.tool()); }, false },
        { "the tool's tree without its manifest", [](KitTestTree& t) { fs::remove(t.path / "share/kestrovane/install-manifest.json"); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitTestTree tree;
        KitTestTree toolTree;
        c.prepare(toolTree);
        const auto socket = tree.folder.path() / "automation.sock";
        Listener listener(tree.application(), { "listen" }, socket);
        Connection connection(socket);
        FileDigestCache cache;
        auto authenticator = authenticatorFor(tree, cache);
        authenticator.ownExecutable = toolTree.tool().string();
        EXPECT_EQ(authenticator.authenticate(connection.fd()), c.accepted);
    }
}

TEST(KestrovaneServerPeerAuthenticator, LaterCallsHashNothingAgainWhileTheTreeIsUnchanged)
{
    KitTestTree tree;
    const auto socket = tree.folder.path() / "automation.sock";
    Listener listener(tree.application(), { "listen" }, socket);
    FileDigestCache cache;
    const auto authenticator = authenticatorFor(tree, cache);
    {
        Connection connection(socket);
        ASSERT_TRUE(authenticator.authenticate(connection.fd()));
    }
    const auto hashed = cache.count();
    Connection again(socket);
    EXPECT_TRUE(authenticator.authenticate(again.fd()));
    EXPECT_EQ(cache.count(), hashed);
}

// What one check read is kept for the next only by the identity of what it read: a change between two
// checks of one authenticator is judged as a first check would judge it.
TEST(KestrovaneServerPeerAuthenticator, AChangeBetweenChecksIsJudgedAsAFirstCheckWould)
{
    struct Case {
        const char* name;
        // Changes the tree or the listener after a check that accepted it.
        std::function<void(KitTestTree&, std::optional<Listener>&, const fs::path& socket)> change;
        bool accepted;
    };
    const auto listenAgain = [](std::optional<Listener>& listener, const fs::path& program, const fs::path& socket) {
        listener.reset();
        fs::remove(socket);
        listener.emplace(program, std::vector<std::string> { "listen" }, socket);
    };
    const std::vector<Case> cases {
        { "nothing", [](KitTestTree&, std::optional<Listener>&, const fs::path&) {}, true },
        { "the application started again", [&](KitTestTree& t, std::optional<Listener>& l, const fs::path& s) { listenAgain(l, t.application(), s); },
            true },
        { "the same program listening from a copy at another path", [&](KitTestTree& t, std::optional<Listener>& l, const fs::path& s) {
             const auto copy = t.path.parent_path() / "kestrovane";
             fs::copy_file(t.application(), copy);
             listenAgain(l, copy, s);
         }, false },
        { "the listener's file replaced by a copy, the tree listed anew", [](KitTestTree& t, std::optional<Listener>&, const fs::path&) {
             const auto copy = t.path.parent_path() / "kestrovane";
             fs::copy_file(t.application(), copy);
             fs::rename(copy, t.application());
             kestrovane::test::writeInstallManifest(t.path);
         }, false },
        { "a listed program altered in place", [](KitTestTree& t, std::optional<Listener>&, const fs::path&) { test::alterInPlace(t.child()); },
            false },
        { "another identifier in the bundle's information, the tree listed anew", [](KitTestTree& t, std::optional<Listener>&, const fs::path&) {
             const auto information = t.path / "share/kestrovane/bundle-info.json";
             auto bytes = kestrovane::test::fileContents(information);
             bytes.replace(bytes.find("com.velunor.Kestrovane"), 22, "com.velunor.Kestrovanf");
             kestrovane::test::replaceFileContents(information, bytes);
             kestrovane::test::writeInstallManifest(t.path);
         }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitTestTree tree;
        const auto socket = tree.folder.path() / "automation.sock";
        std::optional<Listener> listener(std::in_place, tree.application(), std::vector<std::string> { "listen" }, socket);
        // Every file's times lie far back by this clock, so all that may be kept is kept by the first check.
        FileDigestCache cache([] { return FileContentIdentity::coarseRealTime() + 3'600'000'000'000; });
        const auto authenticator = authenticatorFor(tree, cache);
        {
            Connection first(socket);
            ASSERT_TRUE(authenticator.authenticate(first.fd()));
        }
        c.change(tree, listener, socket);
        Connection next(socket);
        EXPECT_EQ(authenticator.authenticate(next.fd()), c.accepted);
    }
}

}
}
