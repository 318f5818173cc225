#include "app/diagnostics/updates/UpdateDownload.h"
#include "app/diagnostics/updates/UpdateStaging.h"
#include "app/diagnostics/updates/tests/UpdateArchives.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/codeidentity/InstallTreeSiblings.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "platform/exec/Clock.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrovane::updateDownloadTests {

using test::ArchiveEntry;
using test::LoopbackHttpsServer;
using Reply = LoopbackHttpsServer::Reply;
using Code = UpdaterError::Code;

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

struct DownloadFixture : ::testing::Test {
    test::TemporaryDirectory folder;
    // Made afresh for each test: no key is ever kept.
    Ed25519::KeyPair keys = Ed25519::generateKeyPair();
    std::filesystem::path installation = folder / "Kestrovane";
    std::string archive;
    std::function<Reply(const LoopbackHttpsServer::Request&)> respond = [this](const LoopbackHttpsServer::Request& request) {
        return LoopbackHttpsServer::fileReply(archive, request);
    };
    LoopbackHttpsServer server { [this](const LoopbackHttpsServer::Request& request) { return respond(request); } };
    ManualClock clock;
    MainExecutor executor { clock };

    void SetUp() override
    {
        test::makeInstallTree(folder / "release");
        test::replaceFileContents(folder / "release" / "share" / "kestrovane" / "notes.txt", "release 1.3\n");
        test::writeInstallManifest(folder / "release");
        archive = test::tarArchiveOfTree(folder / "release");
        test::makeInstallTree(installation);
    }

    AppcastEnclosure enclosure(const std::string& signedBytes)
    {
        return { server.url("/Kestrovane-1.3.tar"), archive.size(), "application/x-tar", base64Encode(Ed25519::sign(keys.privateKeyPem, bytesOf(signedBytes))) };
    }

    UpdateDownload::Outcome download(const AppcastEnclosure& item)
    {
        std::optional<UpdateDownload::Outcome> outcome;
        HttpClientConfiguration configuration = HttpClientConfiguration::ephemeral();
        configuration.trustedCertificates = server.certificate();
        auto transfer = UpdateDownload::start(item, keys.publicKeyPem, folder / "cache" / "Updates" / "130", configuration, executor.poster(),
            [&](UpdateDownload::Outcome result) { outcome = std::move(result); });
        EXPECT_TRUE(executor.runUntil([&] { return outcome.has_value(); }, 20));
        return outcome ? std::move(*outcome) : UpdateDownload::Outcome(UpdaterError(Code::downloadFailed, "no outcome"));
    }
};

TEST_F(DownloadFixture, ASignedArchiveIsDownloadedAfterAnInterruptionVerifiedAndStagedAsAWholeTree)
{
    int attempts = 0;
    respond = [&](const LoopbackHttpsServer::Request& request) {
        auto reply = LoopbackHttpsServer::fileReply(archive, request);
        if (attempts++ == 0)
            reply.dropAfter = archive.size() / 2;
        return reply;
    };
    auto first = download(enclosure(archive));
    ASSERT_TRUE(std::holds_alternative<UpdaterError>(first));
    EXPECT_EQ(std::get<UpdaterError>(first).updaterCode(), Code::downloadFailed);

    auto second = download(enclosure(archive));
    ASSERT_TRUE(std::holds_alternative<UpdateDownload::Verified>(second)) << std::get<UpdaterError>(second).message();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(archive.size() / 2) + "-");
    const auto& verified = std::get<UpdateDownload::Verified>(second);
    EXPECT_EQ(verified.length, archive.size());
    EXPECT_EQ(verified.sha256, Sha256::hash(archive));
    EXPECT_EQ(test::fileContents(verified.archive), archive);
    struct stat status {};
    ASSERT_EQ(::stat(verified.archive.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A staging folder an earlier run left is replaced.
    const auto staging = InstallTreeSiblings::stagingFolder(installation);
    std::filesystem::create_directories(staging / "leftover");
    const auto staged = UpdateStaging::stage(verified.archive, installation, "");
    EXPECT_EQ(staged, folder / ".Kestrovane.update-staging");
    EXPECT_FALSE(std::filesystem::exists(staged / "leftover"));
    EXPECT_EQ(test::fileContents(staged / "share" / "kestrovane" / "notes.txt"), "release 1.3\n");
    EXPECT_NO_THROW(InstallTreeManifest::verify(staged, ""));
}

TEST_F(DownloadFixture, AnArchiveThatFailsACheckIsRefusedAndRemoved)
{
    struct Case {
        const char* name;
        std::function<AppcastEnclosure()> item;
        std::function<void()> serve;
        Code code;
    };
    const std::string original = archive;
    const Case cases[] = {
        { "tampered after signing", [&] { return enclosure(original); }, [&] { archive[archive.size() / 3] ^= 0x20; }, Code::archiveSignatureInvalid },
        { "signed by another key", [&] {
             auto item = enclosure(original);
             item.edSignature = base64Encode(Ed25519::sign(Ed25519::generateKeyPair().privateKeyPem, bytesOf(original)));
             return item;
         }, [] {}, Code::archiveSignatureInvalid },
        { "shorter than the feed says", [&] {
             auto item = enclosure(original);
             item.length = original.size() + 10;
             return item;
         }, [] {}, Code::archiveLengthMismatch },
        { "longer than the feed says", [&] {
             auto item = enclosure(original);
             item.length = original.size() - 10;
             return item;
         }, [] {}, Code::archiveLengthMismatch },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        archive = original;
        respond = [this](const LoopbackHttpsServer::Request& request) {
            auto reply = LoopbackHttpsServer::fileReply(archive, request);
            reply.status = 200;
            reply.headers.erase(std::remove_if(reply.headers.begin(), reply.headers.end(), [](const auto& field) { return field.first == "Content-Range"; }), reply.headers.end());
            reply.body = archive;
            return reply;
        };
        testCase.serve();
        auto outcome = download(testCase.item());
        ASSERT_TRUE(std::holds_alternative<UpdaterError>(outcome));
        EXPECT_EQ(std::get<UpdaterError>(outcome).updaterCode(), testCase.code);
        EXPECT_FALSE(std::filesystem::exists(folder / "cache" / "Updates" / "130" / UpdateDownload::archiveName));
    }
}

TEST_F(DownloadFixture, OnlyHttpsDownloadsWithAKnownLengthUnderTheCapAreStarted)
{
    auto plain = enclosure(archive);
    plain.url = server.plainUrl("/Kestrovane-1.3.tar");
    auto unknown = enclosure(archive);
    unknown.length.reset();
    auto huge = enclosure(archive);
    huge.length = UpdateDownload::maximumLength + 1;
    for (const auto& item : { plain, unknown, huge }) {
        SCOPED_TRACE(item.url);
        EXPECT_THROW(download(item), UpdaterError);
    }
    EXPECT_THROW(UpdateDownload::folderFor(folder.path(), "../130"), UpdaterError);
    EXPECT_EQ(UpdateDownload::folderFor(folder.path(), "130"), folder / "Updates" / "130");

    // A redirect to plain HTTP is not followed: its answer ends the download.
    respond = [this](const LoopbackHttpsServer::Request&) { return LoopbackHttpsServer::redirect(server.plainUrl("/elsewhere.tar")); };
    auto outcome = download(enclosure(archive));
    ASSERT_TRUE(std::holds_alternative<UpdaterError>(outcome));
    EXPECT_EQ(std::get<UpdaterError>(outcome).updaterCode(), Code::downloadFailed);
}

TEST_F(DownloadFixture, HostileArchiveEntriesStageNothing)
{
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        std::string message;
    };
    const Case cases[] = {
        { "a parent step", { { "bin/../../escaped", ArchiveEntry::Kind::file, "x" } }, "The update archive holds an entry that leads out of its folder." },
        { "an absolute name", { { "/tmp/escaped", ArchiveEntry::Kind::file, "x" } }, "The update archive holds an entry with an absolute name." },
        { "an escaping link", { { "bin/out", ArchiveEntry::Kind::symlink, "../../.." } }, "The update archive holds a link." },
        { "a FIFO", { { "bin/pipe", ArchiveEntry::Kind::fifo } }, "The update archive holds an entry that is neither a file nor a folder." },
        { "a name twice", { { "a", ArchiveEntry::Kind::file, "1" }, { "a", ArchiveEntry::Kind::file, "2" } },
            "The update archive names one file twice or a file where a folder is." },
        { "files the manifest does not list", { { "bin/kestrovane", ArchiveEntry::Kind::file, "#!/bin/sh\n", 0755 } }, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto file = folder / "hostile.tar";
        test::replaceFileContents(file, test::tarArchive(testCase.entries));
        try {
            UpdateStaging::stage(file, installation, "");
            ADD_FAILURE() << "staged";
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.updaterCode(), Code::stagingFailed);
            if (!testCase.message.empty())
                EXPECT_EQ(error.message(), testCase.message);
            else
                EXPECT_TRUE(error.message().starts_with("The unpacked update is not a whole Kestrovane installation: ")) << error.message();
        }
        EXPECT_FALSE(std::filesystem::exists(InstallTreeSiblings::stagingFolder(installation)));
        EXPECT_FALSE(std::filesystem::exists(folder / "escaped"));
        EXPECT_NO_THROW(InstallTreeManifest::verify(installation, ""));
    }
}

// The staged tree replaces the installation whole: a file its manifest does not list is refused
// anywhere in it, not only in Kestrovane's own folders.
TEST_F(DownloadFixture, AnUnpackedTreeWithAnUnlistedFileAnywhereStagesNothing)
{
    for (const char* unlisted : { "bin/other-tool", "lib/libother.so", "share/kestrovane/extra.json" }) {
        SCOPED_TRACE(unlisted);
        const auto tree = folder / "hostile-release";
        std::filesystem::remove_all(tree);
        test::makeInstallTree(tree);
        std::filesystem::create_directories((tree / unlisted).parent_path());
        test::replaceFileContents(tree / unlisted, "x");
        const auto file = folder / "hostile.tar";
        test::replaceFileContents(file, test::tarArchiveOfTree(tree));
        try {
            UpdateStaging::stage(file, installation, "");
            ADD_FAILURE() << "staged";
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.updaterCode(), Code::stagingFailed);
            EXPECT_EQ(error.message(), std::string("The unpacked update is not a whole Kestrovane installation: The tree holds a file its manifest does not list: ") + unlisted);
        }
        EXPECT_FALSE(std::filesystem::exists(InstallTreeSiblings::stagingFolder(installation)));
    }
}

}
