#include "fuzz/FuzzCheck.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

using namespace kestrovane;

namespace {

// Reads every value the suite holds.
std::map<std::string, DefaultsValue> valuesOf(const UserDefaults& defaults)
{
    std::map<std::string, DefaultsValue> values;
    for (const auto& key : defaults.keys())
        values.emplace(key, *defaults.value(key));
    return values;
}

}

// A preferences file as found at start. One that cannot be read is set aside with its bytes intact;
// one that reads keeps every value, of every kind, through being written again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const test::TemporaryDirectory folder;
    const auto file = folder.write("standard.json", input);

    UserDefaults defaults(file);
    if (auto aside = defaults.movedAsideFile()) {
        fuzz::require(!std::filesystem::exists(file) && test::readFile(*aside) == input, "an unreadable file is set aside unchanged");
        fuzz::require(defaults.keys().empty(), "a suite whose file was set aside starts empty");
        return 0;
    }
    auto values = valuesOf(defaults);
    // Any change writes the whole suite.
    const std::string addedKey = "written";
    defaults.set(addedKey, DefaultsDate { 1.5 });
    values.insert_or_assign(addedKey, DefaultsDate { 1.5 });

    const UserDefaults reread(file);
    fuzz::require(!reread.movedAsideFile().has_value(), "a written file reads");
    fuzz::require(valuesOf(reread) == values, "every value reads back as written");
    return 0;
}
