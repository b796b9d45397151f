#pragma once
// gameshell-pack serve DIR [--watch] [--game-server]: the edit-run loop of a game folder made by
// `gameshell-pack new` (DIR/content, DIR/app). Builds the content into the CDN folder under DIR/.build/cdn
// (the bucket of DIR/app/settings.json), serves it with the development CDN on a free loopback port and
// prints the settings that point the client at it. With --watch the content folder is polled and every
// change is built again as the next version (the last part of the version goes up), so the client's next
// start or update check downloads it; a failed build is reported and the last good version stays served.
// Unchanged scripts keep their encrypted bytes (build --previous), so only bundles that changed are new.
#include <string>

// "1.0.0" -> "1.0.1"; "1.0" -> "1.0.1". Empty for a text that is not a version.
std::string NextContentVersion(const std::string& version);

// Compares two dotted versions part by part (missing parts are 0): <0, 0 or >0.
int CompareContentVersions(const std::string& a, const std::string& b);
