#include "app/setup/AppInstallHandoff.h"
#include "platform/crypto/Base64.h"
#include "platform/fs/PosixError.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace appInstallHandoffTests {

using namespace kestrovane;
namespace fs = std::filesystem;

namespace {

AppInstallHandoff sampleRecord()
{
    return AppInstallHandoff {
        .identifier = Uuid::random(),
        .parentPID = 4242,
        .parentLaunchDate = 123456.789012345678,
        .source = Url::fileUrl("/media/image/Kestrovane.app"),
        .destination = Url::fileUrl("/Applications/Kestrovane.app"),
    };
}

std::string base64(std::string_view text)
{
    return base64Encode({ reinterpret_cast<const std::uint8_t*>(text.data()), text.size() });
}

std::string withMember(const AppInstallHandoff& record, const std::string& key, const std::string& rawJson)
{
    auto text = record.encodedText();
    auto at = text.find("\"" + key + "\":");
    auto end = text.find_first_of(",}", text.find(':', at) + (key == "source" || key == "destination" || key == "identifier" ? 2 : 1));
    if (key == "source" || key == "destination" || key == "identifier")
        end = text.find('"', text.find(':', at) + 2) + 1;
    return text.substr(0, at) + "\"" + key + "\":" + rawJson + text.substr(end);
}

struct ReceiptFolder {
    test::TemporaryDirectory runtime;
    test::ScopedEnvironment environment;
    ReceiptFolder() { environment.set("XDG_RUNTIME_DIR", runtime.path().string()); }
};

}

TEST(AppInstallHandoff, EncodesCompactlyAndReadsBackBitIdentical)
{
    auto record = sampleRecord();
    for (double date : { 0.1 + 0.2, 1e-300, 7.0e15 + 0.5, 123456.789012345678 }) {
        SCOPED_TRACE(date);
        record.parentLaunchDate = date;
        auto text = record.encodedText();
        EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
        auto parsed = AppInstallHandoff::parse(record.launchArguments());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, record);
        EXPECT_EQ(std::memcmp(&parsed->parentLaunchDate, &date, sizeof date), 0);
    }
}

TEST(AppInstallHandoff, ParseYieldsARecordOnlyForOneWellFormedArgument)
{
    auto record = sampleRecord();
    const auto flag = std::string(AppInstallHandoff::launchFlag);
    const auto payload = base64(record.encodedText());
    auto other = record;
    other.destination = Url::fileUrl("/Applications/Other.App");
    auto encodedWith = [&](const std::string& key, const std::string& json) { return base64(withMember(record, key, json)); };
    std::string padded = record.encodedText();
    padded.insert(padded.size() - 1, ",\"padding\":\"" + std::string(AppInstallHandoff::maximumPrivateFileSize, 'x') + "\"");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool yields;
    };
    const std::vector<Case> cases {
        { "the flag and its payload", { "/opt/bin/kestrovane", flag, payload }, true },
        { "unknown members are ignored", { flag, base64(withMember(record, "parentPID", "4242,\"extra\":1")) }, true },
        { "no arguments", {}, false },
        { "no flag", { "/opt/bin/kestrovane", payload }, false },
        { "the flag last", { payload, flag }, false },
        { "the flag twice", { flag, payload, flag, payload }, false },
        { "an over-long payload", { flag, base64(padded) }, false },
        { "white space in the Base64", { flag, payload.substr(0, 8) + "\n" + payload.substr(8) }, false },
        { "not Base64", { flag, "%%%%" }, false },
        { "a whole-number launch date", { flag, encodedWith("parentLaunchDate", "0") }, true },
        { "a launch date as text", { flag, encodedWith("parentLaunchDate", "\"1\"") }, false },
        { "a pid of zero", { flag, encodedWith("parentPID", "0") }, false },
        { "a negative pid", { flag, encodedWith("parentPID", "-3") }, false },
        { "a pid beyond 32 bits", { flag, encodedWith("parentPID", "4294967296") }, false },
        { "a fractional pid", { flag, encodedWith("parentPID", "1.5") }, false },
        { "a malformed identifier", { flag, encodedWith("identifier", "\"nope\"") }, false },
        { "a source equal to the destination", { flag, encodedWith("source", "\"file:///Applications/Kestrovane.app\"") }, false },
        { "a source that is no file URL", { flag, encodedWith("source", "\"https://example.com/Kestrovane.app\"") }, false },
        { "an extension in capitals", { flag, encodedWith("destination", "\"file:///Applications/Kestrovane.App\"") }, false },
        { "an extension apps", { flag, encodedWith("destination", "\"file:///Applications/Kestrovane.apps\"") }, false },
        { "JSON that is no object", { flag, base64("[1]") }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppInstallHandoff::parse(c.arguments).has_value(), c.yields);
    }

    // A missing member makes the whole record unreadable.
    auto text = record.encodedText();
    auto at = text.find("\"parentLaunchDate\"");
    auto missing = text.substr(0, at) + text.substr(text.find(',', at) + 1);
    EXPECT_FALSE(AppInstallHandoff::parse({ flag, base64(missing) }));
}

TEST(AppInstallHandoff, MatchesOnlyTheNamedParentAndDestination)
{
    test::TemporaryDirectory folder;
    fs::create_directories(folder / "Applications/Kestrovane.app");
    fs::create_directories(folder / "Applications/Tools/Kestrovane.app");
    fs::create_directories(folder / "image/Kestrovane.app");
    fs::create_directory_symlink(folder / "image", folder / "link");
    auto home = Url::fileUrl(folder.path().string());
    auto record = sampleRecord();
    record.source = Url::fileUrl((folder / "image/Kestrovane.app").string());
    record.destination = Url::fileUrl((folder / "Applications/Kestrovane.app").string());

    EXPECT_TRUE(record.matchesParent(4242, record.parentLaunchDate, Url::fileUrl((folder / "link/Kestrovane.app").string())));
    EXPECT_FALSE(record.matchesParent(4243, record.parentLaunchDate, record.source));
    EXPECT_FALSE(record.matchesParent(4242, record.parentLaunchDate + 1e-9, record.source));
    EXPECT_FALSE(record.matchesParent(4242, std::nullopt, record.source));
    EXPECT_FALSE(record.matchesParent(4242, record.parentLaunchDate, std::nullopt));

    EXPECT_TRUE(record.isExpectedDestination(record.destination, home));
    EXPECT_FALSE(record.isExpectedDestination(record.source, home));
    auto nested = record;
    nested.destination = Url::fileUrl((folder / "Applications/Tools/Kestrovane.app").string());
    EXPECT_FALSE(nested.isExpectedDestination(nested.destination, home));

    // The system root is the one the copy is made into, whatever it is called.
    AppInstallRoots roots;
    roots.systemRoot = Url::fileUrl((folder / "system").string());
    auto system = record;
    system.destination = Url::fileUrl((folder / "system/Kestrovane.app").string());
    EXPECT_TRUE(system.isExpectedDestination(system.destination, home, roots));
    EXPECT_FALSE(system.isExpectedDestination(system.destination, home));
    EXPECT_TRUE(record.isExpectedDestination(record.destination, home, roots));
}

TEST(AppInstallHandoff, AReceiptCarriesTheDecisionsOfItsOwnRecord)
{
    ReceiptFolder runtime;
    auto record = sampleRecord();
    record.prepareReceipt();
    const fs::path receipt = record.receiptDirectory().path();
    EXPECT_EQ(receipt.parent_path(), runtime.runtime.path());
    EXPECT_EQ(fs::status(receipt).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(receipt / "request").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(record.readDecision(), AppInstallHandoff::Decision::pending);

    record.writeDecision(AppInstallHandoff::Decision::committed);
    EXPECT_EQ(record.readDecision(), AppInstallHandoff::Decision::committed);
    for (const auto& entry : fs::directory_iterator(receipt))
        EXPECT_NE(entry.path().filename().string().rfind(".decision-", 0), 0u) << entry.path();

    auto differentDate = record;
    differentDate.parentLaunchDate += 1;
    EXPECT_FALSE(differentDate.readDecision());
    EXPECT_THROW(differentDate.writeDecision(AppInstallHandoff::Decision::cancelled), AppInstallHandoff::ReceiptError);
    differentDate.removeReceipt();
    EXPECT_TRUE(fs::exists(receipt));

    EXPECT_THROW(record.prepareReceipt(), PosixError);
    EXPECT_EQ(record.readDecision(), AppInstallHandoff::Decision::committed);

    record.removeReceipt();
    EXPECT_FALSE(fs::exists(receipt));
    EXPECT_FALSE(record.readDecision());
}

TEST(AppInstallHandoff, OnlyTheExactRawValueReadsAsADecision)
{
    ReceiptFolder runtime;
    auto record = sampleRecord();
    record.prepareReceipt();
    const fs::path decision = fs::path(record.receiptDirectory().path()) / "decision";
    for (std::string text : { "committed\n", "", "Committed", " pending" }) {
        SCOPED_TRACE(text);
        std::ofstream(decision, std::ios::trunc) << text;
        EXPECT_FALSE(record.readDecision());
    }
}

TEST(AppInstallHandoff, AForeignOrLoosenedReceiptIsNeverReadWrittenOrRemoved)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& receipt, const fs::path& runtime)> spoil;
    };
    const std::vector<Case> cases {
        { "group bits on the folder", [](const fs::path& r, const fs::path&) { fs::permissions(r, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add); } },
        { "other bits on the request", [](const fs::path& r, const fs::path&) { fs::permissions(r / "request", fs::perms::others_read, fs::perm_options::add); } },
        { "a link in place of the folder",
            [](const fs::path& r, const fs::path& runtime) {
                fs::rename(r, runtime / "elsewhere");
                fs::create_directory_symlink(runtime / "elsewhere", r);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptFolder runtime;
        auto record = sampleRecord();
        record.prepareReceipt();
        const fs::path receipt = record.receiptDirectory().path();
        c.spoil(receipt, runtime.runtime.path());
        EXPECT_FALSE(record.readDecision());
        EXPECT_THROW(record.writeDecision(AppInstallHandoff::Decision::committed), AppInstallHandoff::ReceiptError);
        record.removeReceipt();
        EXPECT_TRUE(fs::exists(fs::symlink_status(receipt)));
    }
}

TEST(AppInstallHandoff, AFailedPreparationLeavesNoFolder)
{
    ReceiptFolder runtime;
    auto record = sampleRecord();
    // A runtime folder that cannot be entered: the folder itself cannot be made, nothing to clean.
    test::ScopedEnvironment missing;
    missing.set("XDG_RUNTIME_DIR", (runtime.runtime / "missing").string());
    EXPECT_THROW(record.prepareReceipt(), PosixError);
    EXPECT_FALSE(fs::exists(runtime.runtime / "missing"));
}

}
