#include "app/setup/AppInstallHandoff.h"

#include "platform/crypto/Base64.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/KeyedReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

AppInstallHandoff AppInstallHandoff::decode(const nlohmann::json& value)
{
    KeyedReader reader(value);
    return AppInstallHandoff {
        .identifier = reader.decode("identifier", Uuid::decode),
        .parentPID = readInt32(reader.required("parentPID"), reader.pathFor("parentPID")),
        .parentLaunchDate = reader.readDouble("parentLaunchDate"),
        .source = reader.decode("source", Url::decode),
        .destination = reader.decode("destination", Url::decode),
    };
}

nlohmann::json AppInstallHandoff::encode(const AppInstallHandoff& record)
{
    return nlohmann::json {
        { "identifier", record.identifier.string() },
        { "parentPID", record.parentPID },
        { "parentLaunchDate", record.parentLaunchDate },
        { "source", record.source.string() },
        { "destination", record.destination.string() },
    };
}

// nlohmann writes doubles with the shortest text that reads back to the same value.
std::string AppInstallHandoff::encodedText() const
{
    return encode(*this).dump();
}

std::vector<std::string> AppInstallHandoff::launchArguments() const
{
    auto text = encodedText();
    return { std::string(launchFlag), base64Encode({ reinterpret_cast<const std::uint8_t*>(text.data()), text.size() }) };
}

std::optional<AppInstallHandoff> AppInstallHandoff::parse(const std::vector<std::string>& arguments)
{
    auto flag = std::find(arguments.begin(), arguments.end(), launchFlag);
    if (flag == arguments.end() || flag + 1 == arguments.end())
        return std::nullopt;
    if (std::count(arguments.begin(), arguments.end(), launchFlag) != 1)
        return std::nullopt;
    const std::string& payload = *(flag + 1);
    // Before any decoding: an oversized argument costs nothing.
    if (payload.size() > maximumPrivateFileSize)
        return std::nullopt;
    auto bytes = base64Decode(payload);
    if (!bytes)
        return std::nullopt;
    std::optional<AppInstallHandoff> record;
    try {
        record = decode(parseJson({ reinterpret_cast<const char*>(bytes->data()), bytes->size() }));
    } catch (const Error&) {
        return std::nullopt;
    }
    if (record->parentPID <= 0)
        return std::nullopt;
    auto isApp = [](const Url& url) { return url.isFileUrl() && url.pathExtension() == "app"; };
    if (!isApp(record->source) || !isApp(record->destination) || record->source == record->destination)
        return std::nullopt;
    return record;
}

}
