#pragma once

#include "runtime/services/HostMethods.h"
#include "runtime/services/Log.h"

namespace android {

// The game's requests to the activity, as static Java method calls. Each call looks the class and
// method up afresh (the activity may not define them all), releases every local reference it
// made before returning, and never leaves a Java exception pending: a pending exception would
// make the next JNI call of the frame undefined.
class JniHostMethods : public rt::HostMethods {
public:
    explicit JniHostMethods(rt::Log& log) : m_log(log) {}

    bool callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& signature, const std::string& arg) override;

    // A static method without arguments, `()V`, skipped like the others when it is missing.
    bool callStaticNoArgs(const std::string& classPath, const std::string& method);

private:
    rt::Log& m_log;
};

}  // namespace android
