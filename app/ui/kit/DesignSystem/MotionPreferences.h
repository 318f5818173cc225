#pragma once

#include "platform/signal/Signal.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class UserDefaults;

// Whether the user asked for reduced motion. The first source that answers decides: the application's
// own preference "ReduceMotion" when it is set, then the desktop's setting, else motion is not
// reduced. Views read it at every rebuild, so a change takes effect at each view's next update; the
// change is also signalled. Main thread only.
class MotionPreferences {
public:
    // One place the setting may come from.
    class Source {
    public:
        virtual ~Source() = default;
        // None when this source has no say.
        virtual std::optional<bool> reduceMotion() const = 0;
        // Emitted when its answer may have changed.
        const Signal<>& changed() const { return m_changed; }

    protected:
        void announceChange() { m_changed.emit(); }

    private:
        Signal<> m_changed;
    };

    // The preference "ReduceMotion" (an optional Boolean) of the defaults suite.
    static std::unique_ptr<Source> applicationPreference(std::shared_ptr<UserDefaults>);
    // GNOME's "enable-animations" (false means reduce) of the schema org.gnome.desktop.interface
    // through GSettings, when that schema is installed; without it the source has no say.
    static constexpr const char* desktopSchema = "org.gnome.desktop.interface";
    static std::unique_ptr<Source> desktopSetting(const char* schemaID = desktopSchema);

    explicit MotionPreferences(std::vector<std::unique_ptr<Source>>);
    MotionPreferences(const MotionPreferences&) = delete;
    MotionPreferences& operator=(const MotionPreferences&) = delete;

    // The application's: its standard preferences, then the desktop.
    static MotionPreferences& shared();

    bool reduceMotion() const;
    const Signal<>& didChange() const { return m_didChange; }

private:
    std::vector<std::unique_ptr<Source>> m_sources;
    std::vector<Connection> m_connections;
    Signal<> m_didChange;
};

}
