#include "app/editor/core/EditorUndoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace editorUndoManagerTests {

using namespace kestrovane;

namespace {

struct Counter {
    int value = 0;
};

void increment(EditorUndoManager& manager, const std::shared_ptr<Counter>& counter, const char* name)
{
    ++counter->value;
    manager.registerInverse<Counter>(counter, name, [](Counter& target) { --target.value; });
}

}

TEST(EditorUndoManager, EachRegistrationOutsideAStepIsOneStep)
{
    EditorUndoManager manager;
    auto counter = std::make_shared<Counter>();
    increment(manager, counter, "One");
    increment(manager, counter, "Two");
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(manager.undoActionName(), "Two");
    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(counter->value, 1);
    EXPECT_EQ(manager.undoActionName(), "One");
}

TEST(EditorUndoManager, ADiscreteStepMakesOneStepAndOnlyTheOutermostClosesIt)
{
    EditorUndoManager manager;
    auto counter = std::make_shared<Counter>();
    const int answer = manager.performDiscreteStep([&] {
        increment(manager, counter, "Paste");
        manager.performDiscreteStep([&] { increment(manager, counter, "Paste"); });
        EXPECT_EQ(manager.groupingLevel(), 1) << "a nested step leaves the group open";
        EXPECT_TRUE(manager.ownsDiscreteGroup());
        increment(manager, counter, "Paste");
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(manager.discreteStepDepth(), 0);
    EXPECT_FALSE(manager.ownsDiscreteGroup());

    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(counter->value, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST(EditorUndoManager, AThrowingStepStillClosesItsGroup)
{
    EditorUndoManager manager;
    auto counter = std::make_shared<Counter>();
    EXPECT_THROW(manager.performDiscreteStep([&] {
        increment(manager, counter, "Edit");
        throw std::runtime_error("interrupted");
    }),
        std::runtime_error);
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(manager.discreteStepDepth(), 0);
    EXPECT_TRUE(manager.canUndo());
}

TEST(EditorUndoManager, DisabledRegistrationOpensNoGroupAndFilesNothing)
{
    EditorUndoManager manager;
    auto counter = std::make_shared<Counter>();
    manager.disableUndoRegistration();
    manager.performDiscreteStep([&] { increment(manager, counter, "Edit"); });
    EXPECT_FALSE(manager.ownsDiscreteGroup());
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_FALSE(manager.canUndo());
}

namespace {

// Each registration appends its name to the log when undone, so a case shows what one undo runs.
struct Journal {
    std::vector<std::string> undone;
};

void file(EditorUndoManager& manager, const std::shared_ptr<Journal>& journal, const std::string& name)
{
    manager.registerInverse<Journal>(journal, name, [name](Journal& target) { target.undone.push_back(name); });
}

int stepCount(EditorUndoManager& manager)
{
    int steps = 0;
    while (manager.undo())
        ++steps;
    return steps;
}

}

TEST(EditorUndoManager, RegistrationsFormStepsByWhereTheyAreMade)
{
    struct Case {
        const char* name;
        std::function<void(EditorUndoManager&, const std::shared_ptr<Journal>&)> record;
        int steps;
        std::string topName;
        std::vector<std::string> firstUndoRuns;
    };
    const std::vector<Case> cases = {
        { "two outside any step", [](auto& manager, const auto& journal) {
             file(manager, journal, "Trim");
             file(manager, journal, "Split");
         }, 2, "Split", { "Split" } },
        { "two inside one step", [](auto& manager, const auto& journal) {
             manager.performDiscreteStep([&] {
                 file(manager, journal, "Trim");
                 file(manager, journal, "Split");
             });
         }, 1, "Split", { "Split", "Trim" } },
        { "nested steps with registrations at both levels", [](auto& manager, const auto& journal) {
             manager.performDiscreteStep([&] {
                 file(manager, journal, "Outer");
                 manager.performDiscreteStep([&] { file(manager, journal, "Inner"); });
                 EXPECT_EQ(manager.groupingLevel(), 1);
             });
         }, 1, "Inner", { "Inner", "Outer" } },
        { "a step that registers nothing", [](auto& manager, const auto&) { manager.performDiscreteStep([] { }); }, 0, "", {} },
        { "disabled registration", [](auto& manager, const auto& journal) {
             manager.disableUndoRegistration();
             file(manager, journal, "Trim");
             EXPECT_EQ(manager.groupingLevel(), 0);
             manager.enableUndoRegistration();
         }, 0, "", {} },
        { "inside the caller's own group", [](auto& manager, const auto& journal) {
             manager.beginUndoGrouping();
             manager.performDiscreteStep([&] { file(manager, journal, "Trim"); });
             EXPECT_EQ(manager.groupingLevel(), 1) << "the step closes no group it did not open";
             EXPECT_FALSE(manager.ownsDiscreteGroup());
             file(manager, journal, "Split");
             manager.endUndoGrouping();
         }, 1, "Split", { "Split", "Trim" } },
        { "a throwing step", [](auto& manager, const auto& journal) {
             EXPECT_THROW(manager.performDiscreteStep([&] {
                 file(manager, journal, "Broken");
                 throw std::runtime_error("interrupted");
             }),
                 std::runtime_error);
             EXPECT_EQ(manager.discreteStepDepth(), 0);
             // The next registration is a step of its own, not part of the broken one.
             file(manager, journal, "After");
         }, 2, "After", { "After" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EditorUndoManager manager;
        auto journal = std::make_shared<Journal>();
        entry.record(manager, journal);
        EXPECT_EQ(manager.groupingLevel(), 0);
        EXPECT_EQ(manager.discreteStepDepth(), 0);
        EXPECT_EQ(manager.undoActionName(), entry.topName);
        if (entry.steps > 0) {
            ASSERT_TRUE(manager.undo());
            EXPECT_EQ(journal->undone, entry.firstUndoRuns);
            EXPECT_EQ(1 + stepCount(manager), entry.steps);
        } else {
            EXPECT_FALSE(manager.canUndo());
        }
    }
}

TEST(EditorUndoManager, StepsDuringUndoAndRedoOnlyRunTheirBodyAndRecordTheInverse)
{
    EditorUndoManager manager;
    auto counter = std::make_shared<Counter>();
    std::vector<int> depths;
    // Undoing the step runs a discrete step that files the redo.
    std::function<void(Counter&)> undoIncrement;
    std::function<void(Counter&)> redoIncrement = [&](Counter& target) {
        manager.performDiscreteStep([&] {
            depths.push_back(manager.discreteStepDepth());
            ++target.value;
            manager.registerInverse<Counter>(counter, "Increment", undoIncrement);
        });
    };
    undoIncrement = [&](Counter& target) {
        manager.performDiscreteStep([&] {
            depths.push_back(manager.discreteStepDepth());
            --target.value;
            manager.registerInverse<Counter>(counter, "Increment", redoIncrement);
        });
    };
    manager.performDiscreteStep([&] {
        ++counter->value;
        manager.registerInverse<Counter>(counter, "Increment", undoIncrement);
    });

    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(counter->value, 0);
    EXPECT_EQ(manager.redoActionName(), "Increment");
    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(counter->value, 1);
    EXPECT_EQ(depths, (std::vector<int> { 0, 0 })) << "a step while undoing or redoing leaves the depth alone";
    EXPECT_EQ(manager.undoActionName(), "Increment");
    EXPECT_FALSE(manager.ownsDiscreteGroup());
}

TEST(EditorUndoManager, KeepsTheNewestHundredSteps)
{
    EditorUndoManager manager;
    auto journal = std::make_shared<Journal>();
    for (int step = 0; step < 101; ++step)
        file(manager, journal, "Step " + std::to_string(step));
    EXPECT_EQ(stepCount(manager), 100);
    EXPECT_EQ(journal->undone.back(), "Step 1") << "the oldest step was dropped";
}

}
