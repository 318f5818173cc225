#include "app/editor/core/EditorPendingEditError.h"
#include "app/editor/core/EditorPendingEditRegistry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace editorPendingEditRegistryTests {

using namespace kestrovane;

namespace {

using Kind = EditorPendingEditRegistry::Kind;
using Reason = EditorPendingEditRegistry::Reason;
using Failure = EditorPendingEditRegistry::Failure;

const std::vector<Kind> allKinds = {
    Kind::videoAnnotationTiming,
    Kind::viewInputs,
    Kind::annotationText,
    Kind::captionInput,
    Kind::trim,
    Kind::editorSnapshots,
    Kind::annotationProperties,
};

// One kind of edit whose answers a test sets, recording what the registry asked of it.
struct FakeEdit {
    bool pending = false;
    bool blocks = false;
    bool commits = true;
};

struct Call {
    std::string what; // "blocks" or "commit"
    Kind kind;
    Reason reason;
    bool operator==(const Call&) const = default;
};

class Registry {
public:
    // Registers the given kinds in the order given, so that tests show the run follows kind order,
    // not registration order.
    explicit Registry(const std::vector<Kind>& kinds)
    {
        for (const auto kind : kinds) {
            registry.registerKind(kind,
                { .hasPending = [this, kind] { return edits[static_cast<int>(kind)].pending; },
                    .blocks =
                        [this, kind](Reason reason) {
                            calls.push_back({ "blocks", kind, reason });
                            return edits[static_cast<int>(kind)].blocks;
                        },
                    .commit =
                        [this, kind](Reason reason) {
                            calls.push_back({ "commit", kind, reason });
                            return edits[static_cast<int>(kind)].commits;
                        } });
        }
    }

    FakeEdit& edit(Kind kind) { return edits[static_cast<int>(kind)]; }

    std::vector<Kind> committed() const
    {
        std::vector<Kind> kinds;
        for (const auto& call : calls) {
            if (call.what == "commit")
                kinds.push_back(call.kind);
        }
        return kinds;
    }

    EditorPendingEditRegistry registry;
    FakeEdit edits[EditorPendingEditRegistry::kindCount];
    std::vector<Call> calls;
};

std::vector<Kind> reversed(std::vector<Kind> kinds)
{
    return { kinds.rbegin(), kinds.rend() };
}

}

TEST(EditorPendingEditRegistry, AsksEveryKindWhetherItBlocksThenCommitsThemInKindOrder)
{
    Registry fixture(reversed(allKinds));
    fixture.edit(Kind::trim).pending = true;

    EXPECT_TRUE(fixture.registry.commitAll(Reason::save));

    std::vector<Call> expected;
    for (const auto kind : allKinds)
        expected.push_back({ "blocks", kind, Reason::save });
    for (const auto kind : allKinds)
        expected.push_back({ "commit", kind, Reason::save });
    EXPECT_EQ(fixture.calls, expected);
    EXPECT_EQ(fixture.registry.lastFailure(), std::nullopt);
    EXPECT_FALSE(fixture.registry.isCommitting());
}

TEST(EditorPendingEditRegistry, CommitsOnlyTheRegisteredKindsAndPassesTheReason)
{
    struct Case {
        const char* name;
        std::vector<Kind> registered;
        Reason reason;
        std::vector<Kind> committed;
    };
    const std::vector<Case> cases = {
        { "nothing registered", {}, Reason::close, {} },
        { "two kinds out of order", { Kind::annotationProperties, Kind::viewInputs }, Reason::undoRedo,
            { Kind::viewInputs, Kind::annotationProperties } },
        { "one kind for an export", { Kind::captionInput }, Reason::export_, { Kind::captionInput } },
        { "all kinds for a command", allKinds, Reason::command, allKinds },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Registry fixture(testCase.registered);
        EXPECT_TRUE(fixture.registry.commitAll(testCase.reason));
        EXPECT_EQ(fixture.committed(), testCase.committed);
        for (const auto& call : fixture.calls)
            EXPECT_EQ(call.reason, testCase.reason);
    }
}

TEST(EditorPendingEditRegistry, ABlockingKindRefusesTheRunBeforeAnythingIsCommitted)
{
    struct Case {
        const char* name;
        std::vector<Kind> blocking;
        Kind reported;
    };
    const std::vector<Case> cases = {
        { "the first kind", { Kind::videoAnnotationTiming }, Kind::videoAnnotationTiming },
        { "the last kind", { Kind::annotationProperties }, Kind::annotationProperties },
        { "two kinds: the earlier one is reported", { Kind::editorSnapshots, Kind::viewInputs }, Kind::viewInputs },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Registry fixture(allKinds);
        for (const auto kind : testCase.blocking)
            fixture.edit(kind).blocks = true;

        EXPECT_FALSE(fixture.registry.commitAll(Reason::save));

        EXPECT_EQ(fixture.committed(), std::vector<Kind> {});
        EXPECT_EQ(fixture.registry.lastFailure(), Failure { EditorPendingEditRegistry::Blocked { testCase.reported } });
        EXPECT_FALSE(fixture.registry.isCommitting());
        // The kinds after the blocking one are not asked.
        EXPECT_EQ(fixture.calls.back().kind, testCase.reported);
    }
}

TEST(EditorPendingEditRegistry, ARefusedCommitStopsTheRunAndKeepsWhatWasCommittedBeforeIt)
{
    struct Case {
        const char* name;
        std::vector<Kind> refusing;
        Kind reported;
        std::vector<Kind> committed;
    };
    const std::vector<Case> cases = {
        { "the first kind", { Kind::videoAnnotationTiming }, Kind::videoAnnotationTiming,
            { Kind::videoAnnotationTiming } },
        { "caption input", { Kind::captionInput }, Kind::captionInput,
            { Kind::videoAnnotationTiming, Kind::viewInputs, Kind::annotationText, Kind::captionInput } },
        { "two kinds: the earlier one stops the run", { Kind::annotationProperties, Kind::trim }, Kind::trim,
            { Kind::videoAnnotationTiming, Kind::viewInputs, Kind::annotationText, Kind::captionInput, Kind::trim } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Registry fixture(allKinds);
        for (const auto kind : testCase.refusing)
            fixture.edit(kind).commits = false;

        EXPECT_FALSE(fixture.registry.commitAll(Reason::export_));

        EXPECT_EQ(fixture.committed(), testCase.committed);
        EXPECT_EQ(fixture.registry.lastFailure(), Failure { EditorPendingEditRegistry::Refused { testCase.reported } });
        EXPECT_FALSE(fixture.registry.isCommitting());
    }
}

TEST(EditorPendingEditRegistry, PendingEditsDoNotDecideWhatIsCommitted)
{
    Registry fixture(allKinds);
    for (const auto kind : allKinds)
        EXPECT_FALSE(fixture.registry.hasPending(kind));
    fixture.edit(Kind::captionInput).pending = true;
    EXPECT_TRUE(fixture.registry.hasPending(Kind::captionInput));

    EXPECT_TRUE(fixture.registry.commitAll(Reason::command));
    EXPECT_EQ(fixture.committed(), allKinds);
}

TEST(EditorPendingEditRegistry, RegisteringAKindAgainReplacesItsEntry)
{
    EditorPendingEditRegistry registry;
    int firstCommits = 0;
    int secondCommits = 0;
    registry.registerKind(Kind::trim, { .hasPending = [] { return true; }, .blocks = [](Reason) { return false; },
                                          .commit = [&](Reason) { ++firstCommits; return true; } });
    registry.registerKind(Kind::trim, { .hasPending = [] { return false; }, .blocks = [](Reason) { return false; },
                                          .commit = [&](Reason) { ++secondCommits; return true; } });

    EXPECT_TRUE(registry.commitAll(Reason::save));
    EXPECT_EQ(firstCommits, 0);
    EXPECT_EQ(secondCommits, 1);
    EXPECT_FALSE(registry.hasPending(Kind::trim));
}

TEST(EditorPendingEditRegistry, ACommitRunStartedFromInsideACommitIsRefusedAsReentrant)
{
    Registry fixture(allKinds);
    std::optional<bool> innerAnswer;
    std::optional<Failure> failureSeenInside;
    bool committingInside = false;
    fixture.registry.registerKind(Kind::trim,
        { .hasPending = [] { return true; }, .blocks = [](Reason) { return false; },
            .commit =
                [&](Reason reason) {
                    fixture.calls.push_back({ "commit", Kind::trim, reason });
                    committingInside = fixture.registry.isCommitting();
                    innerAnswer = fixture.registry.commitAll(Reason::close);
                    failureSeenInside = fixture.registry.lastFailure();
                    return true;
                } });

    EXPECT_TRUE(fixture.registry.commitAll(Reason::save));

    EXPECT_TRUE(committingInside);
    EXPECT_EQ(innerAnswer, false);
    EXPECT_EQ(failureSeenInside, Failure { EditorPendingEditRegistry::Reentrant {} });
    // The refused inner run asked no kind anything, and the outer run went on to the end.
    EXPECT_EQ(fixture.committed(), allKinds);
    for (const auto& call : fixture.calls)
        EXPECT_EQ(call.reason, Reason::save);
    EXPECT_FALSE(fixture.registry.isCommitting());
    // Only the start of a run clears the last failure, so the re-entry stays on record.
    EXPECT_EQ(fixture.registry.lastFailure(), Failure { EditorPendingEditRegistry::Reentrant {} });
}

TEST(EditorPendingEditRegistry, EachRunStartsWithoutTheFailureOfThePreviousOne)
{
    Registry fixture(allKinds);
    fixture.edit(Kind::videoAnnotationTiming).blocks = true;
    EXPECT_FALSE(fixture.registry.commitAll(Reason::save));
    EXPECT_EQ(fixture.registry.lastFailure(), Failure { EditorPendingEditRegistry::Blocked { Kind::videoAnnotationTiming } });

    fixture.edit(Kind::videoAnnotationTiming).blocks = false;
    fixture.edit(Kind::captionInput).commits = false;
    EXPECT_FALSE(fixture.registry.commitAll(Reason::save));
    EXPECT_EQ(fixture.registry.lastFailure(), Failure { EditorPendingEditRegistry::Refused { Kind::captionInput } });

    fixture.edit(Kind::captionInput).commits = true;
    EXPECT_TRUE(fixture.registry.commitAll(Reason::save));
    EXPECT_EQ(fixture.registry.lastFailure(), std::nullopt);
}

TEST(EditorPendingEditRegistry, IsNoLongerCommittingAfterAnEntryThrows)
{
    EditorPendingEditRegistry registry;
    registry.registerKind(Kind::editorSnapshots,
        { .hasPending = [] { return true; }, .blocks = [](Reason) { return false; },
            .commit = [](Reason) -> bool { throw EditorPendingEditError::unfinishedEdit(); } });

    EXPECT_THROW(registry.commitAll(Reason::undoRedo), EditorPendingEditError);
    EXPECT_FALSE(registry.isCommitting());
}

TEST(EditorPendingEditError, UnfinishedEditTellsTheUserWhatToDo)
{
    const auto error = EditorPendingEditError::unfinishedEdit();
    EXPECT_EQ(error.kind(), EditorPendingEditError::Kind::unfinishedEdit);
    EXPECT_EQ(error.message(), "Finish the current edit, then try again.");
    EXPECT_EQ(error.code(), "editor.unfinishedEdit");
}

TEST(EditorPendingEditRegistry, RawValuesAreTheCommitOrderAndNothingElseNamesAKind)
{
    for (std::size_t index = 0; index < allKinds.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(EditorPendingEditRegistry::rawValue(allKinds[index]), static_cast<int>(index));
        EXPECT_EQ(EditorPendingEditRegistry::kind(static_cast<int>(index)), allKinds[index]);
    }
    for (const int outside : { -1, 7, 8, 1000 }) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(EditorPendingEditRegistry::kind(outside), std::nullopt);
    }
}

TEST(EditorPendingEditRegistry, FailuresAreEqualByCaseAndKind)
{
    using Blocked = EditorPendingEditRegistry::Blocked;
    using Refused = EditorPendingEditRegistry::Refused;
    using Reentrant = EditorPendingEditRegistry::Reentrant;
    EXPECT_EQ(Failure(Blocked { Kind::trim }), Failure(Blocked { Kind::trim }));
    EXPECT_NE(Failure(Blocked { Kind::trim }), Failure(Blocked { Kind::viewInputs }));
    EXPECT_NE(Failure(Blocked { Kind::trim }), Failure(Refused { Kind::trim }));
    EXPECT_EQ(Failure(Reentrant {}), Failure(Reentrant {}));
    EXPECT_NE(Failure(Reentrant {}), Failure(Refused { Kind::trim }));
}

}
