#include "platform/exec/NotificationCenter.h"

#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrovane {

struct NotificationCenter::Observation::Entry {
    std::string name;
    Observer observer;
    std::atomic<bool> active { true };
};

struct NotificationCenter::Observation::State {
    std::mutex lock;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Entry>>> observers;
};

NotificationCenter::Observation::Observation(std::weak_ptr<State> state, std::shared_ptr<Entry> entry)
    : m_state(std::move(state))
    , m_entry(std::move(entry))
{
}

NotificationCenter::Observation::~Observation()
{
    cancel();
}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

void NotificationCenter::Observation::cancel()
{
    if (!m_entry)
        return;
    m_entry->active = false;
    if (auto state = m_state.lock()) {
        std::lock_guard guard(state->lock);
        auto& entries = state->observers[m_entry->name];
        std::erase(entries, m_entry);
        if (entries.empty())
            state->observers.erase(m_entry->name);
    }
    m_entry.reset();
    m_state.reset();
}

NotificationCenter::NotificationCenter(MainExecutor& executor)
    : m_executor(executor)
    , m_state(std::make_shared<Observation::State>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter(MainExecutor::shared());
    return *center;
}

NotificationCenter::Observation NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    auto entry = std::make_shared<Observation::Entry>();
    entry->name = name;
    entry->observer = std::move(observer);
    std::lock_guard guard(m_state->lock);
    m_state->observers[name].push_back(entry);
    return Observation(m_state, std::move(entry));
}

void NotificationCenter::post(const std::string& name, std::any object)
{
    std::vector<std::shared_ptr<Observation::Entry>> receivers;
    {
        std::lock_guard guard(m_state->lock);
        if (auto found = m_state->observers.find(name); found != m_state->observers.end())
            receivers = found->second;
    }
    if (receivers.empty())
        return;
    auto shared = std::make_shared<const std::any>(std::move(object));
    m_executor.post([receivers = std::move(receivers), shared] {
        for (const auto& entry : receivers) {
            if (entry->active)
                entry->observer(*shared);
        }
    });
}

}
