/*
 * Reads one bundle file in the background through a pooled operation. Make picks the path, Start
 * begins the read, and Update moves the finished bundle out of the requester into this object.
 * Start must come before the first Update, because Update takes a null requester as a read that
 * has ended without a bundle. A failure to start shows as a request that is over with a null
 * assetbundle, so callers have to check the bundle as well as IsDone.
 */
#include "content/async_load_request.h"

#include <system_error>

#include "platform/content/content_paths.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;

OperationPool<AsyncLoadRequest>& AsyncLoadRequest::Pool() {
    static OperationPool<AsyncLoadRequest> pool;
    return pool;
}

AsyncLoadRequest* AsyncLoadRequest::Get() {
    return Pool().Get();
}

void AsyncLoadRequest::Recycle(AsyncLoadRequest* request) {
    Pool().Recycle(request);
}

std::string AsyncLoadRequest::GetAssetBundleFilePath(const std::string& bundleName) {
    // Names come from the manifest, which a patch can replace: only a plain file name may become a path.
    if (!platform::IsValidBundleName(bundleName)) return {};
    auto settings = platform::Settings::Current();
    fs::path persistent =
        settings && settings->HasPersistentDataDir() ? settings->PersistentDataDir() : fs::path();
    fs::path app = settings && settings->HasAppDataDir() ? settings->AppDataDir() : fs::path();
    const std::string patch = persistent.string() + "/Patch/" + bundleName;
    std::error_code ec;
    // Without a persistent directory the patch path would begin at the file system root, so the
    // empty check comes first. The error_code overload answers false on a file system error
    // instead of throwing.
    if (!persistent.empty() && fs::is_regular_file(patch, ec)) return patch;
    // Existence is not checked here; a missing file only shows once the read is tried.
    return app.string() + "/AssetBundles/" + bundleName;
}

// The path is settled here, not in Start, so a patch file that appears while the request is queued
// is not picked up.
void AsyncLoadRequest::Make(const std::string& name, bool cache) {
    bundlename = name;
    requester.reset();
    assetbundle.reset();
    isOver = false;
    needCache = cache;
    bundlePath = GetAssetBundleFilePath(name);
}

void AsyncLoadRequest::Start() {
    if (bundlePath.empty()) {
        platform::Log::Error("AsyncLoadRequest: refused bundle name \"" + bundlename +
                             "\" (letters, digits, '.', '_' and '-' only)");
        isOver = true;
        return;
    }
    try {
        requester = platform::AssetBundle::LoadFromFileAsync(bundlePath);
    } catch (const std::system_error& e) {
        // No thread for the read: the bundle is answered as unreadable rather than waited on forever.
        platform::Log::Error("AsyncLoadRequest: cannot start reading " + bundlePath + ": " + e.what());
        requester.reset();
    }
    // Covers both the caught exception and a null result; Update would otherwise be needed to end
    // the request.
    if (!requester) isOver = true;
}

void AsyncLoadRequest::Update() {
    if (isOver) return;
    if (!requester || requester->isDone()) {
        // Ownership passes to this object, and the bundle stays here until someone moves it out.
        if (requester) assetbundle = requester->TakeAssetBundle();
        isOver = true;
    }
}

float AsyncLoadRequest::Progress() {
    if (isOver) return 1.0f;
    return requester ? requester->progress() : 0.0f;
}

void AsyncLoadRequest::Dispose() {
    // A bundle not moved out by now is destroyed with the reset, so whoever wants to keep it must
    // take it before Dispose.
    requester.reset();
    assetbundle.reset();
    Recycle(this);
}

// The common base AsyncLoadOperation is registered here too, so this has to run before the
// registrations of the other operations.
void RegisterAsyncLoadRequestTypes() {
    using namespace platform;
    Register<AsyncLoadOperation>("AsyncLoadOperation")
        .Base<Object>()
        .Doc("A load of the asset-bundle backend; it advances while its backend's OnUpdate runs.")
        .Property("isDone", [](AsyncLoadOperation& o) { return o.isDone(); })
        .Property("progress", [](AsyncLoadOperation& o) { return o.progress(); })
        .Method("IsDone", [](AsyncLoadOperation& o) { return o.IsDone(); })
        .Method("Progress", [](AsyncLoadOperation& o) { return o.Progress(); })
        .Method("Update", [](AsyncLoadOperation& o) { o.Update(); })
        .Method("MoveNext", [](AsyncLoadOperation& o) { return o.MoveNext(); })
        .Method("Reset", [](AsyncLoadOperation& o) { o.Reset(); })
        .Method("Dispose", [](AsyncLoadOperation& o) { o.Dispose(); });
    Register<AsyncLoadRequest>("AsyncLoadRequest")
        .Base<AsyncLoadOperation>()
        .Doc("One read of a bundle file.")
        .Field("bundlename", &AsyncLoadRequest::bundlename)
        .Field("bundlePath", &AsyncLoadRequest::bundlePath)
        .Field("needCache", &AsyncLoadRequest::needCache)
        .Field("isOver", &AsyncLoadRequest::isOver)
        .Property("assetbundle", [](AsyncLoadRequest& r) { return r.assetbundle.get(); })
        .StaticMethod("GetAssetBundleFilePath",
                      [](const std::string& name) { return AsyncLoadRequest::GetAssetBundleFilePath(name); },
                      {"bundleName"});
}
