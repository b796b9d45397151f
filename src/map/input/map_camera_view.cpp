/*
 * Switches skeletal objects on and off by testing their world boxes against the camera's frustum
 * each LateUpdate. OnEnable collects the renderers under this object once, and LateUpdate walks
 * that stored list, which is how an object it has switched off can be found and switched on again.
 * Renderers added later are not handled until the next OnEnable.
 */
#include "map/input/map_camera_view.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/bounds.h"
#include "platform/math/geometry_utility.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;

namespace {

// World box of the renderer's mesh: the local box's eight corners carried through the transform. An empty
// mesh is a point at the object's position.
Bounds WorldBounds(const MeshRenderer& renderer) {
    const Transform& t = renderer.transform();
    const Mesh* mesh = renderer.mesh();
    if (!mesh || mesh->vertices().empty()) return Bounds(t.position(), Vector3::zero());
    // Seeded with a vertex rather than the origin, which would otherwise be swallowed into the
    // box.
    Bounds local(mesh->vertices().front(), Vector3::zero());
    for (const Vector3& v : mesh->vertices()) local.Encapsulate(v);
    const Matrix4x4 m = t.localToWorldMatrix();
    const Vector3 lo = local.min(), hi = local.max();
    Bounds world(m.MultiplyPoint3x4(lo), Vector3::zero());
    // Corner 0 is the seed above. Bits 0, 1 and 2 of i pick the high side for x, y and z: i = 5
    // gives (hi.x, lo.y, hi.z).
    for (int i = 1; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        world.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return world;
}

}  // namespace

// The renderer list is not copied, since it belongs to the objects under the source view.
MapCameraView& MapCameraView::operator=(const MapCameraView& o) {
    Behaviour::operator=(o);
    m_Camera = o.m_Camera;
    return *this;
}

// Resolved on each call, so a change of main camera is picked up; null when there is neither.
Camera* MapCameraView::camera() const {
    if (Camera* c = m_Camera.Get()) return c;
    return Camera::main();
}

std::vector<SkeletonRenderer*> MapCameraView::renderers() const {
    std::vector<SkeletonRenderer*> out;
    // References that no longer resolve are left out, so the result can be shorter than the stored
    // list.
    for (const Ref<SkeletonRenderer>& r : m_Renderers)
        if (SkeletonRenderer* s = r.Get()) out.push_back(s);
    return out;
}

void MapCameraView::OnEnable() {
    m_Renderers.clear();
    for (SkeletonRenderer* r : sceneObject().GetComponentsInChildren<SkeletonRenderer>())
        m_Renderers.emplace_back(r);
}

std::array<Vector3, 4> MapCameraView::GetCorners(float dst) const {
    const Camera* cam = camera();
    if (!cam) {
        const Vector3 here = transform().position();
        return {here, here, here, here};
    }
    const Transform& t = cam->transform();
    // Half the view's height at dst: a field of view of 60 degrees and dst 10 give tan(30) * 10 =
    // 5.77. The half width is that times the aspect.
    const float h = std::tan(cam->fieldOfView() * 0.5f * (3.14159265358979f / 180.0f)) * dst;
    const float w = h * cam->aspect();
    const Vector3 centre = t.position() + t.forward() * dst;
    const Vector3 right = t.right() * w, up = t.up() * h;
    return {centre - right + up, centre + right + up, centre - right - up, centre + right - up};
}

void MapCameraView::LateUpdate() {
    Camera* cam = camera();
    if (!cam) return;
    // The engine layer has no debug-line pass, so the view rectangle (GetCorners at this object's depth) is
    // not drawn; scripts and tools can ask for it.
    const auto planes =
        GeometryUtility::CalculateFrustumPlanes(cam->projectionMatrix() * cam->worldToCameraMatrix());
    for (const Ref<SkeletonRenderer>& ref : m_Renderers) {
        SkeletonRenderer* skeleton = ref.Get();
        if (!skeleton) continue;
        const MeshRenderer* mesh = skeleton->meshRenderer();
        if (!mesh) continue;
        SceneObject& object = skeleton->sceneObject();
        // Switching off our own object would stop this view for good.
        if (&object == &sceneObject()) continue;
        const bool visible = GeometryUtility::TestPlanesAABB(planes, WorldBounds(*mesh));
        // Sets the state only on a change, so objects that stay in or out of view get no call.
        if (object.activeSelf() != visible) object.SetActive(visible);
    }
}

void RegisterMapCameraViewTypes() {
    Register<MapCameraView>("MapCameraView")
        .Base<Behaviour>()
        .Doc("Activates only the skeletal animations under it that lie inside the map camera's view.")
        .Field("m_Camera", &MapCameraView::m_Camera)
        .Property("m_Renderers", &MapCameraView::renderers)
        .Method("GetCorners",
                [](const MapCameraView& v, float dst) {
                    // The fixed-size array is copied into a vector for the registered method.
                    const auto c = v.GetCorners(dst);
                    return std::vector<Vector3>(c.begin(), c.end());
                },
                {"dst"});
}
