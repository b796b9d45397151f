#pragma once
// The process-wide preferences store, kept in the persistent data folder of the current settings (the
// store the SDK bridges read and write their answers in).
namespace platform {
class Prefs;
}

platform::Prefs& SdkPrefs();
