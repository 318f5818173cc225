#include "app/model/presets/UserStylePreset.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/defaults/UserDefaults.h"

using namespace kestrovane;

// The saved style presets, one data value of JSON in the preferences, written by this or another
// version of the application.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& folder = fuzz::freshScratchFolder();
    UserDefaults defaults(folder / "preferences.json");
    const DefaultsData stored(data, data + size);
    defaults.set(UserStylePresetStore::key, stored);
    const auto presets = UserStylePresetStore::load(defaults);
    if (presets.empty())
        return 0;
    fuzz::require(UserStylePresetStore::save(presets, defaults), "presets that were read are stored again");
    fuzz::require(UserStylePresetStore::load(defaults) == presets, "presets read back as stored");
    const auto name = UserStylePresetStore::defaultName(presets);
    for (const auto& preset : presets)
        fuzz::require(preset.name != name, "a new preset's name is none of the existing ones");
    return 0;
}
