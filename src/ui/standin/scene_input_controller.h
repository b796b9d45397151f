#pragma once
// Stand-in for the scene input controller of the map subsystem: only its global input switch, which the UI
// root sets. The component itself (touch handling on the map) comes with that subsystem, which replaces
// this header.
class SceneInputController {
public:
    // Global input switch: false while the UI root blocks every input.
    static inline bool msInputActive = true;
};
