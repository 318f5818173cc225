#pragma once

#include "app/model/presets/UserStylePreset.h"
#include "platform/signal/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class UserDefaults;

// The saved style presets of every editor window: one list for the process, read once from the
// preferences, changed only through the operations below, each of which stores the whole list and then
// tells every window. So a preset saved in one window shows in the others, and no window's later change
// writes over another's. Main thread only.
class SavedStylePresets {
public:
    using Clock = std::function<double()>;

    // The clock gives seconds since the presets' reference date; the current time when none.
    explicit SavedStylePresets(std::shared_ptr<UserDefaults>, Clock = {});

    const std::vector<UserStylePreset>& presets() const { return m_presets; }
    const Signal<>& changed() const { return m_changed; }

    // Appends a preset of the style under the first free "Style n" name, dated now, with a new
    // identifier; returns it.
    UserStylePreset saveNew(const StylePresetSnapshot&);
    // The first preset with the identifier takes the name and is dated now; false when none has it.
    bool rename(const Uuid&, const std::string& name);
    // Removes every preset with the identifier, keeping the others' order; false when none has it.
    bool remove(const Uuid&);

private:
    void store();

    std::shared_ptr<UserDefaults> m_defaults;
    Clock m_clock;
    std::vector<UserStylePreset> m_presets;
    Signal<> m_changed;
};

}
