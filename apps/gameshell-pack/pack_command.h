#pragma once
// Subcommands of gameshell-pack register themselves from their own source file:
//
//   static const PackCommandRegistration kBuild{"build", [](CLI::App& app, PackContext& context) {
//       auto* sub = app.add_subcommand("build", "...");
//       sub->callback([&context] { ... context.exitCode = 0; });
//   }};
//
// A command reports a failure by throwing PackError (message and exit code) or any std::exception (code 1).
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/settings/settings.h"

class PackError : public std::runtime_error {
public:
    explicit PackError(const std::string& message, int code = 1)
        : std::runtime_error(message), m_Code(code) {}
    int Code() const { return m_Code; }

private:
    int m_Code;
};

// Options shared by every subcommand, and the exit code a subcommand sets.
struct PackContext {
    std::string settingsFile;
    std::string appDir;
    std::vector<std::string> overrides;
    std::string key;
    std::string keyFile;
    int exitCode = 0;

    // Adds the shared options (--settings, --app-dir, --set, --key, --key-file) to app; main does this for
    // the tool and for every registered subcommand.
    void AddOptions(CLI::App& app);

    // Settings from --settings, or <--app-dir>/settings.json, with the --set overrides applied.
    platform::Settings LoadSettings() const;
    // The pass phrase: --key, else --key-file ("-" reads standard input), else SECRET_KEY of the settings.
    std::string SecretKey() const;
};

using PackCommandSetup = std::function<void(CLI::App& app, PackContext& context)>;

struct PackCommandRegistration {
    PackCommandRegistration(std::string name, PackCommandSetup setup);
};

struct PackCommandEntry {
    std::string name;
    PackCommandSetup setup;
};

// Registered subcommands, sorted by name.
std::vector<PackCommandEntry> PackCommands();
