#pragma once

#include <string>

namespace rt {

// Static methods of the platform host (on Android, Java methods reached over JNI).
class HostMethods {
public:
    virtual ~HostMethods() = default;

    // Calls the static void method `method` of `classPath` with one UTF-8 string. Returns false
    // when the method cannot be found; the caller then simply goes on.
    virtual bool callStaticVoid(const std::string& classPath, const std::string& method,
                                const std::string& signature, const std::string& arg) = 0;
};

}  // namespace rt
