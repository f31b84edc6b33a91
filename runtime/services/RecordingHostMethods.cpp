/*
 * Answers host calls by checking a set of removed methods and files each attempt as made or
 * failed.
 */
#include "runtime/services/RecordingHostMethods.h"

namespace rt {

bool RecordingHostMethods::callStaticVoid(const std::string& classPath, const std::string& method,
                                          const std::string& signature, const std::string& arg) {
    // The signature is not compared, so a removal covers every overload.
    if (m_removed.count({classPath, method}) != 0) {
        if (m_keepCalls) m_failed.push_back({classPath, method, signature, arg});
        return false;
    }
    if (m_keepCalls) m_calls.push_back({classPath, method, signature, arg});
    return true;
}

void RecordingHostMethods::removeMethod(const std::string& classPath, const std::string& method) {
    m_removed.insert({classPath, method});
}

void RecordingHostMethods::clear() {
    // Removed methods stay removed after this.
    m_calls.clear();
    m_failed.clear();
}

}  // namespace rt
