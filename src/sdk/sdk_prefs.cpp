/*
 * Reopens the shared store only when the settings name a data folder and the store's file belongs
 * to another one.
 */
#include "sdk/sdk_prefs.h"

#include "platform/prefs/prefs.h"
#include "platform/settings/settings.h"

platform::Prefs& SdkPrefs() {
    auto settings = platform::Settings::Current();
    if (settings->HasPersistentDataDir() &&
        platform::Prefs::Shared().File() != platform::Prefs::FileIn(settings->PersistentDataDir()))
        platform::Prefs::OpenShared(settings->PersistentDataDir());
    return platform::Prefs::Shared();
}
