#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessel::test {

// A superuser's overrides of file modes (reading, writing and searching what a mode refuses, changing
// a file it does not own) taken out of the calling thread's effective capabilities while the object
// lives, and given back when it goes: a test run as root meets a file's mode as a user does. Threads
// started meanwhile inherit the reduced set; a program started meanwhile does not. A user has none of
// them to take out.
class NoFileOverride
{
public:
    NoFileOverride()
    {
        m_read = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_read) return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~overrides;
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~NoFileOverride()
    {
        if (m_dropped) ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoFileOverride(const NoFileOverride &) = delete;
    NoFileOverride &operator=(const NoFileOverride &) = delete;

    // Whether the thread now runs without them.
    [[nodiscard]] bool active() const { return m_dropped || (m_read && !(m_saved[0].effective & overrides)); }

private:
    static constexpr __u32 overrides =
        (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH) | (1U << CAP_FOWNER);
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_read = false;
    bool m_dropped = false;
};

} // namespace tessel::test
