#include "platform/codeidentity/CodeIdentity.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/fs/FileDescriptor.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace buildTreeManifestTests {

using namespace kestrovane;

namespace {

namespace fs = std::filesystem;

fs::path buildTree()
{
    return test::environmentPath("KV_BINARY_DIR");
}

nlohmann::json readJson(const fs::path& path)
{
    return nlohmann::json::parse(test::readFile(path));
}

TEST(BuildTreeManifest, ListsTheDeliverableProgramsAlone)
{
    auto manifest = readJson(buildTree() / InstallTreeManifest::manifestPath);
    EXPECT_EQ(manifest.at("publisherID"), KV_PUBLISHER_ID);
    std::vector<std::string> paths;
    for (const auto& file : manifest.at("files"))
        paths.push_back(file.at("path"));
    EXPECT_EQ(paths,
        (std::vector<std::string> { "bin/kestrovane", "bin/kestrovane-mcp", "bin/kestrovane-mcp-server", "bin/kestrovane-ocr-service",
            "bin/kestrovane-transcription-service", "bin/kestrovane-update-installer", "share/kestrovane/bundle-info.json" }));
    for (std::size_t program = 0; program < 6; ++program)
        EXPECT_TRUE(manifest.at("files").at(program).at("executable").get<bool>());
    EXPECT_FALSE(manifest.at("files").at(6).at("executable").get<bool>());
}

TEST(BuildTreeManifest, TheApplicationRunFromTheBuildTreeIsOurs)
{
    if (!test::treeIsInTrustedFolders(buildTree()))
        GTEST_SKIP() << "the build tree lies below a folder that others may change";
    const std::string identifier = readJson(buildTree() / "share/kestrovane/bundle-info.json").at("CFBundleIdentifier");
    FileDescriptor application(::open((buildTree() / "bin/kestrovane").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(application);
    auto identity = CodeIdentity::ofOpenFile(application.get(), buildTree(), "kestrovane", "");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->identifier, identifier);
    EXPECT_EQ(identity->teamIdentifier, KV_PUBLISHER_ID);
    EXPECT_TRUE(CodeIdentity::treeSatisfies(buildTree(), *CodeRequirement::make(identifier, KV_PUBLISHER_ID), ""));

    // The other programs are known by their file names.
    FileDescriptor server(::open((buildTree() / "bin/kestrovane-mcp-server").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(server);
    auto serverIdentity = CodeIdentity::ofOpenFile(server.get(), buildTree(), "kestrovane-mcp-server", "");
    ASSERT_TRUE(serverIdentity);
    EXPECT_EQ(serverIdentity->identifier, "kestrovane-mcp-server");
    EXPECT_EQ(serverIdentity->teamIdentifier, KV_PUBLISHER_ID);

    // The test programs are not listed, so none of them passes for ours.
    FileDescriptor self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(CodeIdentity::ofOpenFile(self.get(), buildTree(), fs::read_symlink("/proc/self/exe").filename().string(), ""));
}

// A library name that is no target of the tree reaches the linker as "-lkv_..." and fails there.
TEST(BuildTreeManifest, ABuildWithBenchmarksAndWithoutTestsLinksOnlyItsOwnTargets)
{
    test::TemporaryDirectory build;
    const auto command = "cmake -S '" + test::environmentPath("KV_SOURCE_DIR").string() + "' -B '" + build.path().string()
        + "' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCHMARKS=ON > '" + (build / "log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(build / "log");
    const auto rules = test::readFile(build / "build.ninja");
    EXPECT_NE(rules.find("bench_project_bundle_save"), std::string::npos);
    EXPECT_NE(rules.find("libkv_test_support"), std::string::npos);
    const auto unresolved = rules.find("-lkv_");
    EXPECT_EQ(unresolved, std::string::npos) << rules.substr(unresolved == std::string::npos ? 0 : unresolved, 80);
}

TEST(BuildTreeManifest, APublisherOutsideItsFormFailsTheConfiguration)
{
    test::TemporaryDirectory build;
    auto configure = [&](const std::string& publisher) {
        const auto command = "cmake -S '" + test::environmentPath("KV_SOURCE_DIR").string() + "' -B '" + build.path().string() + "' -G Ninja -DKV_BUILD_TESTS=OFF"
            + " '-DKV_PUBLISHER_ID=" + publisher + "' > '" + (build / "log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return std::pair { status, test::readFile(build / "log") };
    };
    for (const std::string publisher : { "kestrovane", "KESTROVAN", "KESTROVANES", "KESTRO-ANE", "" }) {
        SCOPED_TRACE(publisher);
        auto [status, log] = configure(publisher);
        EXPECT_NE(status, 0);
        EXPECT_NE(log.find("KV_PUBLISHER_ID must be exactly ten upper-case ASCII letters or digits"), std::string::npos) << log;
    }
}

}

}
