#include "app/state/SavedStylePresets.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>

namespace kestrovane {

SavedStylePresets::SavedStylePresets(std::shared_ptr<UserDefaults> defaults, Clock clock)
    : m_defaults(std::move(defaults))
    , m_clock(clock ? std::move(clock) : Clock(&UserStylePreset::secondsSinceReferenceDateNow))
    , m_presets(m_defaults ? UserStylePresetStore::load(*m_defaults) : std::vector<UserStylePreset> {})
{
}

UserStylePreset SavedStylePresets::saveNew(const StylePresetSnapshot& snapshot)
{
    const double now = m_clock();
    UserStylePreset preset {
        .id = Uuid::random(),
        .name = UserStylePresetStore::defaultName(m_presets),
        .snapshot = snapshot,
        .createdAt = now,
        .updatedAt = now,
    };
    m_presets.push_back(preset);
    store();
    return preset;
}

bool SavedStylePresets::rename(const Uuid& id, const std::string& name)
{
    auto found = std::find_if(m_presets.begin(), m_presets.end(), [&](const auto& preset) { return preset.id == id; });
    if (found == m_presets.end())
        return false;
    found->name = name;
    found->updatedAt = m_clock();
    store();
    return true;
}

bool SavedStylePresets::remove(const Uuid& id)
{
    const auto removed = std::erase_if(m_presets, [&](const auto& preset) { return preset.id == id; });
    if (removed == 0)
        return false;
    store();
    return true;
}

// A list that cannot be stored stays changed in memory (the store keeps what it had); the windows
// follow either way.
void SavedStylePresets::store()
{
    if (m_defaults)
        UserStylePresetStore::save(m_presets, *m_defaults);
    m_changed.emit();
}

}
