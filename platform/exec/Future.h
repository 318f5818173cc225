#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace kestrovane {

template<typename T>
class Promise;

// The handle of work that settles once, with a value or with the error that stopped it. Unlike
// std::future it never blocks: a caller on the main thread asks to be told, and is told on the
// thread that settles it (or at once, when it has settled already). Copies share one result.
template<typename T>
class Future {
public:
    // Exactly one of the two is set.
    using Completion = std::function<void(std::optional<T>, std::exception_ptr)>;

    // Runs the completion once the work has settled; any number may wait.
    void whenSettled(Completion completion) const
    {
        std::unique_lock lock(m_state->lock);
        if (std::holds_alternative<std::monostate>(m_state->result)) {
            m_state->waiting.push_back(std::move(completion));
            return;
        }
        auto result = m_state->result;
        lock.unlock();
        State::deliver(result, completion);
    }

    bool isSettled() const
    {
        std::scoped_lock lock(m_state->lock);
        return !std::holds_alternative<std::monostate>(m_state->result);
    }

    // The value of settled work; throws its error, or std::logic_error while it has not settled.
    T get() const
    {
        std::scoped_lock lock(m_state->lock);
        if (auto* error = std::get_if<std::exception_ptr>(&m_state->result))
            std::rethrow_exception(*error);
        if (auto* value = std::get_if<T>(&m_state->result))
            return *value;
        throw std::logic_error("The work has not settled");
    }

private:
    friend class Promise<T>;

    struct State {
        std::mutex lock;
        std::variant<std::monostate, T, std::exception_ptr> result;
        std::vector<Completion> waiting;

        static void deliver(const std::variant<std::monostate, T, std::exception_ptr>& result, const Completion& completion)
        {
            if (auto* error = std::get_if<std::exception_ptr>(&result))
                completion(std::nullopt, *error);
            else
                completion(std::get<T>(result), nullptr);
        }
    };

    explicit Future(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<State> m_state;
};

// The side of the work that settles its Future. Settling twice keeps the first result. A promise
// dropped unsettled settles with std::future_error(broken_promise), so that nobody waits forever.
template<typename T>
class Promise {
public:
    Promise()
        : m_state(std::make_shared<typename Future<T>::State>())
    {
    }
    ~Promise()
    {
        if (m_state)
            settle(std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
    }
    Promise(Promise&&) noexcept = default;
    Promise& operator=(Promise&&) = delete;
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;

    Future<T> future() const { return Future<T>(m_state); }

    void setValue(T value) { settle(std::move(value)); }
    void setError(std::exception_ptr error) { settle(std::move(error)); }

private:
    template<typename Result>
    void settle(Result&& result)
    {
        std::unique_lock lock(m_state->lock);
        if (!std::holds_alternative<std::monostate>(m_state->result))
            return;
        m_state->result = std::forward<Result>(result);
        auto waiting = std::exchange(m_state->waiting, {});
        auto settled = m_state->result;
        lock.unlock();
        // Outside the lock: a completion may ask the future again or wait on another one.
        for (const auto& completion : waiting)
            Future<T>::State::deliver(settled, completion);
    }

    std::shared_ptr<typename Future<T>::State> m_state;
};

}
