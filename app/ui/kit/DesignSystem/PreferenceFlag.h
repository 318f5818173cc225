#pragma once

#include "platform/signal/Signal.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class UserDefaults;

// A yes-or-no setting of the user's that more than one place may hold, such as reduced motion or
// increased contrast. The first source that answers decides, in the order given; when none does, the
// setting is off. Views read it at every rebuild, so a change takes effect at each view's next update;
// the change is also signalled. Main thread only.
class PreferenceFlag {
public:
    // One place the setting may come from.
    class Source {
    public:
        virtual ~Source() = default;
        // None when this source has no say.
        virtual std::optional<bool> answer() const = 0;
        // Emitted when its answer may have changed.
        const Signal<>& changed() const { return m_changed; }

    protected:
        void announceChange() { m_changed.emit(); }

    private:
        Signal<> m_changed;
    };

    // An optional Boolean under the key of the defaults suite.
    static std::unique_ptr<Source> applicationPreference(std::shared_ptr<UserDefaults>, std::string key);
    // A Boolean key of a GSettings schema, read as it stands or inverted, when the schema is installed
    // and has the key; otherwise the source has no say.
    static std::unique_ptr<Source> desktopSetting(std::string schemaID, std::string key, bool inverted);

    explicit PreferenceFlag(std::vector<std::unique_ptr<Source>>);
    PreferenceFlag(const PreferenceFlag&) = delete;
    PreferenceFlag& operator=(const PreferenceFlag&) = delete;

    bool value() const;
    const Signal<>& didChange() const { return m_didChange; }

private:
    std::vector<std::unique_ptr<Source>> m_sources;
    std::vector<Connection> m_connections;
    Signal<> m_didChange;
};

}
