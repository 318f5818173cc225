#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/tests/ModelTestSupport.h"

namespace deviceFrameColorwayTests {

using namespace kestrovane;
using Colorway = DeviceFrameColorway;
using Style = DeviceFrameStyle;

namespace {

// The two device-frame members read and written as the project reads and writes them.
struct Frame {
    Style style = Style::none;
    Colorway colorway = Colorway::standard;
    PersistedEnumRawValueTable unknownRawValues;

    static Frame decode(const char* text)
    {
        auto value = parseJson(text);
        KeyedReader reader(value);
        PersistedEnumDecoder enums(reader);
        Frame frame;
        frame.style = enums.decode("deviceFrameStyle", Style::none);
        frame.colorway = decodedDeviceFrameColorway(enums, frame.style);
        frame.unknownRawValues = enums.takeUnknownValues();
        return frame;
    }

    nlohmann::json encode() const
    {
        nlohmann::json object;
        KeyedWriter writer(object);
        PersistedEnumEncoder enums(writer, unknownRawValues);
        enums.encode(style, "deviceFrameStyle");
        enums.encode(colorway, "deviceFrameColorway", rawValue(style));
        return object;
    }
};

}

TEST(DeviceFrameColorway, MissingColorwayIsSilverOnlyForTheFlatPhone)
{
    for (auto style : allCases<Style>()) {
        SCOPED_TRACE(std::string(rawValue(style)));
        auto frame = Frame::decode(("{\"deviceFrameStyle\": \"" + std::string(rawValue(style)) + "\"}").c_str());
        EXPECT_EQ(frame.colorway, style == Style::iPhoneFlat ? Colorway::silver : Colorway::standard);
        EXPECT_TRUE(frame.unknownRawValues.empty());
    }
}

TEST(DeviceFrameColorway, AKnownColorwayIsResolvedForTheStyle)
{
    EXPECT_EQ(Frame::decode(R"({"deviceFrameStyle": "iPhone", "deviceFrameColorway": "purple"})").colorway, Colorway::aluminumBlack);
    EXPECT_EQ(Frame::decode(R"({"deviceFrameStyle": "iPad", "deviceFrameColorway": "silver"})").colorway, Colorway::starlight);
    auto frame = Frame::decode(R"({"deviceFrameStyle": "macBook", "deviceFrameColorway": "spaceGray"})");
    EXPECT_EQ(frame.colorway, Colorway::spaceGray);
    EXPECT_TRUE(frame.unknownRawValues.empty());
}

TEST(DeviceFrameColorway, UnknownStyleKeepsBothStringsUntilEitherSettingChanges)
{
    auto frame = Frame::decode(R"({"deviceFrameStyle": "vision", "deviceFrameColorway": "blue"})");
    EXPECT_EQ(frame.style, Style::none);
    EXPECT_EQ(frame.colorway, Colorway::standard);
    EXPECT_EQ(frame.unknownRawValues.at("deviceFrameColorway"), (PersistedEnumRawValue { "blue", "standard", "none" }));
    EXPECT_EQ(frame.encode(), parseJson(R"({"deviceFrameStyle": "vision", "deviceFrameColorway": "blue"})"));

    auto restyled = frame;
    restyled.style = Style::iPhone;
    EXPECT_EQ(restyled.encode(), parseJson(R"({"deviceFrameStyle": "iPhone", "deviceFrameColorway": "standard"})"));

    auto recoloured = frame;
    recoloured.colorway = Colorway::white;
    EXPECT_EQ(recoloured.encode(), parseJson(R"({"deviceFrameStyle": "vision", "deviceFrameColorway": "white"})"));
}

TEST(DeviceFrameColorway, UnknownColorwayFallsBackToTheStyleDefault)
{
    auto frame = Frame::decode(R"({"deviceFrameStyle": "iPhone", "deviceFrameColorway": "titanium"})");
    EXPECT_EQ(frame.colorway, Colorway::aluminumBlack);
    EXPECT_EQ(frame.unknownRawValues.at("deviceFrameColorway"), (PersistedEnumRawValue { "titanium", "aluminumBlack", "iPhone" }));
    EXPECT_EQ(frame.encode()["deviceFrameColorway"], "titanium");
}

TEST(DeviceFrameColorway, AColorwayThatIsNotAStringFails)
{
    auto error = codingFailure([] { Frame::decode(R"({"deviceFrameStyle": "iPhone", "deviceFrameColorway": 3})"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CodingError::Kind::typeMismatch);
    EXPECT_EQ(error->codingPath(), (CodingPath { "deviceFrameColorway" }));
}

TEST(DeviceFrameColorway, ResolvesByTheTableOfEachStyle)
{
    struct Case {
        Style style;
        Colorway stored;
        Colorway used;
    };
    const Case cases[] = {
        { Style::iPhone, Colorway::purple, Colorway::aluminumBlack },
        { Style::iPhone, Colorway::white, Colorway::white },
        { Style::macBookFlat, Colorway::spaceGray, Colorway::silver },
        { Style::macBookFlat, Colorway::standard, Colorway::standard },
        { Style::macBook, Colorway::spaceGray, Colorway::spaceGray },
        { Style::macBook, Colorway::blue, Colorway::standard },
        { Style::iPad, Colorway::silver, Colorway::starlight },
        { Style::iPad, Colorway::sage, Colorway::standard },
        { Style::iPadFlat, Colorway::sage, Colorway::silver },
        { Style::iPhoneFlat, Colorway::standard, Colorway::silver },
        { Style::iPhoneFlat, Colorway::lavender, Colorway::lavender },
        { Style::browserDark, Colorway::skyBlue, Colorway::standard },
        { Style::none, Colorway::silver, Colorway::standard },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.style)) + " " + std::string(rawValue(testCase.stored)));
        EXPECT_EQ(resolvedColorway(testCase.stored, testCase.style), testCase.used);
    }
}

}
