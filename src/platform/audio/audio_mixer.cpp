/*
 * Builds a tree of mixer groups from JSON and turns level changes into commands for the audio
 * engine. Parsing walks the tree depth first, storing each group in one flat list and its exposed
 * parameter in another, and queues the engine's matching group and starting gain. Later changes
 * look a parameter up by name, keep the value here and send it on. The engine is the one current
 * at parse time, and commands go to it afterwards only while it is still current.
 */
#include "platform/audio/audio_mixer.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/audio/audio_engine.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {

constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxGroups = 256;

}  // namespace

AudioMixerGroup::AudioMixerGroup(AudioMixer* mixer, AudioMixerGroup* parent, std::string name,
                                 std::uint32_t engineId)
    : m_Mixer(mixer), m_Parent(parent), m_EngineId(engineId) {
    // Built before the name is moved away below. A group BGM under Master gets the path
    // "Master/BGM"; a top-level group's path is its name.
    m_Path = parent ? parent->path() + "/" + name : name;
    SetName(std::move(name));
}

Result<std::unique_ptr<AudioMixer>> AudioMixer::Parse(std::string_view json, std::string name) {
    auto fail = [&](const std::string& why) -> Result<std::unique_ptr<AudioMixer>> {
        return Status::Error("audio mixer " + name + ": " + why);
    };
    // The last argument turns exceptions off: bad text comes back as a discarded value, tested on
    // the next line.
    nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("not a JSON object");
    if (!root.contains("groups") || !root["groups"].is_array()) return fail("\"groups\" must be an array");

    std::unique_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->SetName(name);
    mixer->m_Engine = AudioEngine::Current();
    std::uint32_t nextLocal = 0;
    std::string why;
    // Adds one list of groups and calls itself for the lists beneath, which is why it is a named
    // std::function. Each failure uses the comma operator to store the message in why and then
    // return false, which ends the whole walk. The unfinished mixer is then destroyed, and its
    // destructor queues removal of the groups listed so far.
    std::function<bool(const nlohmann::json&, AudioMixerGroup*, int)> add = [&](const nlohmann::json& list,
                                                                                AudioMixerGroup* parent,
                                                                                int depth) {
        if (depth > kMaxDepth) return why = "groups nest deeper than 16", false;
        for (const auto& g : list) {
            if (!g.is_object()) return why = "a group must be an object", false;
            auto n = g.find("name");
            if (n == g.end() || !n->is_string() || n->get<std::string>().empty() ||
                n->get<std::string>().find('/') != std::string::npos)
                return why = "a group needs a \"name\" (a string without \"/\")", false;
            // Tested before adding, over the whole tree: the 256th group is accepted and the next
            // one fails.
            if (mixer->m_Groups.size() >= kMaxGroups) return why = "more than 256 groups", false;
            float volume = 0.0f;
            if (auto v = g.find("volume"); v != g.end()) {
                if (!v->is_number() || !std::isfinite(v->get<double>()))
                    return why = "\"volume\" of " + n->get<std::string>() + " must be a number", false;
                volume = v->get<float>();
            }
            // Engine ids are drawn from one counter, so groups of several mixers do not collide.
            // Without an engine the ids just count from 0 within this mixer.
            const std::uint32_t id = mixer->m_Engine ? mixer->m_Engine->NewGroupId() : nextLocal++;
            auto group = std::make_unique<AudioMixerGroup>(mixer.get(), parent, n->get<std::string>(), id);
            AudioMixerGroup* self = group.get();
            mixer->m_Groups.push_back(std::move(group));
            if (auto e = g.find("exposed"); e != g.end()) {
                if (!e->is_string() || e->get<std::string>().empty())
                    return why = "\"exposed\" of " + self->name() + " must be a name", false;
                // Parameter names are unique across the whole mixer, not just among siblings,
                // because lookups go by name alone and would stop at the first match.
                if (mixer->Find(e->get<std::string>()))
                    return why = "parameter " + e->get<std::string>() + " is exposed twice", false;
                mixer->m_Exposed.push_back({e->get<std::string>(), self, volume});
            }
            // The order matters because the engine applies commands in sequence: the group is
            // added before its gain is set, and both are queued before the recursion below adds
            // children that name it as parent. A parent of -1 marks a top-level group.
            if (mixer->m_Engine) {
                MixCommand c;
                c.op = MixOp::AddGroup;
                c.id = id;
                c.arg = parent ? static_cast<std::int32_t>(parent->engineId()) : -1;
                mixer->m_Engine->Push(std::move(c));
                MixCommand gain;
                gain.op = MixOp::SetGroupGain;
                gain.id = id;
                gain.value = volume;
                mixer->m_Engine->Push(std::move(gain));
            }
            if (auto children = g.find("groups"); children != g.end()) {
                if (!children->is_array())
                    return why = "\"groups\" of " + self->name() + " must be an array", false;
                if (!add(*children, self, depth + 1)) return false;
            }
        }
        return true;
    };
    if (!add(root["groups"], nullptr, 0)) return fail(why);
    return mixer;
}

AudioMixer::~AudioMixer() {
    // The stored pointer is compared with the current engine before use, so an engine that has
    // been replaced or cleared as current gets no commands.
    if (!m_Engine || m_Engine != AudioEngine::Current()) return;
    for (const auto& g : m_Groups) {
        MixCommand c;
        c.op = MixOp::RemoveGroup;
        c.id = g->engineId();
        m_Engine->Push(std::move(c));
    }
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<AudioMixerGroup*> out;
    for (const auto& g : m_Groups) {
        const std::string& p = g->path();
        // The character after the prefix must be a slash, so "Master" finds "Master" and
        // "Master/BGM" but not "Master2". The size test comes first to keep that index within the
        // path. An empty subPath finds nothing, as no path is empty or starts with a slash.
        if (p == subPath || (p.size() > subPath.size() && p.compare(0, subPath.size(), subPath) == 0 &&
                             p[subPath.size()] == '/'))
            out.push_back(g.get());
    }
    return out;
}

// The pointer leads into m_Exposed and is good only until that vector grows, so use it at once and
// do not store it.
AudioMixer::Exposed* AudioMixer::Find(std::string_view name) {
    for (Exposed& e : m_Exposed)
        if (e.name == name) return &e;
    return nullptr;
}

// NaN and infinity are refused like an unknown name, leaving the old value in place. An accepted
// value is stored even when no engine takes it, so GetFloat still reads it back.
bool AudioMixer::SetFloat(std::string_view name, float value) {
    Exposed* e = Find(name);
    if (!e || !std::isfinite(value)) return false;
    e->value = value;
    if (m_Engine && m_Engine == AudioEngine::Current()) {
        MixCommand c;
        c.op = MixOp::SetGroupGain;
        c.id = e->group->engineId();
        c.value = value;
        m_Engine->Push(std::move(c));
    }
    return true;
}

// On false, value is left as the caller set it.
bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    for (const Exposed& e : m_Exposed)
        if (e.name == name) {
            value = e.value;
            return true;
        }
    return false;
}

std::optional<float> AudioMixer::GetFloat(std::string_view name) const {
    float v = 0.0f;
    if (!GetFloat(name, v)) return std::nullopt;
    return v;
}

void RegisterAudioMixerTypes() {
    Register<AudioMixerGroup>("AudioMixerGroup")
        .Base<Object>()
        .Doc("A group of an audio mixer; sources output to it.")
        .Property("audioMixer", &AudioMixerGroup::audioMixer);
    // The lambdas take std::string where the methods take string_view, and settle which GetFloat
    // overload is meant. Through reflection an unknown parameter reads as 0, which cannot be told
    // from a real level of 0 decibels.
    Register<AudioMixer>("AudioMixer")
        .Base<Object>()
        .Doc("Mixer asset: groups and their exposed level parameters in decibels.")
        .Method("FindMatchingGroups",
                [](const AudioMixer& m, const std::string& subPath) { return m.FindMatchingGroups(subPath); },
                {"subPath"})
        .Method("SetFloat",
                [](AudioMixer& m, const std::string& name, float value) { return m.SetFloat(name, value); },
                {"name", "value"})
        .Method("GetFloat",
                [](const AudioMixer& m, const std::string& name) { return m.GetFloat(name).value_or(0.0f); },
                {"name"});
}

}  // namespace platform
