#include "app/editor/screenshot/RecognizedTextLine.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace kestrovane;

namespace kestrovane::recognizedTextTests {

Uuid uuid(const char* text)
{
    return *Uuid::fromString(text);
}

RecognizedTextFragment fragment(std::int64_t characterIndex, std::string text)
{
    return { uuid(characterIndex == 0 ? "00000000-0000-0000-0000-00000000000A" : "00000000-0000-0000-0000-00000000000B"),
        uuid("00000000-0000-0000-0000-000000000001"), 2, characterIndex, std::move(text),
        { 0.1 + 0.2 * double(characterIndex), 0.4, 0.15, 0.05 } };
}

// "Café menu" at the third line of a run.
RecognizedTextLine sampleLine()
{
    return { uuid("00000000-0000-0000-0000-000000000001"), 2, "Caf\u00E9 menu", { 0.1, 0.4, 0.35, 0.05 },
        { fragment(0, "Caf\u00E9"), fragment(1, "menu") } };
}

}

using namespace kestrovane::recognizedTextTests;

TEST(RecognizedTextLine, EqualityTakesEveryFieldAndComparesTextsCanonically)
{
    struct Case {
        const char* name;
        std::function<void(RecognizedTextLine&)> change;
        bool equal;
    };
    const Case cases[] = {
        { "an unchanged copy", [](RecognizedTextLine&) {}, true },
        { "the same text in decomposed form", [](RecognizedTextLine& line) { line.text = "Cafe\u0301 menu"; }, true },
        { "a decomposed fragment text", [](RecognizedTextLine& line) { line.fragments[0].text = "Cafe\u0301"; }, true },
        { "another run's identifier", [](RecognizedTextLine& line) { line.id = Uuid::random(); }, false },
        { "another index", [](RecognizedTextLine& line) { line.index = 3; }, false },
        { "a compatibility form of the text", [](RecognizedTextLine& line) { line.text = "Caf\u00E9 \uFF4Denu"; }, false },
        { "a moved box", [](RecognizedTextLine& line) { line.boundingBox.y = 0.41; }, false },
        { "a fragment of another run", [](RecognizedTextLine& line) { line.fragments[1].id = Uuid::random(); }, false },
        { "fragments in another order", [](RecognizedTextLine& line) { std::swap(line.fragments[0], line.fragments[1]); },
            false },
        { "a fragment fewer", [](RecognizedTextLine& line) { line.fragments.pop_back(); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecognizedTextLine changed = sampleLine();
        testCase.change(changed);
        EXPECT_EQ(changed == sampleLine(), testCase.equal);
        EXPECT_EQ(sampleLine() == changed, testCase.equal);
    }
}

TEST(RecognizedTextFragment, EqualityTakesEveryFieldAndComparesTextsCanonically)
{
    struct Case {
        const char* name;
        std::function<void(RecognizedTextFragment&)> change;
        bool equal;
    };
    const Case cases[] = {
        { "an unchanged copy", [](RecognizedTextFragment&) {}, true },
        { "the same text in decomposed form", [](RecognizedTextFragment& word) { word.text = "Cafe\u0301"; }, true },
        { "another identifier", [](RecognizedTextFragment& word) { word.id = Uuid::random(); }, false },
        { "another line", [](RecognizedTextFragment& word) { word.lineID = Uuid::random(); }, false },
        { "another line index", [](RecognizedTextFragment& word) { word.lineIndex = 0; }, false },
        { "another position in the line", [](RecognizedTextFragment& word) { word.characterIndex = 1; }, false },
        { "another text", [](RecognizedTextFragment& word) { word.text = "Cafe"; }, false },
        { "a wider box", [](RecognizedTextFragment& word) { word.boundingBox.width = 0.2; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecognizedTextFragment changed = fragment(0, "Caf\u00E9");
        testCase.change(changed);
        EXPECT_EQ(changed == fragment(0, "Caf\u00E9"), testCase.equal);
    }
}
