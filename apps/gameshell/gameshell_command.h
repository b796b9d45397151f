#pragma once
// Subcommands of gameshell register themselves from their own source file:
//
//   static const GameshellCommandRegistration kRun{"run", [](CLI::App& app, int& exitCode) {
//       auto* sub = app.add_subcommand("run", "...");
//       sub->callback([&exitCode] { ...; exitCode = 0; });
//   }};
//
// A command reports a failure by throwing GameshellError (message and exit code) or any std::exception
// (code 1).
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

class GameshellError : public std::runtime_error {
public:
    explicit GameshellError(const std::string& message, int code = 1)
        : std::runtime_error(message), m_Code(code) {}
    int Code() const { return m_Code; }

private:
    int m_Code;
};

// Exit codes: 0 clean run, 1 failure of the run, 2 bad arguments (CLI11), 3 bad settings.
inline constexpr int kExitSettings = 3;

using GameshellCommandSetup = std::function<void(CLI::App& app, int& exitCode)>;

struct GameshellCommandRegistration {
    GameshellCommandRegistration(std::string name, GameshellCommandSetup setup);
};

struct GameshellCommandEntry {
    std::string name;
    GameshellCommandSetup setup;
};

// Registered subcommands, sorted by name.
std::vector<GameshellCommandEntry> GameshellCommands();
