/*
 * Collects labels during a frame and draws them in an overlay pass. Label only queues; the first
 * one accepted also registers Draw with the render system. Draw lays out each queued label, adds
 * its glyph quads to the draw list and empties the queue, so a label must be asked for again each
 * frame.
 */
#include "platform/text/immediate_gui.h"

#include <vector>

#include "platform/graphics/texture_2d.h"
#include "platform/render/render_system.h"
#include "platform/text/text_generator.h"

namespace platform {
namespace {

struct Queued {
    Rect rect;
    std::string text;
    int size;
    Color color;
};

std::vector<Queued>& Queue() {
    static std::vector<Queued> queue;
    return queue;
}

void Draw(DrawList& list, int /*width*/, int height) {
    auto& q = Queue();
    TextGenerator gen;
    for (const Queued& l : q) {
        TextGenerationSettings s;
        // A size of zero or less falls back to 14.
        s.fontSize = l.size > 0 ? l.size : 14;
        s.color = l.color;
        s.generationExtents = {l.rect.width, l.rect.height};
        // The pivot is the top-left corner; with height 720, a rectangle at y 10 starts at 710.
        s.pivot = {0, 1};
        s.horizontalOverflow = HorizontalWrapMode::Overflow;
        s.verticalOverflow = VerticalWrapMode::Overflow;
        if (!gen.Populate(l.text, s)) continue;
        // The generator's origin (top-left of the box) at the rectangle's top-left in lower-left pixels.
        const Vector3 origin(l.rect.x, static_cast<float>(height) - l.rect.y, 0);
        for (const GlyphQuad& g : gen.quads()) {
            Vertex v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = g.Corner(i);
                v[i].position = v[i].position + origin;
            }
            DrawState state;
            state.texture = g.page;
            list.AddQuad(v, state);
        }
    }
    q.clear();
}

}  // namespace

void ImmediateGui::Label(const Rect& rect, const std::string& text, int fontSize, const Color& color) {
    if (!RenderSystem::Current() || text.empty()) return;
    // A static initialiser runs once, so later labels do not add the pass again.
    static const std::uint64_t pass = RenderSystem::AddOverlayPass(&Draw);
    (void)pass;
    Queue().push_back({rect, text, fontSize, color});
}

int ImmediateGui::pending() {
    return static_cast<int>(Queue().size());
}

}  // namespace platform
