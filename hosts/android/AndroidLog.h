#pragma once

#include "runtime/services/Log.h"

namespace android {

// The platform's log: logcat (tag "orvantide") on a device, standard error in a desktop JVM.
class AndroidLog : public rt::Log {
public:
    void write(rt::LogLevel level, const std::string& text) override;
};

}  // namespace android
