#include "app/ui/kit/DesignSystem/Components/ColorPicker/PortalColorPicker.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorSampler.h"
#include "app/ui/kit/DesktopPortal/DesktopPortalRequest.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/QtEventWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::screenColorSamplerTests {
namespace {

// The desktop portal's side: answers PickColor with a request path and then, unless told to wait, a
// Response on it; records the calls it gets, Close included.
class FakePortal final : public QDBusVirtualObject {
public:
    enum class Answer { colour, cancel, failure, wrongType, noMethod, wait };

    Answer answer = Answer::colour;
    // Answers on a path of its own choosing, as portals older than the handle token do.
    bool ownPath = false;
    std::vector<double> colour { 0.25, 0.5, 1.5 };
    QStringList calls;
    QString parentWindow;
    // What came between the parent window and the options.
    QVariantList between;

    QString lastCaller;
    QString lastPath;

    QString introspect(const QString&) const override { return {}; }

    // The Response of the last request, as the answer says.
    void respond(const QDBusConnection& connection)
    {
        QVariantMap results;
        uint response = 0;
        if (answer == Answer::colour) {
            QDBusArgument color;
            color.beginStructure();
            color << colour[0] << colour[1] << colour[2];
            color.endStructure();
            results.insert("color", QVariant::fromValue(color));
        } else if (answer == Answer::wrongType) {
            results.insert("color", "red");
        }
        if (answer == Answer::cancel)
            response = 1;
        if (answer == Answer::failure)
            response = 2;
        auto signal = QDBusMessage::createTargetedSignal(lastCaller, lastPath, DesktopPortalRequest::requestInterface, "Response");
        signal << response << results;
        connection.send(signal);
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        calls << message.member();
        if (message.member() == "Close") {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != PortalColorPicker::interface || message.member() != "PickColor" || answer == Answer::noMethod) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "No such method"));
            return true;
        }
        const QVariantList arguments = message.arguments();
        parentWindow = arguments.value(0).toString();
        between = arguments.size() > 2 ? arguments.mid(1, arguments.size() - 2) : QVariantList {};
        const auto options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
        const QString path = ownPath ? QString(DesktopPortalRequest::objectPath) + "/request/elsewhere/1"
                                     : DesktopPortalRequest::predictedHandlePath(message.service(), options.value("handle_token").toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        lastCaller = message.service();
        lastPath = path;
        if (answer != Answer::wait)
            respond(connection);
        return true;
    }
};

// The way of picking after the portal: counts how often it is reached and answers a fixed colour.
class CountingFallback final : public ScreenColorPickBackend {
public:
    explicit CountingFallback(int* picks)
        : m_picks(picks)
    {
    }
    void pick(QWidget*, Completion completion) override
    {
        ++*m_picks;
        completion({ .outcome = ScreenColorPick::Outcome::picked, .color = { 0, 1, 0, 1 } });
    }

private:
    int* m_picks;
};

struct ScreenColorSamplerTest : test::KitTest {
    std::optional<test::PrivateMessageBus> bus;
    FakePortal portal;
    QDBusConnection service { "none" };
    QDBusConnection client { "none" };
    int fallbackPicks = 0;

    void SetUp() override
    {
        bus.emplace();
        if (!bus->started()) {
            if (std::getenv("CI"))
                FAIL() << "no dbus-daemon";
            GTEST_SKIP() << "no dbus-daemon";
        }
        const QString address = QString::fromStdString(bus->address());
        service = QDBusConnection::connectToBus(address, "portal");
        client = QDBusConnection::connectToBus(address, "client");
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("client");
    }

    void publishPortal()
    {
        ASSERT_TRUE(service.registerVirtualObject(DesktopPortalRequest::objectPath, &portal, QDBusConnection::SubPath));
        ASSERT_TRUE(service.registerService(DesktopPortalRequest::service));
    }

    std::unique_ptr<ScreenColorSampler> sampler(std::optional<QDBusConnection> connection = std::nullopt)
    {
        std::vector<std::unique_ptr<ScreenColorPickBackend>> backends;
        backends.push_back(std::make_unique<PortalColorPicker>(connection ? *connection : client));
        backends.push_back(std::make_unique<CountingFallback>(&fallbackPicks));
        return std::make_unique<ScreenColorSampler>(std::move(backends));
    }

    // What one sampling handed its handler, once it ended.
    std::optional<std::optional<RGBAColor>> sample(ScreenColorSampler& sampler)
    {
        std::optional<std::optional<RGBAColor>> result;
        EXPECT_TRUE(sampler.showSampler(nullptr, [&result](std::optional<RGBAColor> color) { result = color; }));
        test::processEventsUntil([&result] { return result.has_value(); });
        return result;
    }
};

TEST_F(ScreenColorSamplerTest, ThePortalsColourIsTakenAsItCameAndTheCancelIsFinal)
{
    publishPortal();
    auto picker = sampler();
    const auto picked = sample(*picker);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, (RGBAColor { 0.25, 0.5, 1.5, 1 })) << "the picker clamps; the sampler passes the reading on";
    EXPECT_EQ(portal.calls, QStringList { "PickColor" });
    EXPECT_EQ(portal.parentWindow, "") << "no window";

    portal.answer = FakePortal::Answer::cancel;
    const auto cancelled = sample(*picker);
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(*cancelled, std::nullopt);
    EXPECT_EQ(fallbackPicks, 0) << "the user's cancel tries nothing else";

    portal.answer = FakePortal::Answer::wrongType;
    const auto wrong = sample(*picker);
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(*wrong, std::nullopt);
    EXPECT_EQ(fallbackPicks, 0) << "an answer of the wrong type is a cancel";
}

TEST_F(ScreenColorSamplerTest, APortalAnsweringOnAPathOfItsOwnIsHeardThere)
{
    publishPortal();
    portal.ownPath = true;
    portal.answer = FakePortal::Answer::wait;
    std::optional<DesktopPortalRequest::Outcome> outcome;
    DesktopPortalRequest request(client, PortalColorPicker::interface, "PickColor", "x11:1a", {},
        [&outcome](DesktopPortalRequest::Outcome answer) { outcome = answer; });
    test::processEventsUntil([&] { return request.handlePath() == portal.lastPath; });
    ASSERT_EQ(request.handlePath(), QString(DesktopPortalRequest::objectPath) + "/request/elsewhere/1");
    EXPECT_EQ(portal.parentWindow, "x11:1a");
    portal.answer = FakePortal::Answer::cancel;
    portal.respond(service);
    test::processEventsUntil([&outcome] { return outcome.has_value(); });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->answered);
    EXPECT_EQ(outcome->response, 1u);
}

// A method with arguments of its own gets them in order after the parent window, the options last,
// and its answer is heard on the path the options' token predicts.
TEST_F(ScreenColorSamplerTest, ARequestsOwnArgumentsGoBetweenTheParentWindowAndTheOptions)
{
    publishPortal();
    std::optional<DesktopPortalRequest::Outcome> outcome;
    DesktopPortalRequest request(client, PortalColorPicker::interface, "PickColor", "x11:2b", { QString("first"), 7u }, {},
        [&outcome](DesktopPortalRequest::Outcome answer) { outcome = answer; });
    ASSERT_TRUE(test::processEventsUntil([&outcome] { return outcome.has_value(); }));
    EXPECT_EQ(portal.parentWindow, "x11:2b");
    ASSERT_EQ(portal.between.size(), 2);
    EXPECT_EQ(portal.between[0].toString(), "first");
    EXPECT_EQ(portal.between[1].toUInt(), 7u);
    EXPECT_EQ(request.handlePath(), portal.lastPath);
    EXPECT_TRUE(outcome->answered);
    EXPECT_EQ(outcome->response, 0u);
}

TEST_F(ScreenColorSamplerTest, APortalThatCannotPickLeavesThePickToTheNextWay)
{
    struct Case {
        const char* name;
        std::function<void(ScreenColorSamplerTest&)> arrange;
    };
    const std::vector<Case> cases {
        { "no portal on the bus", [](ScreenColorSamplerTest&) {} },
        { "no such method",
            [](ScreenColorSamplerTest& test) {
                test.publishPortal();
                test.portal.answer = FakePortal::Answer::noMethod;
            } },
        { "response 2",
            [](ScreenColorSamplerTest& test) {
                test.publishPortal();
                test.portal.answer = FakePortal::Answer::failure;
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.arrange(*this);
        fallbackPicks = 0;
        auto picker = sampler();
        const auto picked = sample(*picker);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(*picked, (RGBAColor { 0, 1, 0, 1 }));
        EXPECT_EQ(fallbackPicks, 1);
        service.unregisterService(DesktopPortalRequest::service);
        service.unregisterObject(DesktopPortalRequest::objectPath);
    }
    auto withoutBus = sampler(QDBusConnection("not connected"));
    const auto picked = sample(*withoutBus);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, (RGBAColor { 0, 1, 0, 1 })) << "no session bus";
}

TEST_F(ScreenColorSamplerTest, ASamplerThatGoesWhileThePortalWaitsClosesTheRequestAndCallsNothing)
{
    publishPortal();
    portal.answer = FakePortal::Answer::wait;
    auto picker = sampler();
    bool called = false;
    ASSERT_TRUE(picker->showSampler(nullptr, [&called](std::optional<RGBAColor>) { called = true; }));
    EXPECT_FALSE(picker->showSampler(nullptr, [&called](std::optional<RGBAColor>) { called = true; })) << "one pick at a time";
    ASSERT_TRUE(test::processEventsUntil([this] { return portal.calls.contains("PickColor"); }));
    picker.reset();
    test::processEventsUntil([this] { return portal.calls.contains("Close"); });
    EXPECT_EQ(portal.calls, (QStringList { "PickColor", "Close" }));
    EXPECT_FALSE(called);
}

TEST(PortalColorPicker, OnlyResponseOneIsACancelAndOnlyThreeNumbersAreAColour)
{
    QDBusArgument two;
    two.beginStructure();
    two << 0.1 << 0.2;
    two.endStructure();
    EXPECT_EQ(PortalColorPicker::pickOf(1, {}).outcome, ScreenColorPick::Outcome::cancelled);
    EXPECT_EQ(PortalColorPicker::pickOf(2, {}).outcome, ScreenColorPick::Outcome::unavailable);
    EXPECT_EQ(PortalColorPicker::pickOf(7, {}).outcome, ScreenColorPick::Outcome::unavailable);
    EXPECT_EQ(PortalColorPicker::pickOf(0, {}).outcome, ScreenColorPick::Outcome::cancelled) << "no colour";
    EXPECT_EQ(PortalColorPicker::pickOf(0, { { "color", QVariant::fromValue(two) } }).outcome, ScreenColorPick::Outcome::cancelled);
    EXPECT_EQ(PortalColorPicker::pickOf(0, { { "color", 3.0 } }).outcome, ScreenColorPick::Outcome::cancelled);
}

}
}
