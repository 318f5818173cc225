#include "app/editor/EditorUndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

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
