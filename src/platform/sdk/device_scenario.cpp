// The scenario is read strictly: a key the format does not know is an error rather than ignored, because a
// misspelt key would otherwise quietly run the happy path and a test would pass for the wrong reason.
#include "platform/sdk/device_scenario.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <fstream>
#include <initializer_list>
#include <iomanip>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/json/json_reader.h"
#include "platform/settings/settings.h"

namespace platform {

namespace {

using nlohmann::json;

// One object of the file, read by key; `path` names it in messages ("taptap.account").
class Reader {
public:
    // keys is the whole set of keys this object may have, checked here before a field is read:
    // "logn" under taptap fails as "taptap.logn": unknown key. The object is held by reference, so
    // the parsed document must outlive the Reader.
    Reader(const json& object, std::string origin, std::string path, std::initializer_list<const char*> keys)
        : m_Object(object), m_Origin(std::move(origin)), m_Path(std::move(path)) {
        if (!object.is_object()) Fail(m_Path.empty() ? "(top level)" : m_Path, "expected an object");
        std::set<std::string> known(keys.begin(), keys.end());
        for (const auto& [key, value] : object.items())
            if (!known.count(key)) Fail(Name(key), "unknown key");
    }

    bool Has(const char* key) const { return m_Object.contains(key); }
    // Throws nlohmann's own exception on a missing key, not a DeviceScenarioError, so callers test
    // Has first.
    const json& At(const char* key) const { return m_Object.at(key); }
    // "delay" under "privacy" gives "privacy.delay"; at the top level the path is empty and the
    // key stands alone.
    std::string Name(const std::string& key) const { return m_Path.empty() ? key : m_Path + "." + key; }
    const std::string& origin() const { return m_Origin; }

    [[noreturn]] void Fail(const std::string& key, const std::string& why) const {
        throw DeviceScenarioError("device scenario " + m_Origin + ": \"" + key + "\": " + why);
    }

    // As in the other overloads, a missing key leaves out unchanged, so the default already there
    // holds, and a present null fails the type check. Whole numbers pass too: 2 is read as 2.0.
    void Read(const char* key, double& out) const {
        if (!Has(key)) return;
        const json& v = At(key);
        if (!v.is_number() || v.get<double>() < 0) Fail(Name(key), "expected a number of seconds >= 0");
        out = v.get<double>();
    }
    void Read(const char* key, bool& out) const {
        if (!Has(key)) return;
        if (!At(key).is_boolean()) Fail(Name(key), "expected true or false");
        out = At(key).get<bool>();
    }
    void Read(const char* key, int& out) const {
        if (!Has(key)) return;
        if (!At(key).is_number_integer()) Fail(Name(key), "expected an integer");
        out = At(key).get<int>();
    }
    void Read(const char* key, std::string& out) const {
        if (!Has(key)) return;
        if (!At(key).is_string()) Fail(Name(key), "expected a text");
        out = At(key).get<std::string>();
    }
    void Read(const char* key, std::vector<std::string>& out) const {
        if (!Has(key)) return;
        const json& v = At(key);
        if (!v.is_array()) Fail(Name(key), "expected an array of texts");
        // The array replaces the default list and does not add to it; [] gives an empty list.
        out.clear();
        for (const auto& item : v) {
            if (!item.is_string()) Fail(Name(key), "expected an array of texts");
            out.push_back(item.get<std::string>());
        }
    }
    // Sets out to the value paired with the text found. Names passed over are gathered for the
    // message, so "login": "maybe" fails with: expected one of ok, cancel, error, got "maybe".
    template <class E>
    void ReadEnum(const char* key, E& out, std::initializer_list<std::pair<const char*, E>> names) const {
        if (!Has(key)) return;
        std::string text;
        Read(key, text);
        std::string all;
        for (const auto& [name, value] : names) {
            if (text == name) {
                out = value;
                return;
            }
            all += (all.empty() ? "" : ", ") + std::string(name);
        }
        Fail(Name(key), "expected one of " + all + ", got \"" + text + "\"");
    }
    // The key must be present, as At throws otherwise. The child refers into the same document and
    // extends the path, so errors inside name their full place, such as "taptap.account.name".
    Reader Child(const char* key, std::initializer_list<const char*> keys) const {
        return Reader(At(key), m_Origin, Name(key), keys);
    }

private:
    const json& m_Object;
    std::string m_Origin;
    std::string m_Path;
};

// Like the readers of the other sections, called by Parse once the section is known to exist.
// Fields left out here keep what s already holds.
void ReadPrivacy(const Reader& r, DeviceScenario& s) {
    Reader p = r.Child("privacy", {"answer", "delay"});
    p.ReadEnum("answer", s.privacy,
               {{"agree", DeviceScenario::PrivacyAnswer::Agree},
                {"refuse", DeviceScenario::PrivacyAnswer::Refuse},
                {"ask", DeviceScenario::PrivacyAnswer::Ask}});
    p.Read("delay", s.privacyDelay);
}

void ReadPermissions(const Reader& r, DeviceScenario& s) {
    Reader p = r.Child("permissions", {"answers", "held", "delay"});
    p.Read("held", s.permissionsHeld);
    p.Read("delay", s.permissionDelay);
    if (!p.Has("answers")) return;
    const json& answers = p.At("answers");
    if (!answers.is_object()) p.Fail(p.Name("answers"), "expected an object of permission -> answer");
    // The keys here are permission names, free for the file to choose, so they are not checked
    // against a list; just their answers are.
    for (const auto& [name, value] : answers.items()) {
        const std::string key = p.Name("answers") + "." + name;
        // A value that is not a text becomes an empty one, matches none of the three answers and
        // fails with the same message as a misspelt answer.
        const std::string text = value.is_string() ? value.get<std::string>() : std::string();
        if (text == "granted")
            s.permissionAnswers[name] = PermissionAnswer::Granted;
        else if (text == "denied")
            s.permissionAnswers[name] = PermissionAnswer::Denied;
        else if (text == "denied_forever")
            s.permissionAnswers[name] = PermissionAnswer::DeniedAndDontAskAgain;
        else
            p.Fail(key, "expected granted, denied or denied_forever");
    }
}

void ReadMaker(const Reader& r, DeviceScenario& s) {
    Reader m = r.Child("maker", {"init", "init_delay", "messages"});
    m.Read("init", s.initAnswers);
    // Leaving init out keeps the default answers; an explicit [] is refused.
    if (m.Has("init") && s.initAnswers.empty()) m.Fail(m.Name("init"), "expected at least one answer");
    m.Read("init_delay", s.initDelay);
    if (!m.Has("messages")) return;
    const json& list = m.At("messages");
    if (!list.is_array()) m.Fail(m.Name("messages"), "expected an array of messages");
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The index goes into the path, so an error in the second message reads
        // "maker.messages[1].method".
        Reader one(list[i], m.origin(), m.Name("messages") + "[" + std::to_string(i) + "]",
                   {"at", "method", "text"});
        ScenarioMessage message;
        one.Read("at", message.at);
        one.Read("method", message.method);
        if (message.method.empty()) one.Fail(one.Name("method"), "a message needs a method name");
        // message.text is assigned only when the key is there; a message without it keeps the
        // initial value.
        if (one.Has("text")) {
            std::string text;
            one.Read("text", text);
            message.text = text;
        }
        // Kept in file order; the "at" times are not used to sort.
        s.messages.push_back(std::move(message));
    }
}

// r is the taptap reader, so paths begin with "taptap.account". Each field overrides its default
// on its own, and so do the fields of the token.
void ReadAccount(const Reader& r, TapAccount& a) {
    Reader acc = r.Child("account", {"access_token", "openid", "unionid", "name", "avatar", "email"});
    acc.Read("openid", a.openid);
    acc.Read("unionid", a.unionid);
    acc.Read("name", a.name);
    acc.Read("avatar", a.avatar);
    acc.Read("email", a.email);
    if (!acc.Has("access_token")) return;
    Reader t = acc.Child("access_token", {"kid", "token_type", "mac_key", "mac_algorithm", "scope"});
    t.Read("kid", a.accessToken.kid);
    t.Read("token_type", a.accessToken.tokenType);
    t.Read("mac_key", a.accessToken.macKey);
    t.Read("mac_algorithm", a.accessToken.macAlgorithm);
    t.Read("scope", a.accessToken.scope);
}

void ReadTapTap(const Reader& r, DeviceScenario& s) {
    Reader t = r.Child("taptap", {"login", "login_error", "login_delay", "signed_in", "account", "compliance",
                                  "compliance_delay", "age_range", "payment_limit_status",
                                  "payment_limit_delay", "submit_payment"});
    t.ReadEnum("login", s.login,
               {{"ok", DeviceScenario::LoginAnswer::Ok},
                {"cancel", DeviceScenario::LoginAnswer::Cancel},
                {"error", DeviceScenario::LoginAnswer::Error}});
    t.Read("login_error", s.loginError);
    t.Read("login_delay", s.loginDelay);
    t.Read("signed_in", s.signedIn);
    if (t.Has("account")) ReadAccount(t, s.account);
    // At least one code is needed, and the list replaces the default. Which integers make sense is
    // not checked here.
    if (t.Has("compliance")) {
        const json& codes = t.At("compliance");
        if (!codes.is_array() || codes.empty()) t.Fail(t.Name("compliance"), "expected an array of codes");
        s.complianceCodes.clear();
        for (const auto& c : codes) {
            if (!c.is_number_integer()) t.Fail(t.Name("compliance"), "expected an array of integer codes");
            s.complianceCodes.push_back(c.get<int>());
        }
    }
    t.Read("compliance_delay", s.complianceDelay);
    t.Read("age_range", s.ageRange);
    t.Read("payment_limit_status", s.paymentLimitStatus);
    t.Read("payment_limit_delay", s.paymentLimitDelay);
    // Unlike the other fields of this section, this one does not keep the default of s: without
    // the key, submitPaymentOk becomes true.
    std::string submit = "ok";
    t.Read("submit_payment", submit);
    if (submit != "ok" && submit != "error") t.Fail(t.Name("submit_payment"), "expected ok or error");
    s.submitPaymentOk = submit == "ok";
}

void ReadAds(const Reader& r, DeviceScenario& s) {
    Reader a = r.Child("ads", {"init_delay", "load", "load_error_code", "load_error_message", "load_delay",
                               "show", "show_seconds"});
    a.Read("init_delay", s.adsInitDelay);
    // Handled as submit_payment is: a missing load means ok. The error code and message below are
    // stored even when load is ok.
    std::string load = "ok";
    a.Read("load", load);
    if (load != "ok" && load != "fail") a.Fail(a.Name("load"), "expected ok or fail");
    s.adsLoadOk = load == "ok";
    a.Read("load_error_code", s.adsLoadErrorCode);
    a.Read("load_error_message", s.adsLoadErrorMessage);
    a.Read("load_delay", s.adsLoadDelay);
    a.ReadEnum("show", s.adsShow,
               {{"reward", DeviceScenario::ShowOutcome::Reward},
                {"no_reward", DeviceScenario::ShowOutcome::NoReward},
                {"skip", DeviceScenario::ShowOutcome::Skip},
                {"error", DeviceScenario::ShowOutcome::Error}});
    a.Read("show_seconds", s.adsShowSeconds);
}

// Guards the pointer g_Current. The scenario behind it is reached as const, so callers read it
// without the lock once they have their copy of the pointer.
std::mutex g_Mutex;
std::shared_ptr<const DeviceScenario> g_Current;

}  // namespace

// Fills a fresh scenario section by section. A mismatch throws DeviceScenarioError, so a caller
// does not receive a half-filled scenario.
DeviceScenario DeviceScenario::Parse(const std::string& text, const std::string& origin) {
    JsonReader::Error error;
    std::optional<json> parsed = JsonReader::Parse<json>(text, &error);
    if (!parsed)
        throw DeviceScenarioError("device scenario " + origin + ": not valid JSON: " + error.ToString());
    const json& root = *parsed;
    DeviceScenario s;
    s.origin = origin;
    // The empty path marks the top level. "_comment" is accepted with any value and not read,
    // which leaves room for notes in the file.
    Reader r(root, origin, "",
             {"_comment", "activity", "local_time", "privacy", "permissions", "maker", "taptap", "ads"});
    r.Read("activity", s.activity);
    if (r.Has("local_time")) {
        std::string when;
        r.Read("local_time", when);
        std::tm tm{};
        std::istringstream in(when);
        in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
        if (in.fail()) r.Fail("local_time", "expected YYYY-MM-DDTHH:MM:SS, got \"" + when + "\"");
        // timegm takes the fields as UTC, so the result does not depend on the time zone of the
        // machine: "1970-01-02T00:00:00" gives 86400.
        s.localTime = static_cast<std::int64_t>(timegm(&tm));
    }
    if (r.Has("privacy")) ReadPrivacy(r, s);
    if (r.Has("permissions")) ReadPermissions(r, s);
    if (r.Has("maker")) ReadMaker(r, s);
    if (r.Has("taptap")) ReadTapTap(r, s);
    if (r.Has("ads")) ReadAds(r, s);
    return s;
}

DeviceScenario DeviceScenario::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DeviceScenarioError("device scenario " + file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

DeviceScenario DeviceScenario::FromSettings(const Settings& settings) {
    // A missing or empty setting means the default scenario, but a file that is named and cannot
    // be read or parsed throws instead of falling back to it.
    if (auto file = settings.FindString("sdk.scenario"); file && !file->empty()) return FromFile(*file);
    return DeviceScenario{};
}

// Creates the default scenario on first use, and again after SetCurrent was given null, so the
// result is not null. A caller's shared pointer keeps its scenario alive when SetCurrent replaces
// it.
std::shared_ptr<const DeviceScenario> DeviceScenario::Current() {
    std::lock_guard lock(g_Mutex);
    if (!g_Current) g_Current = std::make_shared<const DeviceScenario>();
    return g_Current;
}

void DeviceScenario::SetCurrent(std::shared_ptr<const DeviceScenario> scenario) {
    std::lock_guard lock(g_Mutex);
    g_Current = std::move(scenario);
}

}  // namespace platform
