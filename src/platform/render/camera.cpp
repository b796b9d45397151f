/*
 * Keeps the list of enabled cameras, derives the view and projection matrices from each camera's
 * settings and transform, and converts points between world, viewport and screen. World points
 * pass through camera space and clip space to reach the viewport, then pixelRect() scales them to
 * pixels; the way back undoes those steps by hand instead of inverting the projection. Enabling
 * and disabling maintain the shared list that main() and allCameras() read. The list, the current
 * camera and the post-render hooks are process-wide and used without a lock.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/display.h"
#include "platform/render/render_texture.h"

namespace platform {
namespace {

// Holds raw pointers and owns nothing, so a camera has to leave the list before its memory goes
// away. The order is the order of enabling, which decides ties in allCameras() and the fallback in
// main().
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer hook.
struct PostRenderHooks {
    std::uint64_t next = 1;
    std::vector<std::pair<std::uint64_t, Camera::PostRender>> hooks;
};

PostRenderHooks& PostHooks() {
    static PostRenderHooks hooks;
    return hooks;
}

Camera* g_Current = nullptr;
// Shared by all cameras, so an effect id is unique across them and removing it from the wrong
// camera matches nothing.
std::uint64_t g_NextImageId = 1;

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

}  // namespace

// Erasing again after OnDisable() is harmless, and it covers a camera destroyed while still
// listed. Clearing g_Current keeps current() from returning a dangling pointer.
Camera::~Camera() {
    auto& e = Enabled();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
    if (g_Current == this) g_Current = nullptr;
}

// Copies the settings only. m_RenderImages stays as it was on the assigned camera, and so does its
// place in the enabled list.
Camera& Camera::operator=(const Camera& o) {
    Behaviour::operator=(o);
    m_Orthographic = o.m_Orthographic;
    m_OrthographicSize = o.m_OrthographicSize;
    m_FieldOfView = o.m_FieldOfView;
    m_Near = o.m_Near;
    m_Far = o.m_Far;
    m_Depth = o.m_Depth;
    m_CullingMask = o.m_CullingMask;
    m_ClearFlags = o.m_ClearFlags;
    m_Background = o.m_Background;
    m_Rect = o.m_Rect;
    m_Target = o.m_Target;
    return *this;
}

void Camera::OnEnable() {
    auto& e = Enabled();
    // The search keeps a camera in the list at most once; a duplicate would make allCameras()
    // return it twice. A camera that was disabled and enabled again goes to the end.
    if (std::find(e.begin(), e.end(), this) == e.end()) e.push_back(this);
}

void Camera::OnDisable() {
    auto& e = Enabled();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

RenderTexture* Camera::targetTexture() const {
    return m_Target.Get();
}

void Camera::SetTargetTexture(RenderTexture* texture) {
    m_Target = Ref<RenderTexture>(texture);
}

int Camera::targetWidth() const {
    // The reference is weak, so once the texture is destroyed the size falls back to the
    // display's.
    if (RenderTexture* t = targetTexture()) return t->width();
    return Display::width();
}

int Camera::targetHeight() const {
    if (RenderTexture* t = targetTexture()) return t->height();
    return Display::height();
}

// Clamps the edges rather than the size, so a viewport hanging over the target is cropped, not
// shifted. With x = -0.25 and width = 0.5 on an 800 pixel target, the edges become 0 and 0.25,
// giving x = 0 and a width of 200. A viewport wholly outside ends up with zero size, never a
// negative one.
Rect Camera::pixelRect() const {
    const float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    const float x0 = std::clamp(m_Rect.x, 0.0f, 1.0f), y0 = std::clamp(m_Rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(m_Rect.x + m_Rect.width, 0.0f, 1.0f);
    const float y1 = std::clamp(m_Rect.y + m_Rect.height, 0.0f, 1.0f);
    return Rect(x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h);
}

// Measures the viewport, not the whole target, so a split-screen half gets its own ratio. An empty
// height yields 1 instead of a division by zero.
float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Unit scale replaces the transform's own, so scaling the camera's object does not stretch the
    // view.
    const Transform& t = transform();
    // Cameras look along +z in the world; GL's camera space looks along -z.
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) *
           Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

// Maps the near plane to -1 and the far plane to 1 in depth, as OpenGL clip space expects. It
// relies on a default-constructed matrix being all zero, since the perspective branch never writes
// (3, 3).
Matrix4x4 Camera::projectionMatrix() const {
    Matrix4x4 m;
    const float a = aspect(), n = m_Near, f = m_Far;
    if (m_Orthographic) {
        // A zero or negative size would divide by zero or flip the picture, so it is replaced with
        // a tiny positive one.
        const float s = m_OrthographicSize > 0.0f ? m_OrthographicSize : 1e-6f;
        m(0, 0) = 1.0f / (s * a);
        m(1, 1) = 1.0f / s;
        m(2, 2) = -2.0f / (f - n);
        m(2, 3) = -(f + n) / (f - n);
        m(3, 3) = 1.0f;
    } else {
        const float t = 1.0f / std::tan(m_FieldOfView * 0.5f * kDegToRad);
        m(0, 0) = t / a;
        m(1, 1) = t;
        m(2, 2) = -(f + n) / (f - n);
        m(2, 3) = -2.0f * f * n / (f - n);
        // Makes clip w equal to the distance in front of the camera, which the later division by w
        // turns into foreshortening.
        m(3, 2) = -1.0f;
    }
    return m;
}

// The returned z is the distance in front of the camera in world units, not the clip depth. For a
// perspective camera a point behind it has negative w, which mirrors x and y, so check the sign of
// z before using them.
Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 c = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(c.x, c.y, c.z, 1.0f);
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -c.z};
}

// Takes z as the distance in front of the camera and scales the centred viewport offset by half
// the view's extent there. With a 60 degree field of view and z = 10, the top edge lies 10 *
// tan(30) = 5.77 units above the axis. In perspective, z = 0 collapses every viewport point onto
// the camera's position.
Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f, z = v.z;
    Vector3 c;
    if (m_Orthographic) {
        c = {nx * m_OrthographicSize * aspect(), ny * m_OrthographicSize, -z};
    } else {
        const float t = std::tan(m_FieldOfView * 0.5f * kDegToRad);
        c = {nx * z * t * aspect(), ny * z * t, -z};
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(c);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    const Rect r = pixelRect();
    // An empty viewport has no inverse mapping, so that axis reads 0. z passes through unchanged,
    // which lets the screen and world conversions chain.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

// Two points one unit apart in depth give the direction for both projections: parallel rays when
// orthographic, spreading ones in perspective. The ray starts on the near plane, so anything
// closer is not hit.
Ray Camera::ViewportPointToRay(const Vector3& v) const {
    const Vector3 nearPoint = ViewportToWorldPoint({v.x, v.y, m_Near});
    const Vector3 farPoint = ViewportToWorldPoint({v.x, v.y, m_Near + 1.0f});
    return Ray(nearPoint, (farPoint - nearPoint).normalized());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

bool Camera::Sees(int layer) const {
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, so the range
    // check has to come first. A mask of 5 sees layers 0 and 2.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<std::uint32_t>(m_CullingMask) >> layer) & 1u;
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Enabled()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        // Remembers the earliest enabled camera, regardless of depth, for when no camera carries
        // the tag.
        if (!first) first = c;
    }
    return first;
}

// Returns a fresh vector, so callers may enable or disable cameras while walking it. The pointers
// are still only good while those cameras live.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Enabled())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    return out;
}

Camera* Camera::current() {
    return g_Current;
}

void Camera::SetCurrent(Camera* camera) {
    g_Current = camera;
}

std::uint64_t Camera::AddPostRender(PostRender callback) {
    auto& h = PostHooks();
    // The stored id and the returned one must match, so next is advanced only in the return.
    h.hooks.emplace_back(h.next, std::move(callback));
    return h.next++;
}

void Camera::RemovePostRender(std::uint64_t id) {
    auto& v = PostHooks().hooks;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

void Camera::NotifyPostRender(Camera& camera) {
    // A copy: a callback may remove itself.
    auto hooks = PostHooks().hooks;
    // Because of the copy, a hook removed during this pass still runs in it, and one added waits
    // for the next pass.
    for (auto& [id, hook] : hooks) hook(camera);
}

std::uint64_t Camera::AddRenderImage(RenderImage effect) {
    m_RenderImages.emplace_back(g_NextImageId, std::move(effect));
    return g_NextImageId++;
}

void Camera::RemoveRenderImage(std::uint64_t id) {
    auto& v = m_RenderImages;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

// The enum numbers are written out by hand and have to stay in step with CameraClearFlags.
// Serialized() follows the property it marks; targetTexture and the derived sizes go without it.
void RegisterCameraTypes() {
    Register<Camera>("Camera")
        .Base<Behaviour>()
        .Doc(
            "Draws the world renderers its culling mask selects and converts between world and screen "
            "points.")
        .Enum<CameraClearFlags>("CameraClearFlags",
                                {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}})
        .Property("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
        .Serialized()
        .Property("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
        .Serialized()
        .Property("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
        .Serialized()
        .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::SetNearClipPlane)
        .Serialized()
        .Property("farClipPlane", &Camera::farClipPlane, &Camera::SetFarClipPlane)
        .Serialized()
        .Property("depth", &Camera::depth, &Camera::SetDepth)
        .Serialized()
        .Property("cullingMask", &Camera::cullingMask, &Camera::SetCullingMask)
        .Serialized()
        .Property("clearFlags", &Camera::clearFlags, &Camera::SetClearFlags)
        .Serialized()
        .Property("backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor)
        .Serialized()
        .Property("rect", &Camera::rect, &Camera::SetRect)
        .Serialized()
        .Property("targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("pixelRect", &Camera::pixelRect)
        .Property("aspect", &Camera::aspect)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint, {"position"})
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint, {"position"})
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint, {"position"})
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint, {"position"})
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint, {"position"})
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint, {"position"})
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay, {"position"})
        .Method("ViewportPointToRay", &Camera::ViewportPointToRay, {"position"})
        .StaticProperty("main", &Camera::main)
        .StaticProperty("current", &Camera::current)
        .StaticProperty("allCamerasCount", &Camera::allCamerasCount);
}

}  // namespace platform
