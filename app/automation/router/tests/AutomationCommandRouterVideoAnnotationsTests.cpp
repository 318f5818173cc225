#include "app/automation/router/tests/CommandCaseTable.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterVideoAnnotationsTests {
namespace {

using namespace AutomationCommandRouter;
using enum AutomationWireCommand;
using nlohmann::json;
using namespace test;

const std::vector<std::string> lookup { "automationEditorViewModel" };
const std::vector<std::string> added { "automationEditorViewModel", "automationAddVideoAnnotation" };

json annotated()
{
    auto reply = json { { "ok", true }, { "projectId", RecordingCommandHandlers::projectID.string() },
        { "project", AutomationProjectInfo::encode(RecordingCommandHandlers::projectSnapshot()) } };
    reply["annotationId"] = RecordingCommandHandlers::annotationID.string();
    return reply;
}

// A request that passes the reader, with the keys given laid over it.
json arrowRequest(const json& overrides = json::object())
{
    json request { { "kind", "arrow" }, { "from", { { "x", 0.1 }, { "y", 0.2 } } }, { "to", { { "x", 0.8 }, { "y", 0.9 } } }, { "start", 1 },
        { "end", 2.5 } };
    request.update(overrides);
    return request;
}

json without(json request, const char* key)
{
    request.erase(key);
    return request;
}

TEST(AutomationCommandRouterVideoAnnotations, TheStrictReaderRefusesInItsOrderBeforeTheEditorIsLookedUp)
{
    const json fifthKey { { "x", 0 }, { "y", 0 }, { "width", 0.5 }, { "height", 0.5 }, { "depth", 1 } };
    const std::vector<CommandCase> cases = {
        { "rect with short keys", editVideoAnnotate, arrowRequest({ { "rect", { { "x", 0 }, { "y", 0 }, { "w", 10 }, { "h", 10 } } } }), {},
            editFailedReply("rect must contain x, y, width and height"), {} },
        { "rect with a fifth key", editVideoAnnotate, arrowRequest({ { "rect", fifthKey } }), {}, editFailedReply("rect must contain x, y, width and height"), {} },
        { "rect null", editVideoAnnotate, arrowRequest({ { "rect", nullptr } }), {}, editFailedReply("rect must contain x, y, width and height"), {} },
        { "rect width null", editVideoAnnotate, arrowRequest({ { "rect", { { "x", 0 }, { "y", 0 }, { "width", nullptr }, { "height", 1 } } } }), {},
            editFailedReply("width must be a finite JSON number"), {} },
        { "rect is read before kind", editVideoAnnotate, without(arrowRequest({ { "rect", { { "x", "0" }, { "y", 0 }, { "width", 1 }, { "height", 1 } } } }), "kind"),
            {}, editFailedReply("x must be a finite JSON number"), {} },
        { "no kind", editVideoAnnotate, without(arrowRequest(), "kind"), {}, editFailedReply("kind is required"), {} },
        { "kind that is no text", editVideoAnnotate, arrowRequest({ { "kind", 3 } }), {}, editFailedReply("kind is required"), {} },
        { "from with a third key", editVideoAnnotate, arrowRequest({ { "from", { { "x", 1 }, { "y", 2 }, { "z", 0 } } } }), {},
            editFailedReply("from must contain x and y"), {} },
        { "from null", editVideoAnnotate, arrowRequest({ { "from", nullptr } }), {}, editFailedReply("from must contain x and y"), {} },
        { "to as a list", editVideoAnnotate, arrowRequest({ { "to", json::array({ 1, 2 }) } }), {}, editFailedReply("to must contain x and y"), {} },
        { "at with a Boolean y", editVideoAnnotate, arrowRequest({ { "at", { { "x", 0.5 }, { "y", true } } } }), {},
            editFailedReply("y must be a finite JSON number"), {} },
        { "text that is a number", editVideoAnnotate, arrowRequest({ { "text", 5 } }), {}, editFailedReply("\"text\" must be a string"), {} },
        { "color that is an object", editVideoAnnotate, arrowRequest({ { "color", json::object() } }), {}, editFailedReply("\"color\" must be a string"), {} },
        { "width null", editVideoAnnotate, arrowRequest({ { "width", nullptr } }), {}, editFailedReply("width must be a finite JSON number"), {} },
        { "width as text", editVideoAnnotate, arrowRequest({ { "width", "0.01" } }), {}, editFailedReply("width must be a finite JSON number"), {} },
        { "start as text", editVideoAnnotate, arrowRequest({ { "start", "1.5" } }), {}, editFailedReply("start must be a finite JSON number"), {} },
        { "start true", editVideoAnnotate, arrowRequest({ { "start", true } }), {}, editFailedReply("start must be a finite JSON number"), {} },
        { "no start", editVideoAnnotate, without(arrowRequest(), "start"), {}, editFailedReply("start must be a finite JSON number"), {} },
        { "start is read before end", editVideoAnnotate, without(without(arrowRequest(), "start"), "end"), {},
            editFailedReply("start must be a finite JSON number"), {} },
        { "no end", editVideoAnnotate, without(arrowRequest(), "end"), {}, editFailedReply("end must be a finite JSON number"), {} },
        { "entrance that is a list", editVideoAnnotate, arrowRequest({ { "entrance", json::array() } }), {}, editFailedReply("\"entrance\" must be a string"), {} },
        { "remove with a numeric id", editVideoAnnotateRemove, { { "id", 5 } }, {}, editFailedReply("id must be an annotation UUID"), {} },
        { "remove without an id", editVideoAnnotateRemove, json::object(), {}, editFailedReply("id must be an annotation UUID"), {} },
        { "remove with a null id", editVideoAnnotateRemove, { { "id", nullptr } }, {}, editFailedReply("id must be an annotation UUID"), {} },
    };
    expectCommandCases(cases);
}

TEST(AutomationCommandRouterVideoAnnotations, AcceptedArgumentsReachTheHandlerUnchangedAndAnswerTheProjectWithTheAnnotation)
{
    const auto noEditor = json { { "ok", false }, { "code", "no_editor" }, { "error", AutomationCommandError::noEditor().description() }, { "reasonCode", "no_editor" } };
    const std::vector<CommandCase> cases = {
        { "an arrow", editVideoAnnotate, arrowRequest(), added, annotated(), {} },
        { "an empty kind is the handler's to judge", editVideoAnnotate, arrowRequest({ { "kind", "" } }), added, annotated(), {} },
        { "null text, colour and entrance are absent", editVideoAnnotate,
            arrowRequest({ { "text", nullptr }, { "color", nullptr }, { "entrance", nullptr } }), added, annotated(), {} },
        { "remove with any string", editVideoAnnotateRemove, { { "id", "not a uuid" } },
            { "automationEditorViewModel", "automationRemoveVideoAnnotation id=[not a uuid]" }, annotated(), {} },
        { "no editor", editVideoAnnotate, arrowRequest(), lookup, noEditor, {}, [](auto& h) { h.hasEditor = false; } },
        { "the handler refuses", editVideoAnnotate, arrowRequest(), added, editFailedReply("start must come before end"), {},
            [](auto& h) { h.failures["automationAddVideoAnnotation"] = std::make_exception_ptr(AutomationCommandError::editFailed("start must come before end")); } },
    };
    expectCommandCases(cases);
}

TEST(AutomationCommandRouterVideoAnnotations, TheReaderPassesEveryValueOnAsSent)
{
    const json request { { "rect", { { "x", -0.5 }, { "y", 0 }, { "width", 2 }, { "height", 1e300 } } }, { "kind", " Box " },
        { "at", { { "x", 3 }, { "y", -1 } } }, { "text", "" }, { "color", "red" }, { "width", 0 }, { "start", 5 }, { "end", -2 }, { "entrance", "Pop" } };
    AutomationVideoAnnotationRequest expected;
    expected.annotation = { " Box ", AutomationRectInfo { -0.5, 0, 2, 1e300 }, std::nullopt, std::nullopt, AutomationPointInfo { 3, -1 }, "", "red", 0.0 };
    expected.start = 5;
    expected.end = -2;
    expected.entrance = "Pop";
    EXPECT_EQ(videoAnnotationArguments(request), expected);

    AutomationVideoAnnotationRequest bare;
    bare.annotation.kind = "arrow";
    bare.annotation.from = AutomationPointInfo { 0.1, 0.2 };
    bare.annotation.to = AutomationPointInfo { 0.8, 0.9 };
    bare.start = 1;
    bare.end = 2.5;
    EXPECT_EQ(videoAnnotationArguments(arrowRequest({ { "text", nullptr }, { "color", nullptr }, { "entrance", nullptr } })), bare);

    RecordingCommandHandlers handlers;
    TestLeases leases;
    replyOf([&](Completion completion) { route(editVideoAnnotate, request, handlers, leases.ready, std::move(completion)); });
    EXPECT_EQ(handlers.videoAnnotationRequests, std::vector { expected });
}

TEST(AutomationCommandRouterVideoAnnotations, TheBuilderAnswersOnlyTheTwoAnnotationCommands)
{
    RecordingCommandHandlers handlers;
    EXPECT_EQ(json::parse(replyOf([&](Completion completion) { videoAnnotationResponse(editAnnotate, arrowRequest(), handlers, std::move(completion)); })),
        refusalReply("internal routing error", "internal_error"));
    EXPECT_TRUE(handlers.calls.empty());
}

}
}
