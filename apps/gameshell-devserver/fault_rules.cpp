/*
 * Parses, stores and evaluates the fault rules. Rules come from JSON or from a command-line
 * option, which is first turned into JSON so that both go through the same validation in
 * FaultRuleFromJson. FaultSet keeps them in order behind a mutex, and Decide picks the first
 * match, advances its counter and copies the faults due into a FaultDecision. The caller carries
 * out that decision; nothing here touches the network.
 */
#include "gameshell-devserver/fault_rules.h"

#include <charconv>
#include <stdexcept>

namespace devserver {

bool FaultRule::Matches(std::string_view requestPath) const {
    if (!path.empty() && path.back() == '*') {
        return requestPath.substr(0, path.size() - 1) == std::string_view(path).substr(0, path.size() - 1);
    }
    return requestPath == path;
}

// Builds the text for log lines, such as "delay_ms=200 cut_after=1000", using the same conditions
// as Any(). The byte limits are tested with >= 0 because 0 is a real limit, at the very start of
// the body, and a negative value means off.
std::string FaultDecision::Describe() const {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    if (fail) add("fail=" + std::to_string(failStatus));
    if (delayMs > 0) add("delay_ms=" + std::to_string(delayMs));
    if (cutAfter >= 0) add("cut_after=" + std::to_string(cutAfter));
    if (stallAfter >= 0)
        add("stall_after=" + std::to_string(stallAfter) + "/" + std::to_string(stallMs) + "ms");
    if (wrongBytes) add("wrong_bytes");
    if (ignoreRange) add("ignore_range");
    if (noEtag) add("no_etag");
    return text;
}

namespace {

// Replaces the JSON library's exception with one that names the key, so callers have a single
// exception type for bad rules.
template <typename T>
T Get(const nlohmann::json& value, const std::string& key) {
    try {
        return value.get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument("fault key \"" + key + "\" has the wrong type");
    }
}

}  // namespace

// Starts from the defaults of FaultRule, so a missing key keeps its default. "seen" is accepted as
// well, which lets the output of FaultRuleToJson be read back with its counter.
FaultRule FaultRuleFromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw std::invalid_argument("a fault rule is a JSON object");
    FaultRule rule;
    for (const auto& [key, value] : json.items()) {
        if (key == "path")
            rule.path = Get<std::string>(value, key);
        else if (key == "fail")
            rule.fail = Get<int>(value, key);
        else if (key == "fail_status")
            rule.failStatus = Get<int>(value, key);
        else if (key == "times")
            rule.times = Get<int>(value, key);
        else if (key == "delay_ms")
            rule.delayMs = Get<int>(value, key);
        else if (key == "cut_after")
            rule.cutAfter = Get<std::int64_t>(value, key);
        else if (key == "stall_after")
            rule.stallAfter = Get<std::int64_t>(value, key);
        else if (key == "stall_ms")
            rule.stallMs = Get<int>(value, key);
        else if (key == "wrong_bytes")
            rule.wrongBytes = Get<bool>(value, key);
        else if (key == "ignore_range")
            rule.ignoreRange = Get<bool>(value, key);
        else if (key == "no_etag")
            rule.noEtag = Get<bool>(value, key);
        else if (key == "seen")
            rule.seen = Get<int>(value, key);
        else
            throw std::invalid_argument("unknown fault key \"" + key + "\"");
    }
    if (rule.path.empty()) throw std::invalid_argument("a fault rule needs a \"path\"");
    if (rule.failStatus < 400 || rule.failStatus > 599)
        throw std::invalid_argument("fail_status must be 4xx or 5xx");
    // cutAfter and stallAfter are left out of this check because a negative value switches them
    // off.
    if (rule.fail < 0 || rule.times < 0 || rule.delayMs < 0 || rule.stallMs < 0) {
        throw std::invalid_argument("fault counts and times must not be negative");
    }
    return rule;
}

nlohmann::json FaultRuleToJson(const FaultRule& rule) {
    return {{"path", rule.path},
            {"fail", rule.fail},
            {"fail_status", rule.failStatus},
            {"times", rule.times},
            {"delay_ms", rule.delayMs},
            {"cut_after", rule.cutAfter},
            {"stall_after", rule.stallAfter},
            {"stall_ms", rule.stallMs},
            {"wrong_bytes", rule.wrongBytes},
            {"ignore_range", rule.ignoreRange},
            {"no_etag", rule.noEtag},
            {"seen", rule.seen}};
}

FaultRule ParseFaultOption(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        throw std::invalid_argument("fault \"" + std::string(text) + "\" is not PATH:key=value,...");
    }
    nlohmann::json json = {{"path", std::string(text.substr(0, colon))}};
    std::string_view rest = text.substr(colon + 1);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto equals = item.find('=');
        // A key without "=" is read as true. A key given twice keeps its last value, and an
        // unknown one is rejected at the end by FaultRuleFromJson.
        const std::string key(item.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? "true" : std::string(item.substr(equals + 1));
        if (value == "true" || value == "false") {
            json[key] = value == "true";
            continue;
        }
        // Flags need true or false: "wrong_bytes=1" is stored as a number, which FaultRuleFromJson
        // refuses for a boolean key.
        std::int64_t number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || end != value.data() + value.size()) {
            throw std::invalid_argument("fault value \"" + value + "\" of \"" + key + "\" is not a number");
        }
        json[key] = number;
    }
    return FaultRuleFromJson(json);
}

void FaultSet::Set(std::vector<FaultRule> rules) {
    std::lock_guard lock(m_Mutex);
    m_Rules = std::move(rules);
}

// A new rule goes last, so an earlier rule that matches the same path keeps precedence over it.
void FaultSet::Add(FaultRule rule) {
    std::lock_guard lock(m_Mutex);
    m_Rules.push_back(std::move(rule));
}

void FaultSet::Clear() {
    std::lock_guard lock(m_Mutex);
    m_Rules.clear();
}

// Returns a copy, with the counters as they stood at the time of the call.
std::vector<FaultRule> FaultSet::Rules() const {
    std::lock_guard lock(m_Mutex);
    return m_Rules;
}

// Matching and counting happen under one lock, so concurrent requests get distinct indexes and
// exactly `fail` of them fail.
FaultDecision FaultSet::Decide(std::string_view path) {
    std::lock_guard lock(m_Mutex);
    FaultDecision decision;
    for (auto& rule : m_Rules) {
        if (!rule.Matches(path)) continue;
        // The index is the count before this request. With fail 2 and times 3, requests 0 and 1
        // fail, 2 to 4 get the other faults, and from 5 on the answer is normal.
        const int index = rule.seen++;
        if (index < rule.fail) {
            decision.fail = true;
            decision.failStatus = rule.failStatus;
            return decision;
        }
        // A used-up rule still ends the search, so a later rule for the same path does not take
        // over.
        if (rule.times > 0 && index - rule.fail >= rule.times) return decision;
        decision.delayMs = rule.delayMs;
        decision.cutAfter = rule.cutAfter;
        decision.stallAfter = rule.stallAfter;
        decision.stallMs = rule.stallMs;
        decision.wrongBytes = rule.wrongBytes;
        decision.ignoreRange = rule.ignoreRange;
        decision.noEtag = rule.noEtag;
        return decision;
    }
    return decision;
}

}  // namespace devserver
