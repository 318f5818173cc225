#include "app/diagnostics/SupportContact.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <fstream>

namespace kestrovane::supportContactTests {
namespace {

TEST(SupportContact, TheBodyNamesTheAppTheChannelAndTheSystem)
{
    const SupportContact::Details details { "1.4.0", "212", "beta", "Debian GNU/Linux 12 (bookworm)" };
    EXPECT_EQ(SupportContact::body(details), "\r\n---\r\nApp: 1.4.0 (212)\r\nChannel: beta\r\nLinux: Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(SupportContact::body(details, std::string()), SupportContact::body(details));
    EXPECT_EQ(SupportContact::body(details, "ab12"), SupportContact::body(details) + "\r\nReference: ab12");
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
        { "caf\xC3\xA9", "caf%C3%A9" },
        { "", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(SupportContact::encoded(testCase.text), testCase.encoded);
    }
}

TEST(SupportContact, TheSystemIsThePrettyNameOfOsRelease)
{
    test::TemporaryDirectory folder;
    const struct {
        const char* name;
        const char* contents;
        const char* expected;
    } cases[] = {
        { "quoted", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "Debian GNU/Linux 12 (bookworm)" },
        { "single quotes", "PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40" },
        { "bare", "PRETTY_NAME=Arch\n", "Arch" },
        { "without the entry", "NAME=Debian\n", "Linux" },
        { "empty entry", "PRETTY_NAME=\"\"\n", "Linux" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto file = folder.path() / testCase.name;
        std::ofstream(file) << testCase.contents;
        EXPECT_EQ(SupportContact::systemVersion(file), testCase.expected);
    }
    EXPECT_EQ(SupportContact::systemVersion(folder.path() / "missing"), "Linux");
}

TEST(SupportContact, WithoutAMailHandlerNothingOpens)
{
    int argc = 1;
    char name[] = "kv_diagnostics_tests";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    test::TemporaryDirectory empty;
    test::ScopedEnvironment environment;
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" })
        environment.set(variable, empty.path().string());
    EXPECT_FALSE(SupportContact::openInMailApp("mailto:support@kestrovane.example?subject=Hi"));
}

}
}
