#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace kestrovane::screenshotTextRecognitionCopyTests {

std::unordered_set<Uuid> identifiers(const std::vector<RecognizedTextFragment>& fragments)
{
    std::unordered_set<Uuid> result;
    for (const auto& fragment : fragments)
        result.insert(fragment.id);
    return result;
}

}

using namespace kestrovane::screenshotTextRecognitionCopyTests;

TEST(EditorViewModelTextRecognitionCopy, FragmentsOfOneLineAreJoinedAsTheyAreAndLinesByALineFeed)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto hello = textFragment(0, 0, "Hello", { 0.1, 0.1, 0.2, 0.05 });
    const auto world = textFragment(0, 1, "World", { 0.3, 0.1, 0.2, 0.05 });
    const auto next = textFragment(1, 0, "Next", { 0.1, 0.2, 0.2, 0.05 });
    const auto empty = textFragment(1, 1, "", { 0.3, 0.2, 0.2, 0.05 });

    EXPECT_TRUE(editor->screenshot().textRecognition().copyRecognizedTextFragments({ next, world, empty, hello }));
    EXPECT_EQ(surroundings.clipboard->contents, (std::vector<std::string> { "HelloWorld\nNext" }));
    // The copied text stays highlighted, without the fragment that had no text.
    EXPECT_EQ(*editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs(), identifiers({ hello, world, next }));
}

TEST(EditorViewModelTextRecognitionCopy, SpacesAreTextAndLinesOfOneRowStaySeparate)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto left = textFragment(0, 0, "Name", { 0.1, 0.1, 0.2, 0.05 });
    const auto space = textFragment(0, 1, " ", { 0.3, 0.1, 0.02, 0.05 });
    // Another recognised line on the same row, in the other column.
    const auto right = textFragment(1, 0, "Price", { 0.6, 0.1, 0.2, 0.05 });

    EXPECT_TRUE(editor->screenshot().textRecognition().copyRecognizedTextFragments({ right, space, left }));
    EXPECT_EQ(surroundings.clipboard->contents, (std::vector<std::string> { "Name \nPrice" }));
}

TEST(EditorViewModelTextRecognitionCopy, NothingToCopyLeavesTheClipboardAndTheSelection)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto selected = textFragment(0, 0, "kept", { 0.1, 0.1, 0.2, 0.05 });
    editor->screenshot().textRecognition().selectRecognizedTextFragments({ selected });

    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedTextFragments({ textFragment(0, 0, "", { 0.1, 0.1, 0.2, 0.05 }),
        textFragment(0, 1, "", { 0.3, 0.1, 0.2, 0.05 }) }));
    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedTextFragments({}));
    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedText(""));
    EXPECT_TRUE(surroundings.clipboard->contents.empty());
    EXPECT_EQ(*editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs(), identifiers({ selected }));
}

TEST(EditorViewModelTextRecognitionCopy, ALeaseThatIsNotReadyRefusesTheCopy)
{
    RecoveryStorageFixture storage;
    SharedRecoveryProcessLease notStarted { storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto selected = textFragment(0, 0, "kept", { 0.1, 0.1, 0.2, 0.05 });
    editor->screenshot().textRecognition().selectRecognizedTextFragments({ selected });
    const auto other = textFragment(1, 0, "Other", { 0.1, 0.2, 0.2, 0.05 });

    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedTextFragments({ other }, &notStarted));
    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedText("Other", &notStarted));
    EXPECT_TRUE(surroundings.clipboard->contents.empty());
    EXPECT_EQ(*editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs(), identifiers({ selected }));

    notStarted.start([] {}).wait();
    EXPECT_TRUE(editor->screenshot().textRecognition().copyRecognizedTextFragments({ other }, &notStarted));
    EXPECT_TRUE(editor->screenshot().textRecognition().copyRecognizedText("Again", &notStarted));
    EXPECT_EQ(surroundings.clipboard->contents, (std::vector<std::string> { "Other", "Again" }));
    EXPECT_EQ(*editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs(), identifiers({ other }));
}

TEST(EditorViewModelTextRecognitionCopy, TheSelectionCopiesAsTheToolBarSeesIt)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    editor->screenshot().textRecognition().recognizedTextLines().set({ textLine(0, "abcdefg", { 0.1, 0.1, 0.3, 0.02 }), textLine(1, "hij", { 0.1, 0.2, 0.3, 0.02 }) });
    editor->screenshot().textRecognition().recognizedTextSelectionRange().set(RecognizedTextSelectionRange { { 0, 5 }, { 1, 2 } });

    EXPECT_TRUE(editor->screenshot().textRecognition().copyRecognizedTextFragments(editor->screenshot().textRecognition().selectedRecognizedTextFragments()));
    EXPECT_EQ(surroundings.clipboard->contents, (std::vector<std::string> { "fg\nhi" }));
    EXPECT_EQ(editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs()->size(), 4u);
}

TEST(EditorViewModelTextRecognitionCopy, AWriteTheClipboardRefusesIsReportedAsNotCopied)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    surroundings.clipboard->refusesWrites = true;

    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedTextFragments({ textFragment(0, 0, "Hello", { 0.1, 0.1, 0.2, 0.05 }) }));
    EXPECT_FALSE(editor->screenshot().textRecognition().copyRecognizedText("Hello"));
    EXPECT_TRUE(surroundings.clipboard->contents.empty());
}
