#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

class MainExecutor;

// In-process notifications by name. A poster on any thread hands an object; every observer of that
// name receives it in a task on the main executor, in the order the posts were made. An observation
// lasts as long as its handle; once the handle is gone, deliveries still queued for it are dropped.
class NotificationCenter {
public:
    using Observer = std::function<void(const std::any& object)>;

    class Observation {
    public:
        Observation() = default;
        ~Observation();
        Observation(Observation&&) noexcept = default;
        Observation& operator=(Observation&&) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

        void cancel();

    private:
        friend class NotificationCenter;
        struct Entry;
        struct State;
        Observation(std::weak_ptr<State>, std::shared_ptr<Entry>);

        std::weak_ptr<State> m_state;
        std::shared_ptr<Entry> m_entry;
    };

    explicit NotificationCenter(MainExecutor&);
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's centre, delivering on MainExecutor::shared(). Lives until exit.
    static NotificationCenter& defaultCenter();

    [[nodiscard]] Observation addObserver(const std::string& name, Observer);
    // Callable from any thread; returns at once.
    void post(const std::string& name, std::any object);

private:
    MainExecutor& m_executor;
    std::shared_ptr<Observation::State> m_state;
};

}
