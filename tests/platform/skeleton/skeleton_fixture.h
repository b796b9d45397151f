/*
 * Supplies one skeleton document and the region names it draws from, shared by the parser, pose,
 * animation and content tests. Their expected values are worked out from the numbers here, so
 * changing a key time, an angle or the order of an array changes results in several of them.
 */
#pragma once
// A small known skeleton for the runtime tests: root -> upper (x 10, rotated 90) -> lower (x 5, rotated
// -45, scaleX 2), two slots, region attachments in an atlas, and animations for each kind of timeline.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace skeleton_test {

// Parses the text anew on each call and returns it by value, so a test can edit its copy freely.
// The bones are listed with lower ahead of its parent upper, so in these edits bones[1] is lower,
// while in parsed data index 1 is upper.
inline nlohmann::json BaseDocument() {
    return nlohmann::json::parse(R"({
  "skeleton": {"name": "test", "atlas": "test.spriteatlas.json"},
  "bones": [
    {"name": "root"},
    {"name": "lower", "parent": "upper", "x": 5, "rotation": -45, "scaleX": 2},
    {"name": "upper", "parent": "root", "x": 10, "rotation": 90}
  ],
  "slots": [
    {"name": "a", "bone": "root", "attachment": "a"},
    {"name": "b", "bone": "lower", "attachment": "b", "color": "ff000080"}
  ],
  "skins": {
    "default": {
      "a": {"a": {"width": 2, "height": 2}, "a2": {"region": "b", "width": 4, "height": 4}},
      "b": {"b": {"type": "mesh", "uvs": [[0,0],[1,0],[1,1]], "triangles": [0,1,2],
                  "vertices": [[0,0], [{"bone":"lower","x":1,"y":0,"weight":0.5},{"bone":"upper","x":1,"y":0,"weight":0.5}], [0,1]]}}
    }
  },
  "events": {"step": {"string": "left"}, "end": {"string": "bye", "int": 3}},
  "animations": {
    "swing": {"bones": {"upper": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
                        "lower": {"translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 0.5, "x": 4, "y": 2}],
                                  "scale": [{"time": 0, "x": 1, "y": 1, "curve": [0.3333333, 0, 0.6666667, 1]}, {"time": 1, "x": 3, "y": 1}]}}},
    "walk": {"events": [{"time": 0, "name": "step", "string": "start"}, {"time": 0.25, "name": "step"},
                        {"time": 0.75, "name": "step", "string": "right"}, {"time": 1, "name": "end"}]},
    "order": {"slots": {"a": {"attachment": [{"time": 0.5, "name": "a2"}, {"time": 0.8, "name": null}]},
                        "b": {"color": [{"time": 0, "color": "000000ff"}, {"time": 1, "color": "ffffffff"}]}},
              "drawOrder": [{"time": 0.5, "order": ["b", "a"]}]},
    "still": {"duration": 2, "bones": {"upper": {"rotate": [{"time": 0, "angle": -90}]}}}
  }
})");
}

inline const std::vector<std::string>& Regions() {
    // Static, so the address callers pass to the parser stays valid.
    static const std::vector<std::string> r = {"a", "b"};
    return r;
}

}  // namespace skeleton_test
