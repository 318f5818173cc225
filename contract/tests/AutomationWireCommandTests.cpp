#include "contract/AutomationWireCommand.h"

#include "contract/tests/DamagedRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <functional>
#include <set>

namespace automationWireCommandTests {

using namespace kestrovane;

namespace {

std::set<std::string> wireNamesWhere(auto predicate)
{
    std::set<std::string> names;
    for (auto command : allCases<AutomationWireCommand>()) {
        if (predicate(metadata(command)))
            names.insert(std::string(rawValue(command)));
    }
    return names;
}

AutomationWireCommandMetadata metadataOf(std::string_view wireName)
{
    auto command = enumFromRawValue<AutomationWireCommand>(wireName);
    EXPECT_TRUE(command) << wireName;
    return command ? metadata(*command) : AutomationWireCommandMetadata {};
}

}

TEST(AutomationWireCommand, HasFortyEightCommandsInDeclarationOrder)
{
    auto commands = allCases<AutomationWireCommand>();
    ASSERT_EQ(commands.size(), 48u);
    std::set<std::string_view> names;
    for (std::size_t index = 0; index < commands.size(); ++index) {
        EXPECT_EQ(static_cast<std::size_t>(commands[index]), index);
        names.insert(rawValue(commands[index]));
        EXPECT_EQ(enumFromRawValue<AutomationWireCommand>(rawValue(commands[index])), commands[index]);
    }
    EXPECT_EQ(names.size(), 48u);
    EXPECT_EQ(rawValue(commands.front()), "ping");
    EXPECT_EQ(rawValue(commands[2]), "operation.status");
    EXPECT_EQ(rawValue(commands.back()), "captions.cancel");
}

TEST(AutomationWireCommand, WireNamesMatchExactly)
{
    EXPECT_EQ(enumFromRawValue<AutomationWireCommand>("record.start"), AutomationWireCommand::recordStart);
    for (const char* text : { "Ping", " ping", "ping ", "record_start", "recordStart", "", "edit.video" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(enumFromRawValue<AutomationWireCommand>(text), std::nullopt);
    }
}

TEST(AutomationWireCommand, TimeoutClasses)
{
    struct Case {
        const char* wireName;
        AutomationWireTimeout timeout;
        int seconds;
    };
    const Case cases[] = {
        { "captions.cancel", AutomationWireTimeout::standard, 20 },
        { "export.cancel", AutomationWireTimeout::long_, 120 },
        { "captions.status", AutomationWireTimeout::standard, 20 },
        { "export.status", AutomationWireTimeout::standard, 20 },
        { "record.pause", AutomationWireTimeout::recordingFinalization, 1800 },
        { "record.stop", AutomationWireTimeout::recordingFinalization, 1800 },
        { "record.targets", AutomationWireTimeout::discovery, 60 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.wireName);
        auto data = metadataOf(testCase.wireName);
        EXPECT_EQ(data.timeout, testCase.timeout);
        EXPECT_EQ(data.timeoutSeconds(), testCase.seconds);
    }
    EXPECT_EQ(wireNamesWhere([](const auto& data) { return data.timeout == AutomationWireTimeout::discovery; }),
        (std::set<std::string> { "record.targets" }));
    EXPECT_EQ(wireNamesWhere([](const auto& data) { return data.timeout == AutomationWireTimeout::recordingFinalization; }),
        (std::set<std::string> { "record.pause", "record.stop" }));
}

TEST(AutomationWireCommand, MutationKindsAndBindings)
{
    EXPECT_EQ(metadataOf("edit.captions").mutation, AutomationMutationKind::removalEdit);
    EXPECT_EQ(metadataOf("edit.history").mutation, AutomationMutationKind::removalEdit);
    EXPECT_EQ(metadataOf("captions.generate").mutation, AutomationMutationKind::lifecycle);
    EXPECT_EQ(metadataOf("export.start").mutation, AutomationMutationKind::filesystemWrite);
    EXPECT_EQ(metadataOf("export.start").jobBinding, AutomationJobBinding::requiredAndProduces);
    EXPECT_EQ(metadataOf("record.stop").projectOutputBinding, AutomationProjectOutputBinding::producesOrPending);
    EXPECT_EQ(metadataOf("shot").projectOutputBinding, AutomationProjectOutputBinding::producesRequired);

    EXPECT_EQ(wireNamesWhere([](const auto& data) { return data.projectBinding == AutomationProjectBinding::optionalForInitialSelection; }),
        (std::set<std::string> { "project.info" }));
    EXPECT_EQ(wireNamesWhere([](const auto& data) { return data.projectBinding == AutomationProjectBinding::optionalExactProject; }),
        (std::set<std::string> { "style.options" }));
    EXPECT_TRUE(wireNamesWhere([](const auto& data) { return data.jobBinding == AutomationJobBinding::produces; }).empty());
    EXPECT_EQ(wireNamesWhere([](const auto& data) { return data.risks.empty(); }),
        (std::set<std::string> { "ping", "status", "operation.status" }));
}

TEST(AutomationWireCommand, RisksKeepTheirStoredOrder)
{
    using enum AutomationWireRisk;
    EXPECT_EQ(metadataOf("export.start").risks,
        (std::vector<AutomationWireRisk> { writesFile, mayOverwrite, modifiesExportSettings, longRunning }));
    EXPECT_EQ(metadataOf("project.close").risks,
        (std::vector<AutomationWireRisk> { userVisible, modifiesProject, discardsOwnedCapture }));
    EXPECT_EQ(metadataOf("captions.generate").risks,
        (std::vector<AutomationWireRisk> { readsProject, modifiesProject, privacySensitive, longRunning }));
}

TEST(AutomationWireCommand, OnlyReadOnlyCommandsAreRetrySafe)
{
    EXPECT_EQ(wireNamesWhere([](const auto& data) { return data.isRetrySafe(); }),
        (std::set<std::string> { "ping", "status", "operation.status", "record.targets", "project.info", "project.text",
            "project.captions", "style.options", "export.status", "project.preview", "captions.status" }));
}

TEST(AutomationWireCommand, SharedRecoveryReadiness)
{
    std::set<std::string> requiring;
    for (auto command : allCases<AutomationWireCommand>()) {
        if (requiresSharedRecoveryReadiness(command))
            requiring.insert(std::string(rawValue(command)));
    }
    EXPECT_EQ(requiring,
        (std::set<std::string> { "record.start", "record.resume", "shot", "project.save", "export.start", "project.close",
            "captions.export" }));
}

TEST(AutomationWireCommandMetadata, WritesSixKeysInOrderAndReadsBack)
{
    auto json = metadataOf("export.start").toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string> { "projectBinding", "projectOutputBinding", "jobBinding", "mutation", "risks", "timeout" }));
    EXPECT_EQ(json.dump(),
        R"({"projectBinding":"required","projectOutputBinding":"none","jobBinding":"requiredAndProduces","mutation":"filesystemWrite","risks":["writesFile","mayOverwrite","modifiesExportSettings","longRunning"],"timeout":"long"})");

    for (auto command : allCases<AutomationWireCommand>()) {
        SCOPED_TRACE(rawValue(command));
        auto data = metadata(command);
        EXPECT_EQ(AutomationWireCommandMetadata::fromJson(nlohmann::json::parse(data.toJson().dump())), data);
    }
}

TEST(AutomationWireCommandMetadata, RefusesMissingKeysUnknownValuesAndWrongTypes)
{
    expectDamageRefused(nlohmann::json::parse(metadataOf("export.start").toJson().dump()), {
        { "missing timeout", [](auto& json) { json.erase("timeout"); }, CodingError::Kind::keyNotFound, { "metadata", "timeout" } },
        { "missing risks", [](auto& json) { json.erase("risks"); }, CodingError::Kind::keyNotFound, { "metadata", "risks" } },
        { "unknown mutation", [](auto& json) { json["mutation"] = "readonly"; }, CodingError::Kind::dataCorrupted, { "metadata", "mutation" } },
        { "unknown risk", [](auto& json) { json["risks"][1] = "mayDelete"; }, CodingError::Kind::dataCorrupted, { "metadata", "risks", "Index 1" } },
        { "binding as a number", [](auto& json) { json["jobBinding"] = 1; }, CodingError::Kind::typeMismatch, { "metadata", "jobBinding" } },
        { "risks as a string", [](auto& json) { json["risks"] = "writesFile"; }, CodingError::Kind::typeMismatch, { "metadata", "risks" } },
    },
        [](const nlohmann::json& json) { AutomationWireCommandMetadata::fromJson(json, { "metadata" }); });
    EXPECT_THROW(AutomationWireCommandMetadata::fromJson(nlohmann::json::array()), CodingError);
}

TEST(AutomationWireCommandMetadata, EnumerationsCodeAsTheirCaseNames)
{
    EXPECT_EQ(allCases<AutomationWireRisk>().size(), 16u);
    EXPECT_EQ(rawValue(AutomationWireRisk::discardsOwnedCapture), "discardsOwnedCapture");
    EXPECT_EQ(rawValue(AutomationWireTimeout::long_), "long");
    EXPECT_EQ(enumFromRawValue<AutomationWireTimeout>("long"), AutomationWireTimeout::long_);
    EXPECT_EQ(enumFromRawValue<AutomationMutationKind>("ReadOnly"), std::nullopt);
    EXPECT_EQ(decodeEnum<AutomationJobBinding>(nlohmann::json("requiredAndProduces"), {}),
        AutomationJobBinding::requiredAndProduces);
}

}
