#include "app/shell/AppCommandBuilder.h"

#include "app/diagnostics/feedback/MailtoHandler.h"
#include "app/diagnostics/feedback/SupportContact.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kestrovane::appCommandBuilderTests {
namespace {

struct Fixture {
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    QWidget* key = nullptr;
    EditorWindowCommandRegistry registry { [this] { return key; } };
    int mailOpens = 0;

    AppCommandBuilder builder(const std::string& address, std::function<bool(const std::string&)> openInMailApp = [](const std::string& link) { return SupportContact::openInMailApp(link, MailtoHandler::desktop()); })
    {
        return AppCommandBuilder({
            .appState = {},
            .registry = registry,
            .quit = {},
            .supportEmail = address,
            .websiteURL = "not a website",
            .openInMailApp = [this, openInMailApp](const std::string& link) {
                ++mailOpens;
                return openInMailApp(link);
            },
            .firstPreferredLanguage = [] { return std::string("ja-JP"); },
            .keyWindow = [this] { return key; },
        });
    }
};

TEST(AppCommandBuilder, TheSupportMailLinkEncodesSubjectAndBody)
{
    const SupportContact::Details details { "1.4.0", "212", "beta", "Debian GNU/Linux 12 (bookworm)" };
    EXPECT_EQ(AppCommandBuilder::mailtoLink("support@kestrovane.example", "Kestrovane support", SupportContact::body(details)),
        "mailto:support@kestrovane.example?subject=Kestrovane%20support&body=%0D%0A---%0D%0AApp%3A%201.4.0%20%28212%29%0D%0AChannel%3A%20beta"
        "%0D%0AOS%3A%20Debian%20GNU%2FLinux%2012%20%28bookworm%29");
}

TEST(AppCommandBuilder, TheWebsiteOpensInJapaneseForAJapaneseFirstLanguage)
{
    const struct {
        const char* website;
        const char* language;
        const char* target;
    } cases[] = {
        { "https://kestrovane.example", "ja-JP", "https://kestrovane.example/ja" },
        { "https://kestrovane.example", "ja", "https://kestrovane.example/ja" },
        { "https://kestrovane.example/", "ja-JP", "https://kestrovane.example/ja" },
        { "https://kestrovane.example", "en-JP", "https://kestrovane.example" },
        { "https://kestrovane.example", "de-DE", "https://kestrovane.example" },
        { "https://kestrovane.example", "", "https://kestrovane.example" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.language);
        EXPECT_EQ(AppCommandBuilder::websiteTarget(testCase.website, testCase.language), testCase.target);
    }
}

TEST(AppCommandBuilder, WithoutAMailAppTheAddressGoesOnTheClipboard)
{
    Fixture fixture;
    test::TemporaryDirectory empty;
    test::ScopedEnvironment environment;
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" })
        environment.set(variable, empty.path().string());
    QWidget window;
    window.setObjectName("keyWindow");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fixture.key = &window;
    QGuiApplication::clipboard()->setText("before");

    fixture.builder("support@kestrovane.example").emailSupport();
    EXPECT_EQ(fixture.mailOpens, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "support@kestrovane.example");
    auto* alert = window.findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), "Email support");
    EXPECT_EQ(alert->informativeText(), "No mail app found. support@kestrovane.example was copied to your clipboard.");
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    alert->accept();
}

TEST(AppCommandBuilder, AnAddressOrWebsiteThatIsNoLinkOpensNothing)
{
    Fixture fixture;
    QWidget window;
    fixture.key = &window;
    QGuiApplication::clipboard()->setText("before");
    for (const char* address : { "", "support at kestrovane example", "support@kestrovane.example\nbcc:x@y" }) {
        SCOPED_TRACE(address);
        fixture.builder(address).emailSupport();
        EXPECT_EQ(fixture.mailOpens, 0);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_EQ(window.findChild<QMessageBox*>(), nullptr);
    }
    // The configured website is not a link either: nothing opens and nothing is thrown.
    EXPECT_NO_THROW(fixture.builder("support@kestrovane.example").openWebsite());
}

TEST(AppCommandBuilder, SaveGoesToTheKeyEditorOnly)
{
    Fixture fixture;
    std::vector<std::string> calls;
    QWidget editor;
    fixture.registry.registerWindow(editor, EditorCommandActions {
        .save = [&] { calls.push_back("save"); },
        .saveAs = [&] { calls.push_back("saveAs"); },
        .canSave = true,
    });
    auto builder = fixture.builder("support@kestrovane.example");
    builder.save();
    builder.saveAs();
    EXPECT_TRUE(calls.empty());
    fixture.key = &editor;
    builder.save();
    builder.saveAs();
    EXPECT_EQ(calls, (std::vector<std::string> { "save", "saveAs" }));
}

}
}
