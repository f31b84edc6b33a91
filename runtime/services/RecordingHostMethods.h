#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/services/HostMethods.h"

namespace rt {

struct HostCall {
    std::string classPath;
    std::string method;
    std::string signature;
    std::string arg;
};

// Host methods for tests: every method exists unless removed, and every successful call is kept.
class RecordingHostMethods : public HostMethods {
public:
    bool callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& signature, const std::string& arg) override;

    // Later lookups of classPath.method fail, as on a host build that lacks the method.
    void removeMethod(const std::string& classPath, const std::string& method);

    const std::vector<HostCall>& calls() const { return m_calls; }
    // Attempts to call a removed method; they are not calls.
    const std::vector<HostCall>& failedLookups() const { return m_failed; }
    void clear();
    // Off: calls are answered and not kept, for runs of any length.
    void keepCalls(bool keep) { m_keepCalls = keep; }

private:
    std::set<std::pair<std::string, std::string>> m_removed;
    std::vector<HostCall> m_calls;
    std::vector<HostCall> m_failed;
    bool m_keepCalls = true;
};

}  // namespace rt
