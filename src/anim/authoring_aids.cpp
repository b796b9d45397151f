// The scene-authoring components: two take themselves away at run time, the tile tool only holds references.
#include "anim/region_editor.h"
#include "anim/sprite_size_to_collider.h"
#include "anim/tile_map_tool.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/graphics/sprite.h"
#include "platform/physics2d/box_collider2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tilemap/tile_base.h"
#include "platform/tilemap/tilemap.h"

using namespace platform;

// The assignment operators here copy the base part first and then the fields one by one; a new
// field has to be added to its operator, or copies lose it.
SpriteSizeToCollider& SpriteSizeToCollider::operator=(const SpriteSizeToCollider& o) {
    Behaviour::operator=(o);
    boxCollider = o.boxCollider;
    sp = o.sp;
    temp = o.temp;
    return *this;
}

void SpriteSizeToCollider::Start() {
    // An assigned renderer wins; the object's own is looked up only when none is set.
    if (!sp) sp = sceneObject().GetComponent<SpriteRenderer>();
    // Hiding must come before the component removes itself, and it outlasts the component because
    // the renderer's own flag is changed.
    if (SpriteRenderer* r = sp.Get()) r->SetEnabled(false);
    Object::Destroy(this);
}

RegionEditor& RegionEditor::operator=(const RegionEditor& o) {
    Behaviour::operator=(o);
    sr = o.sr;
    LT = o.LT;
    RT = o.RT;
    LB = o.LB;
    RB = o.RB;
    saveSize = o.saveSize;
    return *this;
}

// Removal at start means the corner fitting in Step plays no part in a started scene; the corner
// objects stay where they were last put.
void RegionEditor::Start() {
    Object::Destroy(this);
}

// Fits four child objects to the corners of the sprite. Without a sprite or with fewer than four
// children it returns before touching saveSize, so the fitting still happens once they are there.
void RegionEditor::Step() {
    if (!sr) sr = sceneObject().GetComponent<SpriteRenderer>();
    SpriteRenderer* r = sr.Get();
    if (!r || !r->sprite() || transform().childCount() < 4) return;
    // Corners are told apart by child order alone: left top, right top, left bottom, right bottom.
    // Reordering the children swaps the corners.
    LT = transform().GetChild(0);
    RT = transform().GetChild(1);
    LB = transform().GetChild(2);
    RB = transform().GetChild(3);
    Vector2 size = r->sprite()->size();
    float dx = size.x - saveSize.x, dy = size.y - saveSize.y;
    // Compares the squared distance, so 1e-10 stands for a change of 0.00001 units. Only the
    // sprite's size is tested, so moving the object alone does not trigger a new fit.
    if (dx * dx + dy * dy >= 1e-10f) {
        // With the object at (10, 5) and a sprite of 4 by 2, LT goes to (8, 6) and RB to (12, 4).
        // The size is used as it comes, without the transform's scale.
        Vector3 p = transform().position();
        float hx = size.x / 2, hy = size.y / 2;
        LT->SetPosition({p.x - hx, p.y + hy, p.z});
        RT->SetPosition({p.x + hx, p.y + hy, p.z});
        LB->SetPosition({p.x - hx, p.y - hy, p.z});
        RB->SetPosition({p.x + hx, p.y - hy, p.z});
    }
    saveSize = size;
}

TileMapTool& TileMapTool::operator=(const TileMapTool& o) {
    Behaviour::operator=(o);
    tilemap = o.tilemap;
    tile = o.tile;
    return *this;
}

// The field names are given as strings and must be kept in step with the data that refers to them.
void RegisterAuthoringAidsTypes() {
    Register<SpriteSizeToCollider>("SpriteSizeToCollider")
        .Base<Behaviour>()
        .Doc("Authoring aid; hides its sprite and removes itself at run time.")
        .Field("boxCollider", &SpriteSizeToCollider::boxCollider)
        .Field("sp", &SpriteSizeToCollider::sp)
        .Field("temp", &SpriteSizeToCollider::temp);
    Register<RegionEditor>("RegionEditor")
        .Base<Behaviour>()
        .Doc("Authoring aid; removes itself at run time.")
        .Field("sr", &RegionEditor::sr)
        .Field("LT", &RegionEditor::LT)
        .Field("RT", &RegionEditor::RT)
        .Field("LB", &RegionEditor::LB)
        .Field("RB", &RegionEditor::RB)
        .Field("saveSize", &RegionEditor::saveSize);
    Register<TileMapTool>("TileMapTool")
        .Base<Behaviour>()
        .Doc("Authoring aid: the tilemap and tile an editor paints with; no run-time behaviour.")
        .Field("tilemap", &TileMapTool::tilemap)
        .Field("tile", &TileMapTool::tile);
}
