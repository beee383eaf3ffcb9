/*
 * Builds a null-terminated argument list that borrows the process's strings and points into this
 * object's own byte arrays for the added switch.
 */
#include "platform/ApplicationArguments.h"

#include <cstring>

namespace tessel {

ApplicationArguments::ApplicationArguments(int argc, char **argv, const QByteArray &platform)
    : m_platform(platform)
{
    bool named = false;
    for (int i = 0; i < argc; ++i) {
        m_values.push_back(argv[i]);
        // Qt reads its switches with one dash or two.
        if (i > 0 && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            named = true;
    }
    if (!m_platform.isEmpty() && !named) {
        m_values.push_back(m_switch.data());
        m_values.push_back(m_platform.data());
    }
    // Counted before the null is added: one argument plus "-platform xcb" gives 3.
    m_count = int(m_values.size());
    m_values.push_back(nullptr);
}

} // namespace tessel
