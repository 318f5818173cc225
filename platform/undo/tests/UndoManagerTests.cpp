#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace undoManagerTests {

using namespace kestrovane;

namespace {

// A document whose one value the history sets back and forth, re-registering the inverse each time as
// an editor does.
struct Document {
    std::string value = "a";
};

void setValue(UndoManager& manager, const std::shared_ptr<Document>& document, std::string value, const std::string& name)
{
    const std::string old = document->value;
    document->value = std::move(value);
    manager.registerUndo<Document>(document, [&manager, document, old, name](Document&) {
        setValue(manager, document, old, name);
    });
    manager.setActionName(name);
}

}

TEST(UndoManager, UndoAndRedoReplayTheStepAndKeepItsName)
{
    UndoManager manager;
    auto document = std::make_shared<Document>();
    setValue(manager, document, "b", "Rename");
    setValue(manager, document, "c", "Rename Again");

    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(document->value, "b");
    EXPECT_EQ(manager.undoActionName(), "Rename");
    EXPECT_EQ(manager.redoActionName(), "Rename Again");

    EXPECT_TRUE(manager.redo());
    EXPECT_EQ(document->value, "c");
    EXPECT_EQ(manager.undoActionName(), "Rename Again");
    EXPECT_TRUE(manager.undo());
    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(document->value, "a");
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.undo());

    // A new step drops what could be redone.
    setValue(manager, document, "d", "Rename");
    EXPECT_FALSE(manager.canRedo());
}

TEST(UndoManager, AGroupIsOneStepAndNestedGroupsFoldIntoIt)
{
    UndoManager manager;
    auto document = std::make_shared<Document>();
    manager.beginUndoGrouping();
    setValue(manager, document, "b", "Edit");
    manager.beginUndoGrouping();
    setValue(manager, document, "c", "Edit");
    manager.endUndoGrouping();
    EXPECT_FALSE(manager.undo()) << "no undo inside an open group";
    manager.endUndoGrouping();

    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(document->value, "a");
    EXPECT_FALSE(manager.canUndo());
    EXPECT_TRUE(manager.redo());
    EXPECT_EQ(document->value, "c");

    // An empty group leaves no step.
    manager.beginUndoGrouping();
    manager.endUndoGrouping();
    EXPECT_EQ(manager.undoActionName(), "Edit");
    EXPECT_TRUE(manager.undo());
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, DisabledRegistrationFilesNothingAndNests)
{
    UndoManager manager;
    auto document = std::make_shared<Document>();
    manager.disableUndoRegistration();
    manager.disableUndoRegistration();
    setValue(manager, document, "b", "Edit");
    manager.enableUndoRegistration();
    setValue(manager, document, "c", "Edit");
    EXPECT_FALSE(manager.canUndo());
    manager.enableUndoRegistration();
    setValue(manager, document, "d", "Edit");
    EXPECT_TRUE(manager.canUndo());
}

TEST(UndoManager, KeepsOnlyTheNewestLevelsAndForgetsGoneTargets)
{
    UndoManager manager(2);
    auto document = std::make_shared<Document>();
    for (const char* value : { "b", "c", "d" })
        setValue(manager, document, value, value);
    EXPECT_TRUE(manager.undo());
    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(document->value, "b");
    EXPECT_FALSE(manager.canUndo());

    int runs = 0;
    auto gone = std::make_shared<Document>();
    manager.registerUndo<Document>(gone, [&](Document&) { ++runs; });
    gone.reset();
    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(runs, 0);
}

TEST(UndoManager, StateFlagsDuringReplay)
{
    UndoManager manager;
    auto document = std::make_shared<Document>();
    std::vector<std::string> seen;
    manager.registerUndo<Document>(document, [&](Document&) {
        seen.push_back(std::string(manager.isUndoing() ? "undoing" : "") + (manager.isRedoing() ? "redoing" : ""));
        manager.registerUndo<Document>(document, [&](Document&) {
            seen.push_back(manager.isRedoing() ? "redoing" : "?");
        });
    });
    EXPECT_TRUE(manager.undo());
    EXPECT_TRUE(manager.canRedo());
    EXPECT_TRUE(manager.redo());
    EXPECT_EQ(seen, (std::vector<std::string> { "undoing", "redoing" }));
    EXPECT_FALSE(manager.isUndoing());
    EXPECT_FALSE(manager.isRedoing());
}

}
