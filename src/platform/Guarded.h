#pragma once

#include <mutex>
#include <utility>

namespace tessel {

// A value that several threads read and write, kept together with the mutex that guards it, for the
// process-wide settings and hooks that a kit keeps in a function-local static. Reads hand out a copy;
// `with` runs a function on the value under the lock for read-modify-write.
template <typename T> class Guarded
{
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    [[nodiscard]] T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    template <typename Function> decltype(auto) with(Function &&function)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Function>(function)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace tessel
