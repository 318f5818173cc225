#include "platform/signal/PublishedValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace publishedValueTests {

using namespace kestrovane;

namespace {

using Log = std::vector<std::string>;

// A model the way the editor's models use published values: one "will change" signal for the whole
// model, and its own handling of a change, which needs the old value, after the store.
class ZoomModel {
public:
    explicit ZoomModel(Log& log)
        : m_log(log)
    {
    }

    const Signal<>& willChange() const { return m_willChange; }
    const PublishedValue<std::string>& zoom() const { return m_zoom; }
    const PublishedValue<double>& speed() const { return m_speed; }

    void setZoom(std::string zoom)
    {
        const auto old = m_zoom.set(std::move(zoom));
        m_log.push_back("observer old=" + old + " stored=" + *m_zoom);
    }
    void setSpeed(double speed) { m_speed.set(speed); }

private:
    Log& m_log;
    Signal<> m_willChange;
    PublishedValue<std::string> m_zoom { m_willChange, "fit" };
    PublishedValue<double> m_speed { m_willChange, 1.0 };
};

}

TEST(PublishedValue, SetNotifiesWillChangeThenStreamThenStoresThenOwnerSeesOldValue)
{
    struct Case {
        const char* name;
        std::string value;
        Log expected;
    };
    const Case cases[] = {
        { "new value", "200%",
            { "will change stored=fit", "stream new=200% stored=fit", "observer old=fit stored=200%" } },
        { "equal value", "fit",
            { "will change stored=fit", "stream new=fit stored=fit", "observer old=fit stored=fit" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Log log;
        ZoomModel model(log);
        const auto willChange = model.willChange().connect([&] {
            log.push_back("will change stored=" + model.zoom().get());
        });
        const auto stream = model.zoom().changes().connect([&](const std::string& value) {
            log.push_back("stream new=" + value + " stored=" + *model.zoom());
        });

        model.setZoom(testCase.value);

        EXPECT_EQ(log, testCase.expected);
        EXPECT_EQ(model.zoom().get(), testCase.value);
    }
}

TEST(PublishedValue, WillChangeIsSharedAndStreamsAreSeparate)
{
    Log log;
    ZoomModel model(log);
    const auto willChange = model.willChange().connect([&] { log.push_back("will change"); });
    const auto zoom = model.zoom().changes().connect([&](const std::string& value) {
        log.push_back("zoom " + value);
    });
    const auto speed = model.speed().changes().connect([&](double value) {
        log.push_back("speed " + std::to_string(value));
    });

    model.setSpeed(2.0);
    model.setSpeed(2.0);
    model.setZoom("150%");

    EXPECT_EQ(log, (Log { "will change", "speed 2.000000", "will change", "speed 2.000000", "will change",
                       "zoom 150%", "observer old=fit stored=150%" }));
    EXPECT_EQ(*model.speed(), 2.0);
}

TEST(PublishedValue, ConstructionStoresWithoutNotifying)
{
    Signal<> willChange;
    int notifications = 0;
    const auto connection = willChange.connect([&] { ++notifications; });

    const PublishedValue<std::vector<int>> value(willChange, { 1, 2, 3 });
    const PublishedValue<int> defaulted(willChange);

    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(value->size(), 3u);
    EXPECT_EQ(*defaulted, 0);
}

}
