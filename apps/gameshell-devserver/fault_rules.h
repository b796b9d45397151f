#pragma once
// Faults the development CDN can inject, per path, for tests and for trying the client on a bad network.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace devserver {

struct FaultRule {
    // Exact request path, or a prefix ending in '*' ("*" alone matches every file).
    std::string path{};
    // The first `fail` matching requests answer `failStatus` with no file content.
    int fail = 0;
    int failStatus = 503;
    // The faults below apply to the `times` requests after the failing ones (0: to all of them).
    int times = 0;
    int delayMs = 0;               // wait before answering
    std::int64_t cutAfter = -1;    // close the connection after this many body bytes
    std::int64_t stallAfter = -1;  // after this many body bytes, send nothing for stallMs
    int stallMs = 0;
    bool wrongBytes = false;   // same length, different content
    bool ignoreRange = false;  // answer with the whole file whatever the Range asks
    bool noEtag = false;

    // Requests matched so far.
    int seen = 0;

    bool Matches(std::string_view requestPath) const;
};

// What one request gets, decided when it arrives.
struct FaultDecision {
    bool fail = false;
    int failStatus = 503;
    int delayMs = 0;
    std::int64_t cutAfter = -1;
    std::int64_t stallAfter = -1;
    int stallMs = 0;
    bool wrongBytes = false;
    bool ignoreRange = false;
    bool noEtag = false;

    bool Any() const {
        return fail || delayMs > 0 || cutAfter >= 0 || stallAfter >= 0 || wrongBytes || ignoreRange || noEtag;
    }
    std::string Describe() const;
};

// JSON keys: path, fail, fail_status, times, delay_ms, cut_after, stall_after, stall_ms, wrong_bytes,
// ignore_range, no_etag. Unknown keys and wrong types throw std::invalid_argument.
FaultRule FaultRuleFromJson(const nlohmann::json& json);
nlohmann::json FaultRuleToJson(const FaultRule& rule);
// Command-line form: "PATH:key=value,key=value" with the JSON keys ("true"/"false" for flags).
FaultRule ParseFaultOption(std::string_view text);

// Thread-safe set of rules; the first rule that matches a path decides.
class FaultSet {
public:
    void Set(std::vector<FaultRule> rules);
    void Add(FaultRule rule);
    void Clear();
    std::vector<FaultRule> Rules() const;
    // Counts the request against the matching rule.
    FaultDecision Decide(std::string_view path);

private:
    mutable std::mutex m_Mutex;
    std::vector<FaultRule> m_Rules;
};

}  // namespace devserver
