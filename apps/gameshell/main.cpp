// gameshell: runs the client. Subcommands live in their own files.
#include <algorithm>
#include <iostream>

#include "client/client_module.h"
#include "gameshell_command.h"
#include "platform/sdk/device_scenario.h"
#include "platform/settings/settings.h"

namespace {

// Registrations run as static objects of other source files, in no fixed order between files. A
// local static is created on first use, so it exists whichever of them comes first.
std::vector<GameshellCommandEntry>& Registry() {
    static std::vector<GameshellCommandEntry> entries;
    return entries;
}

}  // namespace

GameshellCommandRegistration::GameshellCommandRegistration(std::string name, GameshellCommandSetup setup) {
    Registry().push_back({std::move(name), std::move(setup)});
}

// Sorts a copy: the registry keeps its order, and the help lists commands by name regardless of
// link order.
std::vector<GameshellCommandEntry> GameshellCommands() {
    auto entries = Registry();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

int main(int argc, char** argv) {
    // Every module's script face, before any subcommand looks a type up (lua-api documents them all).
    RegisterClientModule();
    CLI::App app{"gameshell: the client runtime, headless, under a real or a virtual clock"};
    app.require_subcommand(1);
    int exitCode = 0;
    for (auto& entry : GameshellCommands()) entry.setup(app, exitCode);
    try {
        // Subcommand callbacks run inside parse, so whatever a command throws arrives at the
        // handlers below.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Requests for help arrive here too; exit prints the text and returns the matching code.
        return app.exit(e);
    } catch (const platform::SettingsError& e) {
        std::cerr << "gameshell: " << e.what() << "\n";
        return kExitSettings;
    } catch (const platform::DeviceScenarioError& e) {
        std::cerr << "gameshell: " << e.what() << "\n";
        return kExitSettings;
    } catch (const GameshellError& e) {
        std::cerr << "gameshell: " << e.what() << "\n";
        return e.Code();
    } catch (const std::exception& e) {
        // Has to stay last: as the base class it would otherwise catch the errors above and lose
        // their exit codes.
        std::cerr << "gameshell: " << e.what() << "\n";
        return 1;
    }
    return exitCode;
}
