// gameshell-pack: content build, script encryption and log reading. Subcommands live in their own files.
#include <fstream>
#include <iostream>
#include <iterator>

#include "pack_command.h"
#include "platform/core/string_util.h"
#include "platform/crypto/crypto.h"
#include "platform/settings/settings.h"
#include "shell/app_config.h"

namespace {

// Collects the subcommands, offers the options they share and runs the one the user picked.
// PackCommandRegistration objects in other files add to this registry before main starts; the
// function-local static is built on first use, so the order in which those files initialise does
// not matter. main then sets each command up against one PackContext, whose SecretKey the
// callbacks use while the command line is parsed.
std::vector<PackCommandEntry>& Registry() {
    static std::vector<PackCommandEntry> entries;
    return entries;
}

}  // namespace

PackCommandRegistration::PackCommandRegistration(std::string name, PackCommandSetup setup) {
    Registry().push_back({std::move(name), std::move(setup)});
}

std::vector<PackCommandEntry> PackCommands() {
    auto entries = Registry();
    // Registration order depends on how the program was linked; sorting gives the commands a fixed
    // order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

void PackContext::AddOptions(CLI::App& app) {
    app.add_option("--settings", settingsFile, "settings file (JSON)");
    app.add_option("--app-dir", appDir, "application data folder holding settings.json");
    // Limits each --set to one value; otherwise the words after it, such as file names, could be
    // taken as more overrides.
    app.add_option("--set", overrides, "override a setting: key=value (repeatable)")->allow_extra_args(false);
    app.add_option("--key", key,
                   "script/log pass phrase (visible to other processes; prefer the settings or --key-file)");
    app.add_option("--key-file", keyFile, "file holding the pass phrase ('-' for standard input)");
}

platform::Settings PackContext::LoadSettings() const {
    platform::SettingsSources sources;
    sources.settingsFile = settingsFile;
    sources.appDataDir = appDir;
    sources.overrides = overrides;
    return platform::Settings::Load(sources);
}

// The first source given decides: --key, then --key-file, then the settings. An invalid key is an
// error and does not lead to trying the next source.
std::string PackContext::SecretKey() const {
    std::string candidate;
    std::string origin;
    if (!key.empty()) {
        candidate = key;
        origin = "--key";
    } else if (!keyFile.empty()) {
        std::string text;
        if (keyFile == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), {});
        } else {
            std::ifstream in(keyFile, std::ios::binary);
            if (!in) throw PackError("cannot read key file " + keyFile);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // A final newline left by an editor is no part of the key: 64 characters and "\n" make 65,
        // trimmed back to 64.
        candidate = std::string(platform::TrimTrailing(text, "\n\r "));
        origin = "--key-file";
    } else {
        if (settingsFile.empty() && appDir.empty() && overrides.empty())
            throw PackError(
                "no key: give --key, --key-file, or settings with SECRET_KEY (--settings FILE, "
                "--app-dir DIR or --set SECRET_KEY=...)");
        return AppConfig::ReadSecretKey(LoadSettings());
    }
    // Goes through a Settings object so that a key from the command line passes the same check as
    // one from the settings.
    platform::Settings given;
    given.Set(AppConfig::kSecretKeySetting, candidate);
    try {
        return AppConfig::ReadSecretKey(given);
    } catch (const platform::SettingsError&) {
        throw PackError(origin + ": the key must be 64 hexadecimal characters");
    }
}

int main(int argc, char** argv) {
    CLI::App app{"gameshell-pack: content build, script encryption and log reading"};
    PackContext context;
    context.AddOptions(app);
    app.require_subcommand(1);
    for (auto& entry : PackCommands()) entry.setup(app, context);
    // The shared options are accepted after the subcommand name as well.
    for (auto* sub : app.get_subcommands([](CLI::App*) { return true; })) context.AddOptions(*sub);

    try {
        // The chosen command runs inside parse, so its PackError surfaces here. ParseError also
        // carries --help, and must be caught ahead of std::exception, its base class.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const PackError& e) {
        std::cerr << "gameshell-pack: " << e.what() << "\n";
        return e.Code();
    } catch (const std::exception& e) {
        std::cerr << "gameshell-pack: " << e.what() << "\n";
        return 1;
    }
    return context.exitCode;
}
