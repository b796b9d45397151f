// gameshell run: boots the client on an application data folder and runs its frames.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "client/automation/automation_server.h"
#include "client/boot.h"
#include "client/client_host.h"
#include "client/host_device.h"
#include "client/startup_watch.h"
#include "gameshell_command.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/input/input_script.h"
#include "platform/input/sdl_input_translator.h"
#include "platform/render/render_context.h"
#include "platform/render/render_system.h"
#include "platform/render/screenshot_schedule.h"
#include "platform/sdk/device_scenario.h"
#include "platform/settings/settings.h"

namespace {

struct RunOptions {
    std::string appDir;
    std::string dataDir;
    std::string settingsFile;
    std::vector<std::string> overrides;
    std::string clock = "real";
    // Negative means not given, for frames and seconds alike, so that 0 remains a valid request.
    int frames = -1;
    double seconds = -1.0;
    double step = 0.05;
    std::string logLevel = "info";
    bool autoConfirm = false;
    bool failFast = false;
    std::string deviceScenario;
    std::string render = "none";
    bool window = false;
    std::vector<std::string> screenshots;
    int screenshotEvery = 0;
    std::string screenshotDir;
    std::vector<std::string> inputScripts;
    std::string audio = "none";
    std::string audioOut;
    // Kept apart from the address, because --automation without a value is valid and leaves the
    // address empty.
    bool automation = false;
    std::string automationAddress;
};

// Debug and info share level 0, so choosing either shows the same messages. The option accepts
// only these names, which is why Run can use at() without handling a miss.
const std::map<std::string, int>& LogLevels() {
    static const std::map<std::string, int> levels{{"debug", 0}, {"info", 0},   {"warning", 1},
                                                   {"error", 2}, {"assert", 3}, {"exception", 4},
                                                   {"none", 5}};
    return levels;
}

// What drawing cost while each scene was the active one, in the order the scenes first came up.
struct SceneFrames {
    std::string scene;
    int frames = 0;
    long long drawCalls = 0;
    int maxDrawCalls = 0;
    double milliseconds = 0.0;
    double maxMilliseconds = 0.0;
};

// Scenes are matched by name, so returning to an earlier scene continues its entry. Two frames
// with 10 and 14 draw calls give a total of 24 and a maximum of 14, printed as an average of 12.0.
void CountFrame(std::vector<SceneFrames>& scenes, const platform::FrameStats& f) {
    const std::string name = platform::SceneManager::GetActiveScene().name();
    auto it =
        std::find_if(scenes.begin(), scenes.end(), [&](const SceneFrames& s) { return s.scene == name; });
    if (it == scenes.end()) it = scenes.insert(scenes.end(), SceneFrames{name});
    // An entry is counted as soon as it is added, so the divisions by frames in PrintScenes never
    // meet a zero.
    ++it->frames;
    it->drawCalls += f.drawCalls;
    it->maxDrawCalls = std::max(it->maxDrawCalls, f.drawCalls);
    it->milliseconds += f.milliseconds;
    it->maxMilliseconds = std::max(it->maxMilliseconds, f.milliseconds);
}

void PrintScenes(const std::vector<SceneFrames>& scenes) {
    for (const auto& s : scenes) {
        char line[256];
        std::snprintf(line, sizeof(line),
                      "gameshell: scene \"%s\": %d frames drawn, %.1f draw calls (max %d), %.2f ms per frame "
                      "(max %.2f)\n",
                      s.scene.c_str(), s.frames, static_cast<double>(s.drawCalls) / s.frames, s.maxDrawCalls,
                      s.milliseconds / s.frames, s.maxMilliseconds);
        std::cout << line;
    }
}

// Works in stages: input scripts, settings, client, automation port, renderer, then Start, the
// frame loop and the teardown. Setup errors throw at once. Errors collected during the run are
// thrown only after Shutdown, so the client is closed in order first.
int Run(const RunOptions& o) {
    platform::Log::SetConsoleLevel(LogLevels().at(o.logLevel));
    // A bad script stops the run before anything starts.
    std::vector<platform::InputScript> scripts(o.inputScripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        std::string error;
        if (!platform::InputScript::Load(o.inputScripts[i], scripts[i], error)) throw GameshellError(error);
    }

    platform::SettingsSources sources;
    sources.appDataDir = o.appDir;
    sources.persistentDataDir = o.dataDir;
    sources.settingsFile = o.settingsFile;
    sources.overrides = o.overrides;
    ClientOptions options;
    // A SettingsError from here is turned into exit code 3 by main, as is a DeviceScenarioError
    // from the scenario file below.
    options.settings = std::make_shared<const platform::Settings>(platform::Settings::Load(sources));
    options.clock = o.clock == "virtual" ? platform::ClockMode::Virtual : platform::ClockMode::Real;
    options.virtualStep = o.step;
    options.autoConfirm = o.autoConfirm;
    if (!o.deviceScenario.empty())
        options.scenario = std::make_shared<const platform::DeviceScenario>(
            platform::DeviceScenario::FromFile(o.deviceScenario));
    // The options exclude each other on the command line, so at most one branch applies. With
    // neither, the audio options keep their defaults.
    if (!o.audioOut.empty()) {
        options.audio.output = platform::AudioOutput::WavFile;
        options.audio.wavPath = o.audioOut;
    } else if (o.audio == "device") {
        options.audio.output = platform::AudioOutput::Device;
    }

    // Read before options is moved into the client; afterwards options.settings can no longer be
    // relied on.
    const std::string automationToken = options.settings->GetString("automation.token");
    ClientHost client(std::move(options));
    // One player per script: each keeps its own line order, so one waiting for its scene holds up no other.
    std::vector<std::unique_ptr<platform::InputScriptPlayer>> players;
    // Each script is moved into its player, so the scripts vector must not be used after this
    // loop.
    for (platform::InputScript& script : scripts)
        players.push_back(std::make_unique<platform::InputScriptPlayer>(std::move(script)));
    std::unique_ptr<automation::AutomationServer> automationPort;
    if (o.automation) {
        automation::AutomationOptions ao;
        // Set ahead of ParseAddress, which receives the same struct and can replace the port.
        ao.port = 47800;
        std::string error;
        if (!automation::AutomationServer::ParseAddress(o.automationAddress, ao, error))
            throw GameshellError(error);
        ao.token = automationToken;
        try {
            automationPort = std::make_unique<automation::AutomationServer>(ao);
        } catch (const std::runtime_error& e) {
            throw GameshellError(e.what());
        }
    }

    // The renderer exists only when asked for: --render none costs no context and no per-frame work.
    std::vector<SceneFrames> sceneFrames;
    // Declared after client and sceneFrames, so it is destroyed before both: the frame callback
    // below writes into sceneFrames, and the renderer is attached to the client's world.
    std::unique_ptr<platform::RenderSystem> renderer;
    std::shared_ptr<platform::SdlInputTranslator> windowInput;
    platform::ScreenshotSchedule shots;
    // Asking for a screenshot turns rendering on even with --render none.
    const bool wantsShots = !o.screenshots.empty() || o.screenshotEvery > 0;
    if (o.window || o.render == "offscreen" || wantsShots) {
        platform::RenderOptions ro;
        // With both --window and --render offscreen the window wins.
        ro.backend = o.window ? platform::RenderBackend::Window : platform::RenderBackend::Offscreen;
        ro.width = shell_host::Screen::width();
        ro.height = shell_host::Screen::height();
        auto created = platform::RenderSystem::Create(ro);
        if (!created) throw GameshellError(created.message());
        renderer = std::move(*created);
        for (const auto& request : o.screenshots) {
            // Requests are parsed before the client starts, so a malformed one ends the command
            // without playing any frames.
            auto at = platform::ScreenshotSchedule::ParseRequest(request);
            if (!at) throw GameshellError(at.message());
            shots.Add(*at);
        }
        shots.SetEvery(o.screenshotEvery, o.screenshotDir);
        renderer->Attach(client.world());
        if (renderer->hasWindow()) {
            // The window's mouse, touches and keys go into the same input queue as scripts and the port.
            windowInput = std::make_shared<platform::SdlInputTranslator>();
            windowInput->SetFrameSize(renderer->width(), renderer->height());
            // The sink captures a shared pointer by value, so the translator lives at least as
            // long as the sink that feeds it.
            renderer->context().SetEventSink([windowInput](const void* event) { windowInput->Feed(event); });
        }
        shots.Attach(*renderer, client.world());
        // The callback belongs to the renderer it points to, so a plain pointer is enough and
        // avoids any question of shared ownership.
        platform::RenderSystem* drawing = renderer.get();
        drawing->AddFrameDrawn(
            [&sceneFrames, drawing](int) { CountFrame(sceneFrames, drawing->lastFrame()); });
    }
    // Scene changes on the console, so a run can be followed (the log file has the shell's own lines).
    platform::SceneManager::AddSceneLoaded([](platform::Scene& scene, platform::LoadSceneMode) {
        platform::Log::Info("scene \"" + scene.name() + "\" loaded at " +
                            std::to_string(platform::Time::time()) + " s");
    });
    // Enabled before Start, so that problems during the boot itself are watched as well.
    if (o.failFast) StartupWatch::Enable();
    client.Start();
    Boot* boot = Boot::instance();
    // Start returning is not proof of a finished boot; a missing Boot instance or UI root is
    // treated as failure.
    if (!boot || !boot->UIRoot)
        throw GameshellError("the boot sequence did not complete (see the log above)");

    platform::World& world = client.world();
    int frames = 0;
    // A frame count comes first, then a length in seconds; with neither, the world runs until
    // something ends it.
    if (o.frames >= 0) {
        frames = world.RunFrames(o.frames);
    } else if (o.seconds >= 0.0) {
        // Only the difference is reported, so frames counted before this point are left out of the
        // total.
        const int before = platform::Time::frameCount();
        world.RunSeconds(o.seconds);
        frames = platform::Time::frameCount() - before;
    } else {
        world.Run();
        frames = platform::Time::frameCount();
    }
    // Scene and time are read now because the summary is printed after the client has shut down.
    const std::string scene = platform::SceneManager::GetActiveScene().name();
    const double played = platform::Time::unscaledTime();
    // The port closes while the client still exists, ahead of the rest of the teardown.
    automationPort.reset();
    if (renderer) {
        const auto& f = renderer->lastFrame();
        std::cout << "gameshell: rendered " << renderer->framesDrawn() << " frames at " << renderer->width()
                  << "x" << renderer->height() << ", last frame " << f.drawCalls << " draw calls, "
                  << f.milliseconds << " ms\n";
        PrintScenes(sceneFrames);
    }
    // Detached while both the renderer and the client's world, to which it was attached, are still
    // there.
    shots.Detach();
    // The input players go before Shutdown, so none of them outlives the running client.
    players.clear();
    client.Shutdown();
    // Read after Shutdown, so an error recorded while the output is being closed counts too. Of
    // several failures the first check that matches decides the message: audio, then screenshots,
    // then the scripts.
    if (std::string audioError = client.audio().outputError(); !audioError.empty())
        throw GameshellError(audioError);
    if (shots.failed()) throw GameshellError(shots.error());
    // With --fail-fast the reported code becomes the exit code of the process, for example 4 when
    // the scripts did not start.
    if (const auto failure = StartupWatch::Reported()) {
        StartupWatch::Disable();
        throw GameshellError(failure->reason, failure->code);
    }
    StartupWatch::Disable();
    // A screenshot that was never reached is only a warning: a request for frame 500 in a run of
    // 100 frames still exits with 0.
    for (const auto& missed : shots.pending())
        platform::Log::Warning("screenshot at " + missed.describe() + " (" + missed.path +
                               ") not taken: the run ended first");
    std::cout << "gameshell: " << frames << " frames, " << played << " s of game time, scene \"" << scene
              << "\"\n";
    return 0;
}

const GameshellCommandRegistration kRun{
    "run", [](CLI::App& app, int& exitCode) {
        // Held by the callback as well, since CLI11 fills the fields during parsing, after this
        // setup has returned.
        auto o = std::make_shared<RunOptions>();
        auto* sub = app.add_subcommand("run", "run the client");
        sub->add_option("--app-dir", o->appDir, "application data folder (settings.json, Scenes, Resources)")
            ->required()
            ->check(CLI::ExistingDirectory);
        sub->add_option("--data-dir", o->dataDir, "persistent data folder (logs, saves, content cache)")
            ->required();
        sub->add_option("--settings", o->settingsFile, "settings file (default: <app-dir>/settings.json)")
            ->check(CLI::ExistingFile);
        // An option bound to a vector would otherwise take several values in a row; here each
        // --set takes one, and repeating it adds more. The input and screenshot options follow the
        // same rule.
        sub->add_option("--set", o->overrides, "override a setting: key=value (repeatable)")
            ->allow_extra_args(false);
        sub->add_option("--clock", o->clock,
                        "real (paced to the frame rate) or virtual (fixed step, no sleeping)")
            ->check(CLI::IsMember({"real", "virtual"}))
            ->capture_default_str();
        auto* frames = sub->add_option("--frames", o->frames, "run this many frames, then quit")
                           ->check(CLI::NonNegativeNumber);
        // Excludes --frames, so the order in which Run tests the two limits never hides one the
        // user gave.
        sub->add_option("--seconds", o->seconds, "run this many seconds of game time, then quit")
            ->check(CLI::NonNegativeNumber)
            ->excludes(frames);
        sub->add_option("--step", o->step, "seconds per frame under the virtual clock")
            ->check(CLI::Range(0.001, 1.0))
            ->capture_default_str();
        sub->add_option("--log-level", o->logLevel,
                        "console log level: debug|info|warning|error|assert|exception|none")
            ->check(CLI::IsMember({"debug", "info", "warning", "error", "assert", "exception", "none"}))
            ->capture_default_str();
        sub->add_option("--device-scenario", o->deviceScenario,
                        "how the simulated device and its SDKs answer (JSON, docs/device-scenarios.md); "
                        "default: the setting sdk.scenario, else the happy path");
        sub->add_flag("--fail-fast", o->failFast,
                      "end the run with code 4 when the scripts do not start, 5 on a script error before the "
                      "game's first scene, 6 when the update keeps failing after its retries");
        sub->add_flag("--auto-confirm", o->autoConfirm,
                      "press the confirm button of every confirmation dialog one frame after it is shown");
        sub->add_option(
               "--input", o->inputScripts,
               "play an input script: JSON lines of taps, drags, pinches and keys at frames or times "
               "(repeatable: the scripts play side by side)")
            ->allow_extra_args(false);
        auto* audioOut = sub->add_option("--audio-out", o->audioOut,
                                         "write the mix to this WAV file, in step with the game clock");
        sub->add_option("--audio", o->audio, "none (mixed, not played) or device (the sound card)")
            ->check(CLI::IsMember({"none", "device"}))
            ->capture_default_str()
            ->excludes(audioOut);
        // Takes zero or one value. The option object is kept because only its count tells a bare
        // --automation from none at all.
        auto* automationOption =
            sub->add_option(
                   "--automation", o->automationAddress,
                   "open the automation port (JSON lines over TCP; docs/automation.md) at HOST:PORT, "
                   "loopback 127.0.0.1:47800 by default")
                ->expected(0, 1);
        sub->add_option("--render", o->render,
                        "none (draw nothing, the default) or offscreen (EGL, no display)")
            ->check(CLI::IsMember({"none", "offscreen"}))
            ->capture_default_str();
        sub->add_flag("--window", o->window, "draw into a window (needs a display); closing it ends the run");
        sub->add_option("--screenshot", o->screenshots,
                        "FRAME:FILE.png: write the frame as a PNG (repeatable; turns offscreen rendering on)")
            ->allow_extra_args(false);
        // Zero is refused on the command line, so a value of 0 in Run reliably means that the
        // option was not given.
        sub->add_option("--screenshot-every", o->screenshotEvery,
                        "write every Nth frame into --screenshot-dir")
            ->check(CLI::PositiveNumber);
        sub->add_option("--screenshot-dir", o->screenshotDir, "folder for --screenshot-every");
        sub->callback([o, automationOption, &exitCode] {
            // Set here, once parsing has filled in the options and the count is final.
            o->automation = automationOption->count() > 0;
            // A ValidationError is a CLI11 parse error, so main reports it as a bad argument and
            // not as a failed run.
            if (o->screenshotEvery > 0 && o->screenshotDir.empty())
                throw CLI::ValidationError("--screenshot-every", "needs --screenshot-dir");
            // The whole run takes place inside this callback; if Run throws, exitCode is not
            // assigned and main takes the code from the exception.
            exitCode = Run(*o);
        });
    }};

}  // namespace
