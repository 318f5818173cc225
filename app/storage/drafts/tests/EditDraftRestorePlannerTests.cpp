#include "app/storage/drafts/EditDraftRestorePlanner.h"
#include "app/storage/tests/EditDraftTestSupport.h"

#include <gtest/gtest.h>

namespace editDraftRestorePlannerTests {

using namespace kestrovane;
using namespace kestrovane::EditDraftRestorePlanner;
using test::instantAt;
using test::sampleEnvelope;

namespace {

const std::vector<std::uint8_t> fingerprintA(32, 0xA);
const std::vector<std::uint8_t> fingerprintB(32, 0xB);

EditDraftEnvelope withOrigin(std::optional<std::vector<std::uint8_t>> fingerprint)
{
    auto envelope = sampleEnvelope();
    envelope.origin = EditDraftEnvelope::Origin { "/Work/Demo.kestrovane", std::move(fingerprint) };
    return envelope;
}

}

TEST(EditDraftRestorePlanner, PlansByTheFirstRuleThatApplies)
{
    struct Case {
        const char* name;
        EditDraftEnvelope envelope;
        Observation observation;
        Plan plan;
    };
    std::vector<Case> cases {
        { "missing media outrank a missing origin", sampleEnvelope(), { OriginalFile::missing(), false, { "/m.mov" } }, Unavailable { { "/m.mov" } } },
        { "never saved", sampleEnvelope(), { OriginalFile::present(fingerprintA), false, {} }, OpenUntitled { UntitledReason::neverSaved } },
        { "original missing", withOrigin(fingerprintA), { OriginalFile::missing(), false, {} }, OpenUntitled { UntitledReason::originalMissing } },
        { "origin without fingerprint", withOrigin(std::nullopt), { OriginalFile::present(fingerprintA), false, {} }, OpenUntitled { UntitledReason::originalChanged } },
        { "present without fingerprint", withOrigin(fingerprintA), { OriginalFile::present(std::nullopt), false, {} }, OpenUntitled { UntitledReason::originalChanged } },
        { "fingerprints differ, open", withOrigin(fingerprintA), { OriginalFile::present(fingerprintB), true, {} }, OpenUntitled { UntitledReason::originalChanged } },
        { "unchanged but open", withOrigin(fingerprintA), { OriginalFile::present(fingerprintA), true, {} }, OpenUntitled { UntitledReason::originalAlreadyOpen } },
        { "unchanged and closed", withOrigin(fingerprintA), { OriginalFile::present(fingerprintA), false, {} }, OpenOriginal { "/Work/Demo.kestrovane" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(plan(testCase.envelope, testCase.observation), testCase.plan);
    }
}

TEST(EditDraftRestorePlanner, AKeptStillStandsInOnlyForAnEditedScreenshot)
{
    auto screenshot = sampleEnvelope();
    screenshot.document.project.mediaKind = MediaKind::screenshot;
    screenshot.document.editorState.screenshotImageModified = true;
    screenshot.screenshotImageName = "screenshot-A.png";
    screenshot.media = { { "sourceImage", "/s.png", false }, { "customBackground", "/bg.png", false }, { "customBackground", "/bg.png", false } };

    auto unmodified = screenshot;
    unmodified.document.editorState.screenshotImageModified = false;
    auto unnamed = screenshot;
    unnamed.screenshotImageName.reset();
    auto video = screenshot;
    video.document.project.mediaKind = MediaKind::video;

    EXPECT_EQ(requiredMediaPaths(screenshot), (std::vector<std::string> { "/bg.png", "/bg.png" }));
    for (const auto* envelope : { &unmodified, &unnamed, &video })
        EXPECT_EQ(requiredMediaPaths(*envelope), (std::vector<std::string> { "/s.png", "/bg.png", "/bg.png" }));
}

TEST(EditDraftRestorePlanner, PromptOrderIsNewestFirstWithoutLiveDrafts)
{
    auto at = [](std::int64_t seconds, const char* id) {
        auto envelope = sampleEnvelope(*Uuid::fromString(id));
        envelope.writtenAt = instantAt(seconds);
        return envelope;
    };
    std::vector<EditDraftEnvelope> drafts {
        at(36'000, "00000000-0000-4000-8000-000000000001"),
        at(43'200, "00000000-0000-4000-8000-000000000002"),
        at(39'600, "00000000-0000-4000-8000-000000000004"),
        at(39'600, "00000000-0000-4000-8000-000000000003"),
        at(50'000, "00000000-0000-4000-8000-000000000005"),
    };
    std::unordered_set<Uuid> live { drafts[4].draftID };
    std::vector<std::string> order;
    for (const auto& envelope : promptDrafts(drafts, live))
        order.push_back(envelope.draftID.string().substr(35));
    EXPECT_EQ(order, (std::vector<std::string> { "2", "3", "4", "1" }));

    EXPECT_TRUE(promptDrafts({}, {}).empty());
    EXPECT_TRUE(promptDrafts({ drafts[4] }, live).empty());
}

}
