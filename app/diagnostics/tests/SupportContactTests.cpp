#include "app/diagnostics/feedback/MailtoHandler.h"
#include "app/diagnostics/feedback/SupportContact.h"
#include "app/diagnostics/tests/FeedbackFormFixture.h"
#include "platform/text/OSVersionDescription.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace kestrovane::supportContactTests {
namespace {

TEST(SupportContact, TheBodyHasFiveLinesThatBeginWithASeparator)
{
    const struct {
        const char* name;
        SupportContact::Details details;
        const char* body;
    } cases[] = {
        { "complete", { "1.4.0", "212", "beta", "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)" },
            "\r\n---\r\nApp: 1.4.0 (212)\r\nChannel: beta\r\nOS: Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)" },
        { "no version", { "unknown", "7", "dev", "Linux" }, "\r\n---\r\nApp: unknown (7)\r\nChannel: dev\r\nOS: Linux" },
        { "values untrimmed", { " 1 ", "2\n", "production", "" }, "\r\n---\r\nApp:  1  (2\n)\r\nChannel: production\r\nOS: " },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(SupportContact::body(testCase.details), testCase.body);
    }
    EXPECT_NE((SupportContact::Details { "1", "2", "beta", "x" }), (SupportContact::Details { "1", "2", "beta", "y" }));
}

TEST(SupportContact, EncodingKeepsOnlyUnreservedCharacters)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        { "AZaz09-._~", "AZaz09-._~" },
        { "Kestrovane support", "Kestrovane%20support" },
        { "a+b&c=d?e/f#g", "a%2Bb%26c%3Dd%3Fe%2Ff%23g" },
        { "\r\n", "%0D%0A" },
        { "caf\xC3\xA9 \xC3\x9F", "caf%C3%A9%20%C3%9F" },
        { "\xF0\x9F\x90\x9B", "%F0%9F%90%9B" },
        { "", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(SupportContact::encoded(testCase.text), testCase.encoded);
    }
}

TEST(SupportContact, TheLinkEncodesTheAddressSubjectAndBody)
{
    const SupportContact::Details details { "1.4.0", "212", "beta", "Debian" };
    EXPECT_EQ(SupportContact::mailtoURL("support@kestrovane.example", details),
        "mailto:support@kestrovane.example?subject=Kestrovane%20support&body=%0D%0A---%0D%0AApp%3A%201.4.0%20%28212%29%0D%0AChannel%3A%20beta"
        "%0D%0AOS%3A%20Debian");
    EXPECT_TRUE(SupportContact::mailtoURL("a@b?cc=evil@x&body=z", details).starts_with("mailto:a@b%3Fcc%3Devil@x%26body%3Dz?subject="));
}

TEST(SupportContact, TheSupportAddressIsNoneWhenTheBuildSetsNoUsableOne)
{
    const struct {
        const char* name;
        std::optional<std::string> configured;
        std::optional<std::string> address;
    } cases[] = {
        { "absent", std::nullopt, std::nullopt },
        { "blank", std::string(" \t"), std::nullopt },
        { "unexpanded", std::string("$(SUPPORT_EMAIL)"), std::nullopt },
        { "an address", std::string("help@kestrovane.example"), std::string("help@kestrovane.example") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(SupportContact::supportAddress(testCase.configured), testCase.address);
    }
}

TEST(SupportContact, OnlyAPresentHandlerOpensTheLinkAndTheFallbackCopiesTheAddress)
{
    test::ScriptedMailto handler;
    handler.present = true;
    EXPECT_TRUE(SupportContact::openInMailApp("mailto:a@b", handler));
    EXPECT_EQ(handler.opened, (std::vector<std::string> { "mailto:a@b" }));
    handler.present = false;
    EXPECT_FALSE(SupportContact::openInMailApp("mailto:c@d", handler));
    EXPECT_EQ(handler.opened.size(), 1u) << "nothing opens without a handler";
    EXPECT_EQ(SupportContact::mailAppMissingMessage("help@kestrovane.example"), "No mail app found. help@kestrovane.example was copied to your clipboard.");

    int argc = 1;
    char name[] = "kv_diagnostics_tests";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    SupportContact::copyAddressToClipboard("help@kestrovane.example");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "help@kestrovane.example");
}

TEST(SupportContact, TheDesktopHasNoHandlerWhenNoApplicationTakesMailtoLinks)
{
    int argc = 1;
    char name[] = "kv_diagnostics_tests";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    test::TemporaryDirectory empty;
    test::ScopedEnvironment environment;
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" })
        environment.set(variable, empty.path().string());
    EXPECT_FALSE(MailtoHandler::desktop().hasHandler());
    EXPECT_FALSE(SupportContact::openInMailApp("mailto:support@kestrovane.example?subject=Hi", MailtoHandler::desktop()));
}

TEST(OSVersionDescription, ThePrettyNameOfOsReleaseAndTheKernelRelease)
{
    test::TemporaryDirectory folder;
    const struct {
        const char* name;
        const char* contents;
        const char* kernel;
        const char* expected;
    } cases[] = {
        { "quoted", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "6.1.0-18-amd64",
            "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)" },
        { "single quotes", "PRETTY_NAME='Fedora Linux 40'\n", "6.8.5", "Fedora Linux 40 (6.8.5)" },
        { "bare", "PRETTY_NAME=Arch\n", "", "Arch" },
        { "without the entry", "NAME=Debian\n", "6.1", "Linux (6.1)" },
        { "empty entry", "PRETTY_NAME=\"\"\n", "6.1", "Linux (6.1)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto file = folder.path() / testCase.name;
        std::ofstream(file) << testCase.contents;
        EXPECT_EQ(osVersionDescription(file, testCase.kernel), testCase.expected);
    }
    EXPECT_EQ(osVersionDescription(folder.path() / "missing", "6.1"), "Linux (6.1)");
    EXPECT_TRUE(osVersionDescription().ends_with(")")) << "the kernel release of this machine";
}

}
}
