#include "mcp-tool/kit/KestrovaneCLIBridge.h"
#include "mcp-tool/kit/KestrovaneHelperSocketLocator.h"
#include "mcp-tool/kit/KestrovaneServerPeerAuthenticator.h"
#include "mcp-tool/kit/KestrovaneSocketTransportError.h"
#include "mcp-tool/kit/tests/KitTestSocketServer.h"
#include "platform/paths/BundleDictionary.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>

namespace kestrovane::mcp::kestrovaneHelperSocketLocatorTests {
namespace {

namespace fs = std::filesystem;
using Configuration = KestrovaneHelperRuntimeConfiguration;

struct LocatorTest : ::testing::Test {
    kestrovane::test::TemporaryDirectory home;
    kestrovane::test::TemporaryDirectory trees;
    kestrovane::test::ScopedEnvironment environment;

    LocatorTest() { environment.set("HOME", home.path().string()).unset("XDG_DATA_HOME"); }

    // A tree with bin/kestrovane, bin/kestrovane-mcp and a dictionary of the given JSON text.
    fs::path tree(const std::string& name, const std::string& dictionary)
    {
        trees.write(name + "/bin/kestrovane", "application");
        trees.write(name + "/bin/kestrovane-mcp", "tool");
        trees.write(name + "/share/kestrovane/bundle-info.json", dictionary);
        return fs::canonical(trees / name);
    }
};

TEST_F(LocatorTest, TheTreeOfTheToolNamesTheApplicationAndItsSocket)
{
    const std::string supportFolder = (home / ".local/share/Kestrovane").string();
    const std::string developmentFolder = (home / ".local/share/Kestrovane Dev").string();
    struct Case {
        const char* name;
        const char* channel; // nullptr: no channel key
        std::string socket;
    };
    const std::vector<Case> cases {
        { "no channel", nullptr, supportFolder + "/automation.sock" },
        { "the development channel", "dev", developmentFolder + "/automation-dev.sock" },
        { "another letter case", "Dev", supportFolder + "/automation.sock" },
        { "another spelling", "development", supportFolder + "/automation.sock" },
        { "beta", "beta", supportFolder + "/automation.sock" },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dictionary = R"({"CFBundleIdentifier":"com.velunor.Kestrovane","CFBundleExecutable":"kestrovane")";
        if (c.channel)
            dictionary += std::string(R"(,"KestrovaneDistributionChannel":")") + c.channel + "\"";
        const fs::path path = tree("t" + std::to_string(index++), dictionary + "}");
        EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(path / "bin/kestrovane-mcp"),
            (Configuration { .socketPath = c.socket,
                .bundlePath = path.string(),
                .serverExecutablePath = (path / "bin/kestrovane").string(),
                .appIdentifier = "com.velunor.Kestrovane" }));
    }

    kestrovane::test::TemporaryDirectory dataHome;
    environment.set("XDG_DATA_HOME", dataHome.path().string());
    const fs::path path = tree("data-home", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":"kestrovane"})");
    EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(path / "bin/kestrovane-mcp")->socketPath,
        (dataHome / "Kestrovane/automation.sock").string());
}

TEST_F(LocatorTest, ADictionaryThatDoesNotNameTheApplicationGivesNone)
{
    struct Case {
        const char* name;
        std::string dictionary;
    };
    const std::vector<Case> cases {
        { "an executable with a slash", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":"bin/kestrovane"})" },
        { "an empty executable", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":""})" },
        { "no executable", R"({"CFBundleIdentifier":"a.b"})" },
        { "an executable that is no text", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":7})" },
        { "no identifier", R"({"CFBundleExecutable":"kestrovane"})" },
        { "an empty identifier", R"({"CFBundleIdentifier":"","CFBundleExecutable":"kestrovane"})" },
        { "an executable that is not there", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":"missing"})" },
        { "not JSON", "CFBundleIdentifier=a.b" },
        { "an array", R"(["CFBundleIdentifier","a.b"])" },
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path path = tree("t" + std::to_string(index++), c.dictionary);
        EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(path / "bin/kestrovane-mcp"), std::nullopt) << c.name;
    }

    const fs::path oversized = tree("oversized", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":"kestrovane","pad":")"
            + std::string(BundleDictionary::maximumSize, 'x') + "\"}");
    EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(oversized / "bin/kestrovane-mcp"), std::nullopt);

    const fs::path linked = tree("linked", "{}");
    const fs::path good = tree("good", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":"kestrovane"})");
    fs::remove(linked / "share/kestrovane/bundle-info.json");
    fs::create_symlink(good / "share/kestrovane/bundle-info.json", linked / "share/kestrovane/bundle-info.json");
    EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(linked / "bin/kestrovane-mcp"), std::nullopt);

    const fs::path missing = tree("missing", "{}");
    fs::remove(missing / "share/kestrovane/bundle-info.json");
    EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(missing / "bin/kestrovane-mcp"), std::nullopt);
}

TEST_F(LocatorTest, AToolOutsideABinFolderHasNoConfigurationAndReachesNothing)
{
    const fs::path path = tree("t", R"({"CFBundleIdentifier":"a.b","CFBundleExecutable":"kestrovane"})");
    trees.write("t/libexec/kestrovane-mcp", "tool");
    trees.write("t/Bin/kestrovane-mcp", "tool");
    for (const fs::path& tool : { path / "libexec/kestrovane-mcp", path / "Bin/kestrovane-mcp", path / "kestrovane-mcp" })
        EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(tool), std::nullopt) << tool;
    // The test program lies in the build tree's tests/ folder.
    EXPECT_EQ(KestrovaneHelperSocketLocator::configuration(), std::nullopt);

    const KestrovaneDirectSocketTransport transport = KestrovaneCLIBridge::productionTransport(std::nullopt);
    EXPECT_EQ(transport.fixedSocketPath, std::nullopt);
    EXPECT_EQ(transport.serverAuthenticator, nullptr);
    for (int timeout : { 1, 30 }) {
        try {
            transport.exchange(R"({"cmd":"ping"})", timeout);
            ADD_FAILURE() << "an exchange without a configuration";
        } catch (const KestrovaneSocketTransportError& error) {
            EXPECT_EQ(error, KestrovaneSocketTransportError::unavailable(ENOENT));
        }
    }
}

TEST_F(LocatorTest, AConfigurationGivesTheSocketAndAPeerCheckOnItsTree)
{
    const Configuration configuration { .socketPath = "/run/a.sock", .bundlePath = "/opt/k", .serverExecutablePath = "/opt/k/bin/kestrovane",
        .appIdentifier = "com.velunor.Kestrovane" };
    const KestrovaneDirectSocketTransport transport = KestrovaneCLIBridge::productionTransport(configuration);
    EXPECT_EQ(transport.fixedSocketPath, "/run/a.sock");
    const auto* authenticator = dynamic_cast<const KestrovaneServerPeerAuthenticator*>(transport.serverAuthenticator.get());
    ASSERT_NE(authenticator, nullptr);
    EXPECT_EQ(authenticator->bundlePath, "/opt/k");
    EXPECT_EQ(authenticator->expectedServerPath, "/opt/k/bin/kestrovane");
    EXPECT_EQ(authenticator->appIdentifier, "com.velunor.Kestrovane");
}

TEST_F(LocatorTest, TheConfigurationsPeerCheckRefusesAListenerThatIsNotTheTreesApplication)
{
    const fs::path path = tree("t", R"({"CFBundleIdentifier":"com.velunor.Kestrovane","CFBundleExecutable":"kestrovane"})");
    auto configuration = KestrovaneHelperSocketLocator::configuration(path / "bin/kestrovane-mcp");
    ASSERT_TRUE(configuration);
    // The listener is this test program, which is neither the tree's application nor a tool in a tree.
    kestrovane::test::TemporaryDirectory folder;
    configuration->socketPath = (folder / "automation.sock").string();
    test::KitTestSocketServer server(configuration->socketPath, test::KitTestSocketServer::readUntilEnd());
    try {
        KestrovaneCLIBridge::productionTransport(configuration).exchange(R"({"cmd":"status"})", 5);
        ADD_FAILURE() << "a foreign listener was answered";
    } catch (const KestrovaneSocketTransportError& error) {
        EXPECT_EQ(error, KestrovaneSocketTransportError::unavailable(EACCES));
    }
    server.waitForConnections(1);
    EXPECT_EQ(server.received(), "");
}

}
}
