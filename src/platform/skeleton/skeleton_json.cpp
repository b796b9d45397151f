// The skeleton reader. It refuses a document at its first fault with "<file>: <item>: <problem>", so the
// content build and the client report the same line for the same file. Bare NaN and Infinity tokens (which
// some JSON writers emit) are turned into marked strings before parsing, so they are reported at the item
// that holds them instead of as a syntax error at a byte offset.
#include "platform/skeleton/skeleton_json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace platform {

namespace {

using Json = nlohmann::json;
// Starts with a control character so that ordinary text in a document is unlikely to be taken for
// a marked number. NumberValue looks for this prefix and reports the token that follows it.
constexpr const char* kNonFinite = "\x01non-finite:";

std::string MarkNonFinite(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    bool inString = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char ch = in[i];
        if (inString) {
            out += ch;
            // An escaped character is copied together with its backslash, so the quote in \" does
            // not end the string and flip the tracking for the rest of the document.
            if (ch == '\\' && i + 1 < in.size())
                out += in[++i];
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
            out += ch;
            continue;
        }
        // The negative form needs its own entry: matching only the word would leave a bare minus
        // in front of the inserted string, which is a syntax error.
        for (std::string_view token : {"-Infinity", "Infinity", "NaN"}) {
            if (in.substr(i, token.size()) == token) {
                // The control character is written as a JSON escape because JSON forbids raw
                // control characters in strings. Parsing turns it back into the single character
                // that kNonFinite begins with.
                out += "\"\\u0001non-finite:" + std::string(token) + "\"";
                // The loop's own increment steps over the token's last character, so NaN advances
                // i by 2 here and by 1 there.
                i += token.size() - 1;
                ch = 0;
                break;
            }
        }
        if (ch) out += ch;
    }
    return out;
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Typed field readers that share one error slot. Each returns false after recording a problem, so
// callers chain them with || and leave at the first false; the message then still describes the
// first fault.
class Reader {
public:
    explicit Reader(const std::string& file) : m_File(file) {}

    // Returns false so that a caller can record the problem and leave in one statement. A second
    // call would overwrite the message, which is why no reading goes on after a failure.
    bool Fail(const std::string& item, const std::string& problem) {
        m_Error = m_File + ": " + item + ": " + problem;
        return false;
    }

    // A finite number at obj[key], `fallback` when absent.
    bool Number(const Json& obj, const char* key, float fallback, float& out, const std::string& item) {
        // Only a missing key takes the fallback. An explicit null counts as present and is refused
        // as not a number, unlike in String, where null means absent.
        auto it = obj.find(key);
        if (it == obj.end()) {
            out = fallback;
            return true;
        }
        return NumberValue(*it, out, item + " " + Quote(key));
    }
    bool NumberValue(const Json& v, float& out, const std::string& what) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It comes before the type check, which would otherwise report a marked NaN merely
        // as not a number.
        if (v.is_string() && v.get<std::string>().rfind(kNonFinite, 0) == 0)
            return Fail(what, "is " + v.get<std::string>().substr(std::string(kNonFinite).size()) +
                                  ", not a finite number");
        if (!v.is_number()) return Fail(what, "is not a number");
        double d = v.get<double>();
        // The value must also be finite once narrowed: 1e39 is an ordinary double but lies beyond
        // the range of a float.
        if (!std::isfinite(d) || !std::isfinite(static_cast<float>(d)))
            return Fail(what, "is not a finite number");
        out = static_cast<float>(d);
        return true;
    }
    bool String(const Json& obj, const char* key, std::string& out, const std::string& item, bool required) {
        auto it = obj.find(key);
        // An absent or null optional string leaves the output untouched, so callers put the
        // default there beforehand, as ReadAttachment does with the type and region.
        if (it == obj.end() || it->is_null()) {
            if (required) return Fail(item, "has no " + Quote(key));
            return true;
        }
        if (!it->is_string()) return Fail(item, Quote(key) + " is not a string");
        out = it->get<std::string>();
        return true;
    }
    // An absent key keeps the colour already in the output. Channels are divided by 255, so
    // "ff8000" gives red 1, green about 0.5, blue 0, and alpha 1 because there is no fourth pair.
    bool Colour(const Json& obj, const char* key, Color& out, const std::string& item) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        // A value that is not a string becomes an empty one, which the length test below refuses
        // with the same message as a malformed colour.
        std::string hex = it->is_string() ? it->get<std::string>() : std::string();
        bool ok = (hex.size() == 6 || hex.size() == 8) && std::all_of(hex.begin(), hex.end(), [](char c) {
                      return std::isxdigit(static_cast<unsigned char>(c));
                  });
        if (!ok) return Fail(item, Quote(key) + " is not a colour \"rrggbb\" or \"rrggbbaa\"");
        // The digits were checked above, so stoi has two valid hex characters to convert and
        // cannot throw.
        auto byte = [&](int i) { return std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.0f; };
        out = Color(byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.0f);
        return true;
    }
    // An absent or "linear" curve leaves the output as the key constructed it. The key must
    // already be known to be an object, which Keys checks before the timelines are read.
    bool CurveOf(const Json& key, Curve& out, const std::string& item) {
        auto it = key.find("curve");
        if (it == key.end() || (it->is_string() && *it == "linear")) return true;
        if (it->is_string() && *it == "stepped") {
            out.type = Curve::Type::Stepped;
            return true;
        }
        if (!it->is_array() || it->size() != 4)
            return Fail(item, "curve is not \"linear\", \"stepped\" or [cx1, cy1, cx2, cy2]");
        float v[4];
        for (int i = 0; i < 4; ++i)
            if (!NumberValue((*it)[i], v[i], item + " curve")) return false;
        // With both control times within 0..1 the curve's time never runs backwards, so each
        // moment has one value. The control values v[1] and v[3] are not limited, which lets a
        // curve overshoot its end keys.
        if (v[0] < 0 || v[0] > 1 || v[2] < 0 || v[2] > 1)
            return Fail(item, "curve control times must lie in 0..1");
        out = {Curve::Type::Bezier, v[0], v[1], v[2], v[3]};
        return true;
    }
    // Keys: an array of objects with a finite, non-negative "time", in order.
    bool Keys(const Json& arr, const std::string& item, float& duration) {
        // Has to run before a timeline's keys are read, since the reading loops take it for
        // granted that they hold an array of objects. It validates the times and raises the
        // duration but stores no keys.
        if (!arr.is_array()) return Fail(item, "is not an array of keys");
        float last = 0.0f;
        for (std::size_t i = 0; i < arr.size(); ++i) {
            std::string k = item + " key " + std::to_string(i);
            if (!arr[i].is_object()) return Fail(k, "is not an object");
            float t;
            if (!Number(arr[i], "time", 0.0f, t, k)) return false;
            if (t < 0) return Fail(k, "time is negative");
            // Equal times are allowed. A key without a time counts as 0, so it is refused after a
            // key at 0.5 but accepted after one at 0.
            if (i > 0 && t < last) return Fail(k, "time goes backwards");
            last = t;
            // The duration is shared by the timelines of an animation and is only ever raised, so
            // it ends at the latest key among them.
            duration = std::max(duration, t);
        }
        return true;
    }

    // The first failure, as the parse's result.
    Status Error() const { return Status::Error(m_Error); }

private:
    // Held by reference, so the file name must outlive the reader.
    const std::string& m_File;
    std::string m_Error;
};

// Reads the bones in file order, checks that each named parent exists, then places them so that
// parents precede children. Skeleton's single forward pass over the bones depends on that order.
// The array itself is required, though it may be empty.
bool ReadBones(Reader& r, const Json& root, SkeletonData& data) {
    auto it = root.find("bones");
    if (it == root.end() || !it->is_array()) return r.Fail("skeleton", "has no \"bones\" array");
    // Read in file order, then order parents first; a cycle leaves bones unplaced.
    struct Raw {
        BoneData bone;
        std::string parent;
    };
    std::vector<Raw> raw;
    std::set<std::string> names;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& b = (*it)[i];
        std::string item = "bone " + std::to_string(i);
        if (!b.is_object()) return r.Fail(item, "is not an object");
        Raw x;
        if (!r.String(b, "name", x.bone.name, item, true)) return false;
        // From here on messages identify the bone by name, which is easier to find in the document
        // than its position.
        item = "bone " + Quote(x.bone.name);
        // Parents, slots and timelines refer to bones by name, so a duplicate would make those
        // references ambiguous.
        if (!names.insert(x.bone.name).second) return r.Fail(item, "is defined twice");
        if (!r.String(b, "parent", x.parent, item, false)) return false;
        if (!r.Number(b, "length", 0, x.bone.length, item) || !r.Number(b, "x", 0, x.bone.x, item) ||
            !r.Number(b, "y", 0, x.bone.y, item) || !r.Number(b, "rotation", 0, x.bone.rotation, item) ||
            !r.Number(b, "scaleX", 1, x.bone.scaleX, item) || !r.Number(b, "scaleY", 1, x.bone.scaleY, item))
            return false;
        raw.push_back(std::move(x));
    }
    // Waits until the whole array is read, because a child may be listed before its parent. Once
    // this passes, a bone can stay unplaced below only because of a cycle.
    for (const Raw& x : raw)
        if (!x.parent.empty() && !names.count(x.parent))
            return r.Fail("bone " + Quote(x.bone.name), "unknown parent bone " + Quote(x.parent));
    std::vector<bool> placed(raw.size(), false);
    // Each pass places the bones whose parent is already in data.bones. For the file order hand,
    // arm, root, with hand under arm and arm under root, the first pass places root, the second
    // arm and the third hand. A file with parents first needs one pass.
    while (data.bones.size() < raw.size()) {
        bool progress = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (placed[i]) continue;
            int parent = -1;
            if (!raw[i].parent.empty()) {
                parent = data.FindBone(raw[i].parent);
                // The parent exists but has not been placed yet, so this bone waits for a later
                // pass.
                if (parent < 0) continue;
            }
            BoneData b = raw[i].bone;
            // The index is the position after ordering, not the one in the file; parent indices
            // use the same numbering.
            b.index = static_cast<int>(data.bones.size());
            b.parent = parent;
            data.bones.push_back(std::move(b));
            placed[i] = progress = true;
        }
        if (!progress) {
            // Walk up from the first unplaced bone until a name repeats: that loop is the cycle.
            std::size_t i = std::find(placed.begin(), placed.end(), false) - placed.begin();
            // An unplaced bone's ancestors are all unplaced too, so the walk cannot end at a root
            // and must come back to a name it has seen. If c hangs under a, and a and b are each
            // other's parent, the path is c, a, b and stops on a. The reported loop is a, b, a,
            // without c, which merely leads into it.
            std::vector<std::string> path;
            std::string at = raw[i].bone.name;
            while (std::find(path.begin(), path.end(), at) == path.end()) {
                path.push_back(at);
                for (const Raw& x : raw)
                    if (x.bone.name == at) {
                        at = x.parent;
                        // Ends the scan after one step up. The name has just changed, so scanning
                        // on could match it further along and climb again before it was added to
                        // the path.
                        break;
                    }
            }
            std::string loop;
            for (auto p = std::find(path.begin(), path.end(), at); p != path.end(); ++p)
                loop += Quote(*p) + " -> ";
            return r.Fail("bone " + Quote(at), "parent cycle " + loop + Quote(at));
        }
    }
    return true;
}

// Needs the bones in their final order, since slots store bone indices. Slots keep their file
// order, and skins and timelines refer to them by that index. The set-up attachment is stored as a
// name here and looked up by ReadSkins, once the skins are known.
bool ReadSlots(Reader& r, const Json& root, SkeletonData& data) {
    auto it = root.find("slots");
    if (it == root.end()) return true;
    if (!it->is_array()) return r.Fail("skeleton", "\"slots\" is not an array");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& s = (*it)[i];
        std::string item = "slot " + std::to_string(i);
        if (!s.is_object()) return r.Fail(item, "is not an object");
        SlotData slot;
        if (!r.String(s, "name", slot.name, item, true)) return false;
        item = "slot " + Quote(slot.name);
        if (data.FindSlot(slot.name) >= 0) return r.Fail(item, "is defined twice");
        std::string bone;
        if (!r.String(s, "bone", bone, item, true)) return false;
        slot.bone = data.FindBone(bone);
        if (slot.bone < 0) return r.Fail(item, "unknown bone " + Quote(bone));
        if (!r.Colour(s, "color", slot.color, item) ||
            !r.String(s, "attachment", slot.attachment, item, false))
            return false;
        slot.index = static_cast<int>(data.slots.size());
        data.slots.push_back(std::move(slot));
    }
    return true;
}

// Fills an attachment whose name and id the caller has already set. The region list is optional:
// with null the region name is accepted without being looked up.
bool ReadAttachment(Reader& r, const Json& a, const std::string& item, const SkeletonData& data, int slot,
                    const std::vector<std::string>* regions, Attachment& out) {
    if (!a.is_object()) return r.Fail(item, "is not an object");
    std::string type = "region";
    if (!r.String(a, "type", type, item, false)) return false;
    if (type != "region" && type != "mesh")
        return r.Fail(item, "type " + Quote(type) + " is neither \"region\" nor \"mesh\"");
    out.type = type == "mesh" ? Attachment::Type::Mesh : Attachment::Type::Region;
    // The attachment's own name is the default region, so a document needs "region" only where the
    // two differ.
    out.region = out.name;
    if (!r.String(a, "region", out.region, item, false) || !r.Colour(a, "color", out.color, item))
        return false;
    // Applies to meshes as well as regions, as both are drawn from the atlas.
    if (data.atlas.empty())
        return r.Fail(item, "region " + Quote(out.region) + " but the skeleton names no atlas");
    if (regions && std::find(regions->begin(), regions->end(), out.region) == regions->end())
        return r.Fail(item,
                      "region " + Quote(out.region) + " is missing from the atlas " + Quote(data.atlas));
    if (out.type == Attachment::Type::Region) {
        if (!r.Number(a, "x", 0, out.x, item) || !r.Number(a, "y", 0, out.y, item) ||
            !r.Number(a, "rotation", 0, out.rotation, item) || !r.Number(a, "scaleX", 1, out.scaleX, item) ||
            !r.Number(a, "scaleY", 1, out.scaleY, item) || !r.Number(a, "width", 0, out.width, item) ||
            !r.Number(a, "height", 0, out.height, item))
            return false;
        // Must follow the offset and size fields, because the corners are computed from them once
        // and stored.
        out.UpdateRegionCorners();
        return true;
    }
    auto verts = a.find("vertices");
    auto uvs = a.find("uvs");
    auto tris = a.find("triangles");
    if (verts == a.end() || !verts->is_array() || uvs == a.end() || !uvs->is_array() || tris == a.end() ||
        !tris->is_array())
        return r.Fail(item, "a mesh needs \"vertices\", \"uvs\" and \"triangles\" arrays");
    for (std::size_t v = 0; v < verts->size(); ++v) {
        const Json& vx = (*verts)[v];
        std::string vi = item + " vertex " + std::to_string(v);
        std::vector<Attachment::Influence> inf;
        // A pair of weighted influences also has two elements, so the type of the first one
        // decides: [10, 20] is a plain position, while two objects go to the weighted branch.
        if (vx.is_array() && vx.size() == 2 && !vx[0].is_object()) {
            // An unweighted vertex becomes a single full-weight influence on the slot's bone, so
            // both forms end up in the same structure.
            Attachment::Influence one{data.slots[slot].bone, 0, 0, 1};
            if (!r.NumberValue(vx[0], one.x, vi) || !r.NumberValue(vx[1], one.y, vi)) return false;
            inf.push_back(one);
        } else if (vx.is_array() && !vx.empty()) {
            float sum = 0;
            for (const Json& w : vx) {
                if (!w.is_object()) return r.Fail(vi, "is neither [x, y] nor a list of {bone, x, y, weight}");
                Attachment::Influence one;
                std::string bone;
                if (!r.String(w, "bone", bone, vi, true)) return false;
                one.bone = data.FindBone(bone);
                if (one.bone < 0) return r.Fail(vi, "unknown bone " + Quote(bone));
                if (!r.Number(w, "x", 0, one.x, vi) || !r.Number(w, "y", 0, one.y, vi) ||
                    !r.Number(w, "weight", 1, one.weight, vi))
                    return false;
                sum += one.weight;
                inf.push_back(one);
            }
            // The tolerance absorbs rounding in the file: three weights of 0.3333 sum to 0.9999
            // and pass, three of 0.33 sum to 0.99 and fail. Since a missing weight counts as 1, a
            // lone influence may omit it, but two that both do add up to 2 and are refused.
            if (std::abs(sum - 1.0f) > 1e-3f)
                return r.Fail(vi, "weights add up to " + std::to_string(sum) + ", not 1");
        } else {
            return r.Fail(vi, "is neither [x, y] nor a list of {bone, x, y, weight}");
        }
        out.vertices.push_back(std::move(inf));
    }
    // UVs are matched to vertices by position, so the two lists must have the same length.
    if (uvs->size() != out.vertices.size()) return r.Fail(item, "needs one [u, v] per vertex");
    for (std::size_t v = 0; v < uvs->size(); ++v) {
        const Json& uv = (*uvs)[v];
        Vector2 p;
        if (!uv.is_array() || uv.size() != 2)
            return r.Fail(item + " uv " + std::to_string(v), "is not [u, v]");
        if (!r.NumberValue(uv[0], p.x, item + " uv") || !r.NumberValue(uv[1], p.y, item + " uv"))
            return false;
        out.uvs.push_back(p);
    }
    if (tris->size() % 3 != 0) return r.Fail(item, "\"triangles\" is not a list of index triples");
    for (const Json& t : *tris) {
        // The unsigned test refuses negative numbers, fractions and strings before the value is
        // converted. The range test then keeps each index within the vertices read above.
        if (!t.is_number_unsigned() || t.get<std::size_t>() >= out.vertices.size())
            return r.Fail(item, "triangle index " + t.dump() + " is not a vertex");
        out.triangles.push_back(static_cast<unsigned short>(t.get<std::size_t>()));
    }
    return true;
}

// Stores each attachment under its slot index and name, then checks that the slots' set-up
// attachments exist. It needs the slots, and through them the bones, to have been read.
bool ReadSkins(Reader& r, const Json& root, SkeletonData& data, const std::vector<std::string>* regions) {
    auto it = root.find("skins");
    if (it == root.end()) return true;
    if (!it->is_object()) return r.Fail("skeleton", "\"skins\" is not an object of skins by name");
    // This JSON type keeps object members sorted by key, so skins, slots and attachments are
    // visited in name order, whatever their order in the document.
    for (auto s = it->begin(); s != it->end(); ++s) {
        Skin skin;
        skin.name = s.key();
        std::string item = "skin " + Quote(skin.name);
        if (!s->is_object()) return r.Fail(item, "is not an object of slots");
        for (auto sl = s->begin(); sl != s->end(); ++sl) {
            int slot = data.FindSlot(sl.key());
            std::string si = item + ", slot " + Quote(sl.key());
            if (slot < 0) return r.Fail(si, "no such slot");
            if (!sl->is_object()) return r.Fail(si, "is not an object of attachments");
            for (auto at = sl->begin(); at != sl->end(); ++at) {
                Attachment a;
                a.name = at.key();
                // Ids run on across all skins, so each attachment has its own and attachmentCount
                // is the size of a table indexed by them. SkeletonInstance sizes its UV table that
                // way.
                a.id = data.attachmentCount++;
                if (!ReadAttachment(r, *at, si + ", attachment " + Quote(a.name), data, slot, regions, a))
                    return false;
                // The key takes its own copy of the name before emplace moves the attachment, so
                // moving it does not empty the key.
                skin.attachments.emplace(std::pair<int, std::string>(slot, a.name), std::move(a));
            }
        }
        // Puts the default skin first and keeps the others in visiting order: armour, default,
        // winter become default, armour, winter.
        if (skin.name == "default")
            data.skins.insert(data.skins.begin(), std::move(skin));
        else
            data.skins.push_back(std::move(skin));
    }
    // Runs after the last skin is stored, because a slot's set-up attachment may belong to any of
    // them and need not be in the default one.
    for (const SlotData& slot : data.slots) {
        if (slot.attachment.empty()) continue;
        bool found = std::any_of(data.skins.begin(), data.skins.end(), [&](const Skin& s) {
            return s.Find(slot.index, slot.attachment) != nullptr;
        });
        if (!found)
            return r.Fail("slot " + Quote(slot.name),
                          "attachment " + Quote(slot.attachment) + " is in no skin");
    }
    return true;
}

// Collects the events with their default payloads. It must finish before the animations are read,
// since event keys store an index into this list and copy those defaults.
bool ReadEvents(Reader& r, const Json& root, SkeletonData& data) {
    auto it = root.find("events");
    if (it == root.end()) return true;
    if (!it->is_object()) return r.Fail("skeleton", "\"events\" is not an object of events by name");
    for (auto e = it->begin(); e != it->end(); ++e) {
        EventData ev;
        ev.name = e.key();
        std::string item = "event " + Quote(ev.name);
        if (!e->is_object()) return r.Fail(item, "is not an object");
        float i = 0;
        if (!r.String(*e, "string", ev.stringValue, item, false) || !r.Number(*e, "int", 0, i, item) ||
            !r.Number(*e, "float", 0, ev.floatValue, item))
            return false;
        // The integer was read as a float to share the finite-number check; the cast drops any
        // fraction, so 2.7 is stored as 2.
        ev.intValue = static_cast<int>(i);
        data.events.push_back(std::move(ev));
    }
    return true;
}

// Resolves names to indices while reading, so bones, slots, skins and events must be complete
// first. Every section is optional, and each timeline's keys raise the animation's duration.
bool ReadAnimation(Reader& r, const std::string& name, const Json& a, SkeletonData& data, Animation& out) {
    std::string item = "animation " + Quote(name);
    if (!a.is_object()) return r.Fail(item, "is not an object");
    out.name = name;
    if (auto bones = a.find("bones"); bones != a.end()) {
        if (!bones->is_object()) return r.Fail(item, "\"bones\" is not an object of bones by name");
        for (auto b = bones->begin(); b != bones->end(); ++b) {
            std::string bi = item + ", bone " + Quote(b.key());
            int bone = data.FindBone(b.key());
            if (bone < 0) return r.Fail(bi, "timeline for a missing bone");
            for (auto t = b->begin(); t != b->end(); ++t) {
                BoneTimeline tl;
                tl.bone = bone;
                std::string ti = bi + " " + t.key();
                // The field names and the default depend on the timeline type. Rotation reads only
                // "angle"; the others read "x" and "y". A component left out is 0 for translate
                // and 1 for scale, so a scale key with just x 2 reads as (2, 1).
                const char *ka = "x", *kb = "y";
                float def = 0.0f;
                if (t.key() == "rotate") {
                    tl.type = BoneTimeline::Type::Rotate;
                    ka = "angle";
                } else if (t.key() == "translate") {
                    tl.type = BoneTimeline::Type::Translate;
                } else if (t.key() == "scale") {
                    tl.type = BoneTimeline::Type::Scale;
                    def = 1.0f;
                } else {
                    return r.Fail(ti, "unknown timeline (rotate, translate or scale)");
                }
                // Comes before the loop below, which treats the value as an array of objects
                // without checking again.
                if (!r.Keys(*t, ti, out.duration)) return false;
                for (std::size_t i = 0; i < t->size(); ++i) {
                    const Json& k = (*t)[i];
                    std::string ki = ti + " key " + std::to_string(i);
                    BoneTimeline::Key key;
                    if (!r.Number(k, "time", 0, key.time, ki) || !r.Number(k, ka, def, key.a, ki) ||
                        (tl.type != BoneTimeline::Type::Rotate && !r.Number(k, kb, def, key.b, ki)) ||
                        !r.CurveOf(k, key.curve, ki))
                        return false;
                    tl.keys.push_back(key);
                }
                out.bones.push_back(std::move(tl));
            }
        }
    }
    if (auto slots = a.find("slots"); slots != a.end()) {
        if (!slots->is_object()) return r.Fail(item, "\"slots\" is not an object of slots by name");
        for (auto s = slots->begin(); s != slots->end(); ++s) {
            std::string si = item + ", slot " + Quote(s.key());
            int slot = data.FindSlot(s.key());
            if (slot < 0) return r.Fail(si, "timeline for a missing slot");
            for (auto t = s->begin(); t != s->end(); ++t) {
                std::string ti = si + " " + t.key();
                if (!r.Keys(*t, ti, out.duration)) return false;
                if (t.key() == "color") {
                    ColorTimeline tl;
                    tl.slot = slot;
                    for (const Json& k : *t) {
                        ColorTimeline::Key key;
                        if (!r.Number(k, "time", 0, key.time, ti) || !r.Colour(k, "color", key.color, ti) ||
                            !r.CurveOf(k, key.curve, ti))
                            return false;
                        tl.keys.push_back(key);
                    }
                    out.colors.push_back(std::move(tl));
                } else if (t.key() == "attachment") {
                    AttachmentTimeline tl;
                    tl.slot = slot;
                    for (const Json& k : *t) {
                        AttachmentTimeline::Key key;
                        if (!r.Number(k, "time", 0, key.time, ti) ||
                            !r.String(k, "name", key.name, ti, false))
                            return false;
                        // A key without a name, or with null, has an empty one and needs no
                        // lookup. A name given must exist for this slot in at least one skin, but
                        // not in each, since the skin in use is not known here.
                        bool found = key.name.empty() ||
                                     std::any_of(data.skins.begin(), data.skins.end(), [&](const Skin& sk) {
                                         return sk.Find(slot, key.name) != nullptr;
                                     });
                        if (!found) return r.Fail(ti, "attachment " + Quote(key.name) + " is in no skin");
                        tl.keys.push_back(std::move(key));
                    }
                    out.attachments.push_back(std::move(tl));
                } else {
                    return r.Fail(ti, "unknown timeline (color or attachment)");
                }
            }
        }
    }
    if (auto order = a.find("drawOrder"); order != a.end()) {
        std::string ti = item + " drawOrder";
        if (!r.Keys(*order, ti, out.duration)) return false;
        for (const Json& k : *order) {
            DrawOrderKey key;
            if (!r.Number(k, "time", 0, key.time, ti)) return false;
            // A key without an order, or with null, is still stored, with its list left empty.
            if (auto o = k.find("order"); o != k.end() && !o->is_null()) {
                if (!o->is_array() || o->size() != data.slots.size())
                    return r.Fail(ti, "\"order\" must name every slot once");
                // The length check and this duplicate check together ensure that each slot appears
                // exactly once. With slots a, b and c, the list a, b, a has the right length but
                // is refused at the second a.
                std::vector<bool> seen(data.slots.size(), false);
                for (const Json& n : *o) {
                    // An entry that is not a string gets -1 too, so it is reported in the same way
                    // as an unknown slot name.
                    int s = n.is_string() ? data.FindSlot(n.get<std::string>()) : -1;
                    if (s < 0) return r.Fail(ti, "timeline for a missing slot " + n.dump());
                    if (seen[s]) return r.Fail(ti, "slot " + n.dump() + " is named twice");
                    seen[s] = true;
                    key.order.push_back(s);
                }
            }
            out.drawOrder.push_back(std::move(key));
        }
    }
    if (auto events = a.find("events"); events != a.end()) {
        std::string ti = item + " events";
        if (!r.Keys(*events, ti, out.duration)) return false;
        for (const Json& k : *events) {
            EventKey key;
            std::string ev;
            if (!r.Number(k, "time", 0, key.time, ti) || !r.String(k, "name", ev, ti, true)) return false;
            const EventData* data_ = data.FindEvent(ev);
            if (!data_) return r.Fail(ti, "unknown event " + Quote(ev));
            // Subtracting the start of the array turns the found event's address into its index,
            // which is what the key stores.
            key.event = static_cast<int>(data_ - data.events.data());
            // The event's own payload is copied first, and the key then replaces just the fields
            // it specifies.
            key.stringValue = data_->stringValue;
            key.intValue = data_->intValue;
            key.floatValue = data_->floatValue;
            // Serves as both fallback and result. The fallback is passed by value, so an event
            // with int 3 gives 3 for a key without "int" and 5 for a key that sets 5.
            float iv = static_cast<float>(key.intValue);
            if (!r.String(k, "string", key.stringValue, ti, false) || !r.Number(k, "int", iv, iv, ti) ||
                !r.Number(k, "float", key.floatValue, key.floatValue, ti))
                return false;
            key.intValue = static_cast<int>(iv);
            out.events.push_back(std::move(key));
        }
    }
    float declared = 0;
    if (!r.Number(a, "duration", 0, declared, item)) return false;
    if (declared < 0) return r.Fail(item, "duration is negative");
    // A declared duration can lengthen the animation but not cut off keys: with the last key at
    // 1.2, declaring 2 gives 2 and declaring 0.5 leaves 1.2.
    out.duration = std::max(out.duration, declared);
    return true;
}

}  // namespace

// Reads just the atlas name, so that a caller can learn it without a full parse. Any problem gives
// an empty string and no message; Parse is the one that reports faults.
std::string SkeletonJson::AtlasOf(std::string_view json) {
    // With exceptions turned off, a syntax error yields a discarded value, which the object test
    // below rejects. Marking the tokens first means a stray NaN elsewhere does not hide the atlas
    // name.
    Json root = Json::parse(MarkNonFinite(json), nullptr, false);
    if (!root.is_object()) return {};
    auto s = root.find("skeleton");
    if (s == root.end() || !s->is_object()) return {};
    auto a = s->find("atlas");
    return a != s->end() && a->is_string() ? a->get<std::string>() : std::string();
}

// Reads the sections in order of dependency and returns the first failure as the result. The data
// is handed out as const only after everything has been read, so a failed parse exposes no partial
// skeleton.
Result<std::shared_ptr<const SkeletonData>> SkeletonJson::Parse(std::string_view json,
                                                                const std::string& file,
                                                                const std::vector<std::string>* regions) {
    Reader r(file);
    Json root;
    try {
        // Marking comes first, so what is caught here is a real syntax error and not a bare NaN or
        // Infinity.
        root = Json::parse(MarkNonFinite(json));
    } catch (const Json::exception& e) {
        r.Fail("document", std::string("not JSON: ") + e.what());
        return r.Error();
    }
    if (!root.is_object()) {
        r.Fail("document", "is not a JSON object");
        return r.Error();
    }
    auto data = std::make_shared<SkeletonData>();
    // Read before the other sections because attachments are checked against the atlas name. The
    // section may be missing, which leaves both names empty.
    if (auto s = root.find("skeleton"); s != root.end()) {
        if (!s->is_object()) {
            r.Fail("skeleton", "is not an object");
            return r.Error();
        }
        if (!r.String(*s, "name", data->name, "skeleton", false) ||
            !r.String(*s, "atlas", data->atlas, "skeleton", false))
            return r.Error();
    }
    // The order matters: slots look up bones, and skins look up both. The || chain stops at the
    // first reader that fails, leaving its message in place.
    if (!ReadBones(r, root, *data) || !ReadSlots(r, root, *data) ||
        !ReadSkins(r, root, *data, data->atlas.empty() ? nullptr : regions) || !ReadEvents(r, root, *data))
        return r.Error();
    if (auto anims = root.find("animations"); anims != root.end()) {
        if (!anims->is_object()) {
            r.Fail("skeleton", "\"animations\" is not an object of animations by name");
            return r.Error();
        }
        // Animations come last because their timelines refer to all the sections above.
        for (auto a = anims->begin(); a != anims->end(); ++a) {
            Animation anim;
            if (!ReadAnimation(r, a.key(), *a, *data, anim)) return r.Error();
            anim.SortTimelines();
            data->animations.push_back(std::move(anim));
        }
    }
    return std::shared_ptr<const SkeletonData>(std::move(data));
}

}  // namespace platform
