#pragma once

#include <QByteArray>

namespace tessel {

// What a transport hands back for every HTTP answer, whatever its status.
struct NimbrelAIHttpAnswer
{
    int status = 0;
    QByteArray body;
};

} // namespace tessel
