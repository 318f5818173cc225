#include "app/automation/ledgers/AutomationCaptureDiscardPlan.h"
#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"

#include <gtest/gtest.h>
#include <vector>

namespace automationCaptureOwnershipLedgerTests {

using namespace kestrovane;

namespace {

using Kind = AutomationCaptureOwnershipLedger::Kind;
using Entry = AutomationCaptureOwnershipLedger::Entry;
using Plan = AutomationCaptureDiscardPlan;

Url captureUrl(int index)
{
    return Url::fileUrl("/captures/" + std::to_string(index) + ".png");
}

// Fills the ledger with captures one second apart; the first one recorded is the oldest.
std::vector<Uuid> fill(AutomationCaptureOwnershipLedger& ledger, ManualClock& clock, int count)
{
    std::vector<Uuid> ids;
    for (int index = 0; index < count; ++index) {
        ids.push_back(Uuid::random());
        ledger.record(Kind::screenshot, captureUrl(index), ids.back());
        clock.advance(1);
    }
    return ids;
}

}

TEST(AutomationCaptureOwnershipLedger, RecordStoresAFreshEntryWithTheStandardizedUrl)
{
    ManualClock clock(Iso8601::Instant {} + std::chrono::seconds(1'700'000'000));
    AutomationCaptureOwnershipLedger ledger(clock);
    const Uuid project = Uuid::random();
    ledger.record(Kind::recording, Url::fileUrl("/recordings/./take/../owned.mov"), project);
    Entry expected;
    expected.kind = Kind::recording;
    expected.url = Url::fileUrl("/recordings/owned.mov");
    expected.createdAt = clock.wallNow();
    EXPECT_EQ(ledger.entry(project), expected);
    EXPECT_FALSE(ledger.entry(Uuid::random()));
    EXPECT_EQ(rawValue(Kind::screenshot), "screenshot");
    EXPECT_EQ(rawValue(Kind::recording), "recording");
}

TEST(AutomationCaptureOwnershipLedger, OnlyANewProjectInAFullLedgerEvictsTheEarliestEntry)
{
    struct Case {
        const char* name;
        int held;
        bool sameProjectAsTheNewest;
        std::size_t countAfter;
        bool oldestRemains;
    };
    const Case cases[] = {
        { "64 held, a new project", 64, false, 64, false },
        { "64 held, a project already held", 64, true, 64, true },
        { "63 held, a new project", 63, false, 64, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManualClock clock;
        AutomationCaptureOwnershipLedger ledger(clock);
        const auto ids = fill(ledger, clock, testCase.held);
        const Uuid incoming = testCase.sameProjectAsTheNewest ? ids.back() : Uuid::random();
        ledger.record(Kind::recording, Url::fileUrl("/recordings/new.mov"), incoming);
        EXPECT_EQ(ledger.entries().size(), testCase.countAfter);
        EXPECT_EQ(ledger.entry(ids.front()).has_value(), testCase.oldestRemains);
        ASSERT_TRUE(ledger.entry(incoming));
        EXPECT_EQ(ledger.entry(incoming)->kind, Kind::recording);
        EXPECT_EQ(ledger.entry(incoming)->createdAt, clock.wallNow());
        // Only the oldest goes: the second oldest is still there.
        EXPECT_TRUE(ledger.entry(ids[1]));
    }
}

TEST(AutomationCaptureOwnershipLedger, EvictionTakesTheEarliestCreationWhereverItSits)
{
    ManualClock clock;
    AutomationCaptureOwnershipLedger ledger(clock);
    auto ids = fill(ledger, clock, 64);
    // Re-recording the first capture makes it the newest; the second one is now the earliest.
    ledger.record(Kind::screenshot, captureUrl(0), ids[0]);
    clock.advance(1);
    ledger.record(Kind::screenshot, captureUrl(99), Uuid::random());
    EXPECT_TRUE(ledger.entry(ids[0]));
    EXPECT_FALSE(ledger.entry(ids[1]));
    EXPECT_EQ(ledger.entries().size(), 64u);
}

TEST(AutomationCaptureOwnershipLedger, ForgetReturnsTheEntryOnce)
{
    ManualClock clock;
    AutomationCaptureOwnershipLedger ledger(clock);
    const Uuid project = Uuid::random();
    ledger.record(Kind::screenshot, captureUrl(1), project);
    const auto held = ledger.entry(project);
    ASSERT_TRUE(held);
    EXPECT_EQ(ledger.forget(project), held);
    EXPECT_FALSE(ledger.forget(project));
    EXPECT_FALSE(ledger.entry(project));
    EXPECT_TRUE(ledger.entries().empty());
}

TEST(AutomationCaptureOwnershipLedger, CloseFactsAreSetOnAnExistingEntryOnly)
{
    ManualClock clock;
    AutomationCaptureOwnershipLedger ledger(clock);
    const Uuid project = Uuid::random();
    ledger.record(Kind::screenshot, captureUrl(1), project);
    const auto before = *ledger.entry(project);
    clock.advance(30);
    EXPECT_TRUE(ledger.setCloseFacts(project, true, true));
    auto expected = before;
    expected.closedAt = clock.wallNow();
    expected.wasSavedToFile = true;
    expected.sourceMatchedAtClose = true;
    EXPECT_EQ(ledger.entry(project), expected);

    const Uuid absent = Uuid::random();
    EXPECT_FALSE(ledger.setCloseFacts(absent, true, true));
    EXPECT_FALSE(ledger.entry(absent));
    EXPECT_EQ(ledger.entries().size(), 1u);
}

TEST(AutomationCaptureDiscardPlan, TheFirstMatchingRowDecides)
{
    Entry screenshot;
    screenshot.kind = Kind::screenshot;
    screenshot.url = Url::fileUrl("/captures/shot.png");
    Entry recording = screenshot;
    recording.kind = Kind::recording;
    recording.url = Url::fileUrl("/recordings/take.mov");
    const std::optional<Entry> none;
    struct Case {
        const char* name;
        bool requested;
        std::optional<Entry> entry;
        bool saved;
        std::optional<Url> source;
        Plan plan;
    };
    const Case cases[] = {
        { "1: not requested, whatever else holds", false, none, true, std::nullopt, { Plan::NotRequested {} } },
        { "2: no ledger entry", true, none, false, screenshot.url, { Plan::Refused { "not created by this automation session" } } },
        { "3: saved to a file", true, screenshot, true, screenshot.url,
            { Plan::Refused { "the project was saved to a file, so its capture is the user's now" } } },
        { "4: no capture source", true, screenshot, false, std::nullopt,
            { Plan::Refused { "the editor had not finished opening, so the capture's identity could not be verified" } } },
        { "5: another source", true, screenshot, false, Url::fileUrl("/captures/other.png"),
            { Plan::Refused { "the project no longer points at the capture this automation session created" } } },
        { "6: a screenshot", true, screenshot, false, Url::fileUrl("/captures/./shot.png"), { Plan::Screenshot { screenshot.url } } },
        { "6: a recording", true, recording, false, recording.url, { Plan::Recording { recording.url } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Plan::choose(testCase.requested, testCase.entry, testCase.saved, testCase.source), testCase.plan);
    }
}

TEST(AutomationCaptureDiscardPlan, AGoneEditorIsJudgedByTheFactsFrozenAtItsClose)
{
    ManualClock clock;
    AutomationCaptureOwnershipLedger ledger(clock);
    const Uuid project = Uuid::random();
    ledger.record(Kind::screenshot, Url::fileUrl("/captures/shot.png"), project);
    struct Case {
        const char* name;
        bool saved;
        bool matched;
        Plan plan;
    };
    const Case cases[] = {
        { "saved before it closed", true, true, { Plan::Refused { "the project was saved to a file, so its capture is the user's now" } } },
        { "pointed at another file when it closed", false, false,
            { Plan::Refused { "the editor had not finished opening, so the capture's identity could not be verified" } } },
        { "still the capture, never saved", false, true, { Plan::Screenshot { Url::fileUrl("/captures/shot.png") } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ledger.setCloseFacts(project, testCase.saved, testCase.matched);
        EXPECT_EQ(Plan::chooseAfterClose(true, ledger.entry(project)), testCase.plan);
    }
    // A close without a discard request keeps the entry for a later one.
    EXPECT_EQ(Plan::chooseAfterClose(false, ledger.entry(project)), Plan { Plan::NotRequested {} });
    EXPECT_EQ(Plan::chooseAfterClose(true, std::nullopt), Plan { Plan::Refused { "not created by this automation session" } });
}

}
