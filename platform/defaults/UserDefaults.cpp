#include "platform/defaults/UserDefaults.h"

#include "platform/crypto/Base64.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/DurableWrite.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/CodingError.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using nlohmann::json;

constexpr std::size_t maximumFileBytes = 64 * 1024 * 1024;
constexpr int formatVersion = 1;

const Log& log()
{
    static const Log instance("UserDefaults");
    return instance;
}

// Each value is written as a one-key object naming its kind, so kinds that JSON cannot tell apart
// (data and text, dates and numbers, integers and doubles) come back as they were stored.
json encode(const DefaultsValue& value)
{
    return std::visit([](const auto& stored) -> json {
        using T = std::decay_t<decltype(stored)>;
        if constexpr (std::is_same_v<T, bool>)
            return { { "bool", stored } };
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return { { "integer", stored } };
        else if constexpr (std::is_same_v<T, double>)
            return { { "double", stored } };
        else if constexpr (std::is_same_v<T, std::string>)
            return { { "string", stored } };
        else if constexpr (std::is_same_v<T, DefaultsData>)
            return { { "data", base64Encode(stored) } };
        else if constexpr (std::is_same_v<T, DefaultsDate>)
            return { { "date", stored.secondsSince1970 } };
        else if constexpr (std::is_same_v<T, DefaultsArray>) {
            json items = json::array();
            for (const auto& item : stored)
                items.push_back(encode(item));
            return { { "array", std::move(items) } };
        } else {
            json members = json::object();
            for (const auto& [key, item] : stored)
                members[key] = encode(item);
            return { { "dictionary", std::move(members) } };
        }
    }, value.storage);
}

[[noreturn]] void fail(const CodingPath& path, const std::string& description)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path, description);
}

DefaultsValue decode(const json& tagged, CodingPath& path)
{
    if (!tagged.is_object() || tagged.size() != 1)
        fail(path, "A stored value must be an object with one kind key.");
    const std::string kind = tagged.begin().key();
    const json& payload = tagged.begin().value();
    path.push_back(kind);
    auto requireType = [&](bool matches) {
        if (!matches)
            fail(path, "The stored " + kind + " has the wrong JSON type.");
    };
    DefaultsValue result = false;
    if (kind == "bool") {
        requireType(payload.is_boolean());
        result = payload.get<bool>();
    } else if (kind == "integer") {
        result = readInt64(payload, path);
    } else if (kind == "double") {
        result = readDouble(payload, path);
    } else if (kind == "string") {
        requireType(payload.is_string());
        result = payload.get<std::string>();
    } else if (kind == "data") {
        requireType(payload.is_string());
        auto bytes = base64Decode(payload.get<std::string>());
        if (!bytes)
            fail(path, "The stored data is not valid Base64.");
        result = std::move(*bytes);
    } else if (kind == "date") {
        result = DefaultsDate { readDouble(payload, path) };
    } else if (kind == "array") {
        requireType(payload.is_array());
        DefaultsArray items;
        for (std::size_t i = 0; i < payload.size(); ++i) {
            path.push_back(std::to_string(i));
            items.push_back(decode(payload[i], path));
            path.pop_back();
        }
        result = std::move(items);
    } else if (kind == "dictionary") {
        requireType(payload.is_object());
        DefaultsDictionary members;
        for (const auto& [key, item] : payload.items()) {
            path.push_back(key);
            members.emplace(key, decode(item, path));
            path.pop_back();
        }
        result = std::move(members);
    } else {
        fail(path, "Unknown stored kind \"" + kind + "\".");
    }
    path.pop_back();
    return result;
}

std::string timestampForFileName()
{
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos && name.size() <= 200;
}

}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name)
{
    if (!isPlainFileName(name))
        throw DefaultsError("defaults.invalidSuiteName", "The defaults suite name \"" + name + "\" is not allowed.");
    static std::mutex registryMutex;
    static std::map<std::filesystem::path, std::weak_ptr<UserDefaults>> registry;

    auto file = Paths::configDirectory() / (name + ".json");
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[file].lock())
        return existing;
    auto created = std::make_shared<UserDefaults>(file);
    registry[file] = created;
    return created;
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    return suite(standardSuiteName);
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : UserDefaults(std::move(file), MainExecutor::shared())
{
}

UserDefaults::UserDefaults(std::filesystem::path file, MainExecutor& executor)
    : m_file(std::move(file))
    , m_executor(executor)
{
    load();
}

void UserDefaults::load()
{
    std::optional<std::string> text;
    std::string problem;
    try {
        text = readFileIfPresent(m_file, maximumFileBytes);
        if (!text)
            return;
        auto document = parseJson(*text);
        if (!document.is_object() || !document.contains("values") || !document["values"].is_object())
            throw CodingError(CodingError::Kind::dataCorrupted, {}, "The file has no \"values\" object.");
        CodingPath path { "values" };
        decltype(m_values) values;
        for (const auto& [key, tagged] : document["values"].items()) {
            path.push_back(key);
            values.emplace(key, decode(tagged, path));
            path.pop_back();
        }
        m_values = std::move(values);
        return;
    } catch (const Error& error) {
        problem = error.message();
    }

    // Keep the bytes: a later version or a person may still recover them.
    auto aside = m_file;
    aside += ".unreadable-" + timestampForFileName();
    std::error_code renameError;
    std::filesystem::rename(m_file, aside, renameError);
    if (renameError)
        throw DefaultsError("defaults.unreadable",
            "The preferences file could not be read or set aside: " + renameError.message(),
            { { "problem", problem } });
    m_movedAsideFile = aside;
    log().error("Preferences file was unreadable and was set aside; starting empty",
        { privateField("file", m_file.string()), privateField("movedTo", aside.string()), publicField("problem", problem) });
}

LeftoverTemporaryNames UserDefaults::leftoverWrites()
{
    auto hasNameForm = [](std::string_view name) {
        constexpr std::string_view infix = ".json.tmp-";
        auto at = name.rfind(infix);
        if (!name.starts_with('.') || at == std::string_view::npos || at < 2)
            return false;
        auto number = name.substr(at + infix.size());
        return !number.empty() && number.size() <= 20 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return { hasNameForm, LeftoverTemporaryNames::Kind::file };
}

std::vector<std::filesystem::path> UserDefaults::removeLeftoverWrites(const std::filesystem::path& folder, FileTime olderThan)
{
    auto& fileSystem = FileSystem::real();
    auto descriptor = fileSystem.openAtIfPresent(AT_FDCWD, folder.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!descriptor)
        return {};
    std::vector<std::filesystem::path> kept;
    for (const auto& name : leftoverWrites().removeFrom(descriptor->get(), olderThan, fileSystem))
        kept.push_back(folder / name);
    return kept;
}

std::optional<DefaultsValue> UserDefaults::value(std::string_view key) const
{
    std::lock_guard lock(m_stateMutex);
    auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> UserDefaults::keys() const
{
    std::lock_guard lock(m_stateMutex);
    std::vector<std::string> names;
    names.reserve(m_values.size());
    for (const auto& [key, value] : m_values)
        names.push_back(key);
    return names;
}

void UserDefaults::set(const std::string& key, DefaultsValue value)
{
    std::uint64_t generation;
    {
        std::lock_guard lock(m_stateMutex);
        m_values.insert_or_assign(key, std::move(value));
        generation = ++m_generation;
    }
    announceChange();
    persist(generation);
}

void UserDefaults::remove(const std::string& key)
{
    std::uint64_t generation;
    {
        std::lock_guard lock(m_stateMutex);
        if (m_values.erase(key) == 0)
            generation = 0;
        else
            generation = ++m_generation;
    }
    announceChange();
    if (generation != 0)
        persist(generation);
}

void UserDefaults::announceChange()
{
    // Announced before the write, so a change that stays in memory because the write failed is
    // announced all the same.
    m_executor.post([signal = std::weak_ptr(m_didChange)] {
        if (auto alive = signal.lock())
            alive->emit();
    });
}

void UserDefaults::persist(std::uint64_t generation)
{
    // Writers queue here; whoever gets in writes the newest state, so a writer that finds its
    // change already on disk has nothing left to do.
    std::lock_guard writeLock(m_writeMutex);
    if (m_persistedGeneration >= generation)
        return;
    std::string text;
    std::uint64_t snapshotGeneration;
    {
        std::lock_guard lock(m_stateMutex);
        json values = json::object();
        for (const auto& [key, value] : m_values)
            values[key] = encode(value);
        text = json { { "formatVersion", formatVersion }, { "values", std::move(values) } }.dump(1, '\t');
        snapshotGeneration = m_generation;
    }
    // The preferences folder is ours alone: made private when missing, as the files in it are.
    writeFileDurably(m_file, text, 0600, MissingFolders::createPrivate);
    m_persistedGeneration = snapshotGeneration;
}

}
