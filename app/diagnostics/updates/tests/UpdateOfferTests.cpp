#include "app/diagnostics/updates/UpdateController.h"
#include "app/diagnostics/updates/UpdateOfferDialog.h"
#include "app/diagnostics/updates/tests/AppcastTestFeeds.h"
#include "app/diagnostics/updates/tests/UpdateControllerTestEnvironment.h"
#include "app/diagnostics/updates/tests/UpdateArchives.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/codeidentity/InstallTreeSiblings.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/SleepingChild.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace kestrovane::updateOfferTests {

using Choice = UpdateInstallFlow::Choice;
using test::LoopbackHttpsServer;
using Reply = LoopbackHttpsServer::Reply;

struct WithApplication : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_diagnostics_updates_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

using UpdateOfferDialogTest = WithApplication;

TEST_F(UpdateOfferDialogTest, TheOfferShowsTheFeedsTextsAsPlainTextAndAnswersThePersonsChoiceOnce)
{
    AppcastItem item;
    item.displayVersionString = "1.3 <b>beta</b>";
    item.releaseNotesURL = "javascript:alert('<i>x</i>')";
    struct Case {
        const char* name;
        const char* button; // none closes the window
        Choice choice;
    };
    const Case cases[] = {
        { "install and relaunch", "updateOfferRelaunchButton", Choice::installAndRelaunch },
        { "install on quit", "updateOfferInstallOnQuitButton", Choice::installOnQuit },
        { "later", "updateOfferLaterButton", Choice::later },
        { "closed", nullptr, Choice::later },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<Choice> answers;
        auto* dialog = new UpdateOfferDialog({ item, std::nullopt }, [&](Choice choice) { answers.push_back(choice); });
        dialog->show();
        auto* version = dialog->findChild<QLabel*>("updateOfferVersionLabel");
        auto* notes = dialog->findChild<QLabel*>("updateOfferNotesLabel");
        ASSERT_TRUE(version && notes);
        EXPECT_EQ(version->text().toStdString(), "Version 1.3 <b>beta</b>");
        EXPECT_EQ(version->textFormat(), Qt::PlainText);
        EXPECT_EQ(notes->text().toStdString(), "Release notes: javascript:alert('<i>x</i>')");
        EXPECT_EQ(notes->textFormat(), Qt::PlainText);
        EXPECT_FALSE(notes->openExternalLinks());
        QPointer guard(dialog);
        if (testCase.button) {
            auto* button = dialog->findChild<QPushButton*>(testCase.button);
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            dialog->reject();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers, std::vector { testCase.choice });
        EXPECT_TRUE(guard.isNull());
    }
}

TEST_F(UpdateOfferDialogTest, AnInstallationManagedByThePackageManagerIsOnlyExplained)
{
    AppcastItem item;
    item.displayVersionString = "1.3";
    const UpdaterError refusal(UpdaterError::Code::installationNotWritable,
        "This installation of Kestrovane cannot be updated here: updates are managed by the system’s package manager.");
    std::vector<Choice> answers;
    auto* dialog = new UpdateOfferDialog({ item, refusal }, [&](Choice choice) { answers.push_back(choice); });
    dialog->show();
    EXPECT_EQ(dialog->findChild<QPushButton*>("updateOfferInstallOnQuitButton"), nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>("updateOfferRelaunchButton"), nullptr);
    auto* reason = dialog->findChild<QLabel*>("updateOfferRefusalLabel");
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text().toStdString(), refusal.message());
    QPointer guard(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("updateOfferCloseButton"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answers, std::vector { Choice::later });
    EXPECT_TRUE(guard.isNull());
}

struct Report {
    HandledDiagnostics::UpdaterOperation operation;
    std::string checkType;
    bool operator==(const Report&) const = default;
};

// A production controller with its installing half, against a loopback feed of a signed archive.
struct EndToEnd : WithApplication {
    test::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    Ed25519::KeyPair keys = Ed25519::generateKeyPair();
    std::filesystem::path installation = folder / "Kestrovane";
    std::string archive;
    std::string served;
    LoopbackHttpsServer server { [this](const LoopbackHttpsServer::Request& request) {
        if (request.target == "/appcast.xml") {
            test::FeedRelease release { "130", "1.3", server.url("/Kestrovane-1.3.tar"),
                base64Encode(Ed25519::sign(keys.privateKeyPem, { reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size() })),
                std::to_string(archive.size()) };
            return Reply { .status = 200, .body = test::appcastFeed({ release }) };
        }
        return LoopbackHttpsServer::fileReply(served, request);
    } };
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter center { executor };
    WorkerPool workers { 1 };
    test::SleepingChild quitting;
    std::vector<Choice> choices { Choice::installOnQuit };
    std::vector<UpdateInstallFlow::Offer> offers;
    std::vector<Report> reports;
    std::vector<bool> announced;
    NotificationCenter::Observation observation = center.addObserver(AppNotificationName::betaUpdateAvailable,
        [this](const std::any& object) { announced.push_back(AppNotificationName::userInfoFlag(object, "available", false)); });

    void SetUp() override
    {
        ASSERT_NE(std::getenv("KV_UPDATE_INSTALLER"), nullptr);
        test::makeInstallTree(installation);
        test::makeInstallTree(folder / "release");
        test::replaceFileContents(folder / "release" / "share" / "kestrovane" / "notes.txt", "release 1.3\n");
        test::writeInstallManifest(folder / "release");
        archive = test::tarArchiveOfTree(folder / "release");
        served = archive;
    }

    std::unique_ptr<UpdateController> controller()
    {
        auto environment = test::loopbackControllerEnvironment(DistributionConfiguration::Channel::production, executor, center, defaults,
            server.certificate(), keys.publicKeyPem, [this](HandledDiagnostics::UpdaterOperation operation, std::string_view type, const std::exception_ptr&, bool) {
                reports.push_back({ operation, std::string(type) });
            });
        environment.makeInstallFlow = [this](UpdateInstallFlow::Events events) {
            HttpClientConfiguration http = HttpClientConfiguration::ephemeral();
            http.trustedCertificates = server.certificate();
            return std::make_unique<UpdateInstallFlow>(
                UpdateInstallFlow::Environment { executor, workers, folder / "cache", UpdateInstallPlan(installation, std::getenv("KV_UPDATE_INSTALLER"), quitting.pid()),
                    keys.publicKeyPem, "", http,
                    [this](const UpdateInstallFlow::Offer& offer, std::function<void(Choice)> answer) {
                        offers.push_back(offer);
                        answer(choices.at(offers.size() - 1));
                    },
                    [] {} },
                std::move(events));
        };
        return UpdateController::make(BundleInfoDictionary(std::map<std::string, std::string, std::less<>> { { std::string(BundleInfoDictionary::updateFeedURLKey), server.url("/appcast.xml") } }),
            std::move(environment));
    }

    // Runs the main executor until the flow has nothing under way.
    void settle(UpdateController& updates)
    {
        ASSERT_TRUE(executor.runUntil([&] { return !updates.updater()->canCheckForUpdates() ? false : !updates.installFlow()->isBusy(); }, 20));
        executor.runUntilIdle();
    }

    std::string notes(const std::filesystem::path& tree) { return test::fileContents(tree / "share" / "kestrovane" / "notes.txt"); }
};

TEST_F(EndToEnd, AnAcceptedUpdateIsDownloadedVerifiedStagedAndInstalledWhenTheApplicationQuits)
{
    auto updates = controller();
    ASSERT_TRUE(updates);
    ASSERT_TRUE(updates->checkForUpdates());
    settle(*updates);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].item.versionString, "130");
    EXPECT_FALSE(offers[0].refusal);
    ASSERT_TRUE(updates->installFlow()->stagedUpdate());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(announced, std::vector<bool> { true });
    // Staged, not installed: the running installation is untouched until the quit.
    EXPECT_FALSE(std::filesystem::exists(installation / "share" / "kestrovane" / "notes.txt"));

    const auto installer = updates->installFlow()->applicationWillTerminate();
    ASSERT_TRUE(installer);
    quitting.end();
    EXPECT_TRUE(test::waitForChild(*installer).finished());
    EXPECT_EQ(notes(installation), "release 1.3\n");
    EXPECT_NO_THROW(InstallTreeManifest::verify(installation, ""));
    EXPECT_TRUE(std::filesystem::exists(InstallTreeSiblings::previousFolder(installation) / "bin" / "kestrovane"));
}

TEST_F(EndToEnd, ATamperedArchiveInstallsNothingEndsTheCycleWithItsErrorAndClearsTheReminder)
{
    served[served.size() / 2] ^= 0x01;
    auto updates = controller();
    ASSERT_TRUE(updates);
    ASSERT_TRUE(updates->checkForUpdates());
    settle(*updates);
    EXPECT_EQ(offers.size(), 1u);
    EXPECT_FALSE(updates->installFlow()->stagedUpdate());
    EXPECT_EQ(reports, (std::vector<Report> { { HandledDiagnostics::UpdaterOperation::abort, "unknown" }, { HandledDiagnostics::UpdaterOperation::finish, "user" } }));
    EXPECT_FALSE(updates->updateReminder().isAvailable());
    EXPECT_FALSE(updates->isSessionInProgress());
    EXPECT_FALSE(updates->installFlow()->applicationWillTerminate());
    EXPECT_FALSE(std::filesystem::exists(InstallTreeSiblings::stagingFolder(installation)));
    EXPECT_FALSE(std::filesystem::exists(installation / "share" / "kestrovane" / "notes.txt"));
}

}
