/*
 * Runs a world: its table of live objects, its behaviour lists, its clock and its frame loop.
 * World is the interface over one WorldState, and s_Current names the world that references and
 * Time resolve against. Step drives a frame in a fixed order: time, starts, fixed steps with
 * contacts, input, posted tasks, Update, routines, LateUpdate, destroys, scene loads and render
 * hooks. Callbacks may destroy or disable objects, so lists get holes that are closed, and dead
 * objects freed, at the end of the frame. Shutdown tears the world down once.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>
#include <typeinfo>

#include "platform/core/log.h"
#include "platform/core/world_state.h"

namespace platform {
namespace {

World* s_Current = nullptr;
std::uint32_t s_Epochs = 0;

// Allowance for rounding when times are summed: without it, sixty steps of 1/60 that add up to
// just under 1 second would cost an extra frame in RunSeconds.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

namespace detail {
// Looks a reference up in the current world. The slot must exist and still carry the generation
// the reference was made with; ReleaseSlot raises it, so a reference to a dead object gives null
// even after the slot is reused.
Object* ResolveRef(std::uint32_t slot, std::uint32_t generation) {
    if (!s_Current) return nullptr;
    const auto& slots = s_Current->state().slots;
    if (slot >= slots.size()) return nullptr;
    const auto& s = slots[slot];
    return s.generation == generation ? s.object : nullptr;
}
}  // namespace detail

WorldState::WorldState(World& w) : world(w), epoch(++s_Epochs) {
    auto first = std::unique_ptr<Scene>(new Scene("", nextSceneHandle++, Scene::Kind::Regular));
    first->m_Live = true;
    active = first.get();
    scenes.push_back(std::move(first));
    survivors.reset(new Scene("DontDestroyOnLoad", nextSceneHandle++, Scene::Kind::Survivors));
    survivors->m_Live = true;
    templates.reset(new Scene("", nextSceneHandle++, Scene::Kind::Templates));
    startWall = lastFrameWall = nextDeadline = std::chrono::steady_clock::now();
}

void WorldState::Register(Object& o) {
    std::uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots.size());
        // Generations start from the world's epoch so a handle kept from an earlier world never resolves.
        slots.push_back({nullptr, epoch << 20});
    }
    slots[slot].object = &o;
    o.m_Slot = slot;
    o.m_Generation = slots[slot].generation;
    o.m_InstanceId = nextInstanceId++;
    o.m_World = &world;
    idToSlot[o.m_InstanceId] = slot;
}

void WorldState::ReleaseSlot(Object& o) {
    // A second release does nothing: the first one sets m_Slot out of range.
    if (o.m_Slot >= slots.size() || slots[o.m_Slot].object != &o) return;
    slots[o.m_Slot].object = nullptr;
    ++slots[o.m_Slot].generation;
    freeSlots.push_back(o.m_Slot);
    idToSlot.erase(o.m_InstanceId);
    o.m_Slot = 0xffffffffu;
}

void WorldState::FlushGraveyardIfIdle() {
    // Inside a frame or callback a dead object's own code may still be on the stack, so freeing
    // waits; Step flushes at its end.
    if (callbackDepth == 0 && !inFrame) FlushGraveyard();
}

void WorldState::FlushGraveyard() {
    // Destructors of user components may destroy more; keep going until it stays empty.
    while (!graveyard.empty()) {
        // Moving the batch out lets destructors add to graveyard while this one is being cleared.
        auto batch = std::move(graveyard);
        graveyard.clear();
        batch.clear();
    }
    deadScenes.clear();
}

void WorldState::LogCurrentException(const char* what, const Object* context) {
    std::string where = std::string("in ") + what;
    if (context) where += " of '" + context->name() + "'";
    try {
        // Rethrows the exception being handled to learn its type, so this must be called from a
        // catch block; with no exception active the program would end here.
        throw;
    } catch (const std::exception& e) {
        Log::Exception(e.what(), where);
    } catch (...) {
        Log::Exception("unknown exception", where);
    }
}

// ---- behaviour lists -------------------------------------------------------------------------------

void WorldState::List(Behaviour& b) {
    // Storing each position in the behaviour lets Unlist find its entries without a search. A
    // behaviour must not be listed twice, as the first entry's index would be lost.
    auto put = [&](std::vector<Behaviour*>& list, std::uint32_t& index) {
        index = static_cast<std::uint32_t>(list.size());
        list.push_back(&b);
    };
    put(all, b.m_AllIndex);
    put(updates, b.m_UpdateIndex);
    put(lateUpdates, b.m_LateUpdateIndex);
    put(fixedUpdates, b.m_FixedUpdateIndex);
}

void WorldState::Unlist(Behaviour& b) {
    auto drop = [&](std::vector<Behaviour*>& list, std::uint32_t& index) {
        if (index == Behaviour::kNotListed) return;
        // Leaves a hole instead of erasing, so that a Dispatch in progress neither skips nor
        // repeats a neighbour.
        list[index] = nullptr;
        index = Behaviour::kNotListed;
        ++unlisted;
    };
    drop(all, b.m_AllIndex);
    drop(updates, b.m_UpdateIndex);
    drop(lateUpdates, b.m_LateUpdateIndex);
    drop(fixedUpdates, b.m_FixedUpdateIndex);
}

void WorldState::CompactLists() {
    if (unlisted == 0) return;
    // Closes the holes and keeps the order: [A, null, B] becomes [A, B] with B's index 1.
    // Positions shift, so this must not run during a Dispatch.
    auto compact = [](std::vector<Behaviour*>& list, std::uint32_t Behaviour::*index) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r) {
            Behaviour* b = list[r];
            if (!b) continue;
            b->*index = static_cast<std::uint32_t>(w);
            list[w++] = b;
        }
        list.resize(w);
    };
    compact(all, &Behaviour::m_AllIndex);
    compact(updates, &Behaviour::m_UpdateIndex);
    compact(lateUpdates, &Behaviour::m_LateUpdateIndex);
    compact(fixedUpdates, &Behaviour::m_FixedUpdateIndex);
    unlisted = 0;
}

void WorldState::RunStarts() {
    // Index loop: a Start may enable behaviours that then start in the same pass.
    for (std::size_t i = 0; i < startQueue.size(); ++i) {
        Behaviour* b = startQueue[i].Get();
        if (!b) continue;
        b->m_LifeFlags &= ~Behaviour::kStartQueued;
        if (!(b->m_LifeFlags & Behaviour::kRunning) || (b->m_LifeFlags & Behaviour::kStarted)) continue;
        // Set before the call, so a Start that throws is not run again.
        b->m_LifeFlags |= Behaviour::kStarted;
        Invoke("Start", b, [b] { b->Start(); });
    }
    startQueue.clear();
}

// The hot loop: no allocation, one flag test per behaviour, exceptions caught outside the inner loop so the
// happy path pays nothing for them.
template <class Call>
void WorldState::Dispatch(std::vector<Behaviour*>& list, const char* what, Call call) {
    // The count is fixed here: behaviours listed during the pass wait for the next one, and the
    // index stays good if the list reallocates.
    const std::size_t n = list.size();
    std::size_t i = 0;
    ++callbackDepth;
    while (i < n) {
        try {
            for (; i < n; ++i) {
                Behaviour* b = list[i];
                if (b && b->Ticks()) call(b);
            }
        } catch (...) {
            // The entry may be null by now if the behaviour was unlisted in its own call; the log
            // then omits the name. Stepping past i resumes with the next behaviour.
            LogCurrentException(what, list[i]);
            ++i;
        }
    }
    --callbackDepth;
}

// ---- hooks -----------------------------------------------------------------------------------------

void WorldState::RunHooks(FramePhase phase) {
    auto& list = hooks[static_cast<int>(phase)];
    hooksRunning[static_cast<int>(phase)] = true;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // This copy keeps a hook alive while it runs, even if the list reallocates under it. Hooks
        // added meanwhile wait for the next run, and removed ones are only flagged until the loop
        // is done.
        std::shared_ptr<Hook> h = list[i];
        if (h->removed) continue;
        Invoke("frame hook", nullptr, [&] { h->fn(); });
    }
    hooksRunning[static_cast<int>(phase)] = false;
    std::erase_if(list, [](const std::shared_ptr<Hook>& h) { return h->removed; });
}

// ---- time ------------------------------------------------------------------------------------------

double WorldState::Realtime() const {
    if (clock == ClockMode::Virtual) return time.virtualRealtime;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
}

void WorldState::AdvanceTime() {
    double unscaled;
    if (clock == ClockMode::Virtual) {
        // The virtual clock does not sleep: a frame lasts virtualStep if set, else one period of
        // the target rate, else 1/60 s.
        unscaled = virtualStep > 0.0 ? virtualStep
                                     : (time.targetFrameRate > 0 ? 1.0 / time.targetFrameRate : 1.0 / 60.0);
        time.virtualRealtime += unscaled;
    } else {
        using clk = std::chrono::steady_clock;
        if (time.targetFrameRate > 0) {
            auto period = std::chrono::duration_cast<clk::duration>(
                std::chrono::duration<double>(1.0 / time.targetFrameRate));
            // Deadlines advance by whole periods, not from the end of the last frame, so small
            // delays are made up. At 50 fps, a frame 10 ms late leaves 10 ms for the next; more
            // than 20 ms late moves the deadline to now.
            nextDeadline += period;
            auto now = clk::now();
            if (nextDeadline > now)
                std::this_thread::sleep_until(nextDeadline);
            else if (now - nextDeadline > period)
                nextDeadline = now;  // far behind: do not try to catch up with a burst of frames
        }
        auto now = clk::now();
        unscaled = std::chrono::duration<double>(now - lastFrameWall).count();
        lastFrameWall = now;
    }
    ++time.frameCount;
    time.unscaledDeltaTime = static_cast<float>(unscaled);
    time.unscaledTime += unscaled;
    // The cap applies to the frame's length before timeScale: with a cap of 0.25 and scale 2, a 1
    // s stall advances time by 0.5 s. The unscaled values keep the full second.
    double scaled = std::min(unscaled, static_cast<double>(time.maximumDeltaTime)) * time.timeScale;
    time.deltaTime = static_cast<float>(scaled);
    time.time += scaled;
    time.fixedAccumulator += scaled;
}

// ---- contacts --------------------------------------------------------------------------------------

void WorldState::DeliverContacts() {
    if (contacts.empty()) return;
    // Contacts queued by the callbacks go into the emptied list and wait for the next delivery.
    auto batch = std::move(contacts);
    contacts.clear();
    for (const ContactEvent& ev : batch) {
        SceneObject* target = ev.target.Get();
        if (!target || !target->activeInHierarchy()) continue;
        // References, not pointers, since a callback may destroy a later receiver; each is checked
        // again just before its call.
        std::vector<Ref<Behaviour>> receivers;
        for (const auto& c : target->m_Components)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) receivers.emplace_back(b);
        for (const auto& rb : receivers) {
            Behaviour* b = rb.Get();
            if (!b || !(b->m_LifeFlags & Behaviour::kAwoken) || !target->activeInHierarchy()) continue;
            Invoke("contact", b, [&] {
                const int phase = static_cast<int>(ev.phase);
                if (ev.isTrigger) {
                    if (ev.is2D) {
                        if (phase == 0)
                            b->OnTriggerEnter2D(ev.other);
                        else if (phase == 1)
                            b->OnTriggerStay2D(ev.other);
                        else
                            b->OnTriggerExit2D(ev.other);
                    } else {
                        if (phase == 0)
                            b->OnTriggerEnter(ev.other);
                        else if (phase == 1)
                            b->OnTriggerStay(ev.other);
                        else
                            b->OnTriggerExit(ev.other);
                    }
                } else if (ev.is2D) {
                    if (phase == 0)
                        b->OnCollisionEnter2D(ev.collision2D);
                    else if (phase == 1)
                        b->OnCollisionStay2D(ev.collision2D);
                    else
                        b->OnCollisionExit2D(ev.collision2D);
                } else {
                    if (phase == 0)
                        b->OnCollisionEnter(ev.collision);
                    else if (phase == 1)
                        b->OnCollisionStay(ev.collision);
                    else
                        b->OnCollisionExit(ev.collision);
                }
            });
        }
    }
}

// ---- World -----------------------------------------------------------------------------------------

World::World() : m_State(std::make_unique<WorldState>(*this)), m_Previous(s_Current) {
    // Worlds nest: each remembers the one it replaced and its destructor makes that one current
    // again, so they must be destroyed in reverse order.
    s_Current = this;
}

World::~World() {
    Shutdown();
    // Teardown callbacks may have started ownerless routines; end them while this is still the current world.
    m_State->routines.StopAll();
    m_State->FlushGraveyard();
    // Objects owned elsewhere (assets) may outlive the world; they must not call back into it.
    for (auto& s : m_State->slots)
        if (s.object) {
            s.object->m_World = nullptr;
            s.object->m_Slot = 0xffffffffu;
        }
    s_Current = m_Previous;
}

World& World::Current() {
    if (!s_Current) {
        Log::Error("no world exists");
        std::abort();
    }
    return *s_Current;
}

World* World::CurrentOrNull() {
    return s_Current;
}

void World::SetClock(ClockMode mode) {
    m_State->clock = mode;
    // Restarts the frame and pacing marks, or the time spent under the virtual clock would count
    // as one long frame.
    if (mode == ClockMode::Real)
        m_State->lastFrameWall = m_State->nextDeadline = std::chrono::steady_clock::now();
}
ClockMode World::clock() const {
    return m_State->clock;
}
void World::SetVirtualStep(double seconds) {
    m_State->virtualStep = seconds > 0.0 ? seconds : 0.0;
}

World::HookId World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    auto h = std::make_shared<WorldState::Hook>();
    h->id = m_State->nextHookId++;
    h->fn = std::move(hook);
    m_State->hooks[static_cast<int>(phase)].push_back(h);
    return h->id;
}

void World::RemoveFrameHook(HookId id) {
    for (std::size_t p = 0; p < m_State->hooks.size(); ++p) {
        auto& list = m_State->hooks[p];
        for (auto& h : list)
            if (h->id == id) h->removed = true;
        // While the phase is running its list must not shrink; RunHooks erases flagged hooks after
        // its loop.
        if (!m_State->hooksRunning[p])
            std::erase_if(list, [](const std::shared_ptr<WorldState::Hook>& h) { return h->removed; });
    }
}

void World::AddStartupHook(std::function<void()> hook) {
    m_State->startupHooks.push_back(std::move(hook));
}

void World::AddShutdownHook(std::function<void()> hook) {
    m_State->shutdownHooks.push_back(std::move(hook));
}

void World::Post(std::function<void()> task) {
    std::lock_guard lock(m_State->postMutex);
    m_State->posted.push_back(std::move(task));
}

void World::Start(const std::string& firstScene) {
    WorldState& st = *m_State;
    if (!st.started) {
        // Set first, so a startup hook that calls Start or Step does not run the hooks again.
        st.started = true;
        auto hooks = std::move(st.startupHooks);
        st.startupHooks.clear();
        for (auto& h : hooks) st.Invoke("startup hook", nullptr, h);
    }
    if (!firstScene.empty()) SceneManager::LoadScene(firstScene);
    st.FlushGraveyardIfIdle();
}

bool World::started() const {
    return m_State->started;
}

void World::Step() {
    WorldState& st = *m_State;
    if (!st.started) Start();
    if (st.shutDown) return;
    st.inFrame = true;

    st.AdvanceTime();

    // Behaviours enabled since the last frame start before their first fixed step, too.
    st.RunStarts();
    const double fixed = st.time.fixedDeltaTime;
    if (fixed > 0.0) {
        // With a step of 0.02, an accumulator of 0.05 runs two steps and carries 0.01 into the
        // next frame. The length is read once, so a change made during a step does not alter this
        // loop.
        while (st.time.fixedAccumulator + kTimeEpsilon >= fixed) {
            st.time.fixedAccumulator -= fixed;
            st.time.inFixedStep = true;
            st.Dispatch(st.fixedUpdates, "FixedUpdate", [](Behaviour* b) { b->FixedUpdate(); });
            st.RunHooks(FramePhase::FixedStep);
            st.DeliverContacts();
            st.time.inFixedStep = false;
        }
        // The allowance can run a step slightly early and leave a tiny negative rest.
        if (st.time.fixedAccumulator < 0.0) st.time.fixedAccumulator = 0.0;
    }

    st.RunHooks(FramePhase::Input);

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(st.postMutex);
        // Swapped out under the lock and run without it, so a task can Post without deadlock; what
        // it posts runs next frame.
        posted.swap(st.posted);
    }
    for (auto& task : posted) st.Invoke("posted task", nullptr, task);
    st.RunHooks(FramePhase::Pumps);

    // Catches behaviours enabled by the fixed steps, hooks or tasks above, so Start comes before
    // their first Update.
    st.RunStarts();
    st.Dispatch(st.updates, "Update", [](Behaviour* b) { b->Update(); });

    st.routines.ResumePolled();
    st.RunHooks(FramePhase::Tweens);

    st.Dispatch(st.lateUpdates, "LateUpdate", [](Behaviour* b) { b->LateUpdate(); });
    st.RunHooks(FramePhase::PostLateUpdate);

    st.routines.ResumeEndOfFrame();
    st.RunHooks(FramePhase::EndOfFrame);
    st.RunDeferredDestroys();
    st.RunSceneLoads();
    st.RunHooks(FramePhase::Render);

    st.CompactLists();
    st.inFrame = false;
    st.FlushGraveyard();
    // Quit within a frame only sets the flag; shutdown waits until here, when the frame's loops
    // are done and the dead are freed.
    if (st.quit) Shutdown();
}

int World::RunFrames(int frames) {
    int ran = 0;
    while (ran < frames && !m_State->quit && !m_State->shutDown) {
        Step();
        ++ran;
    }
    return ran;
}

void World::RunSeconds(double seconds) {
    // Counts unscaled time, so a timeScale of 0 does not keep the loop going forever.
    const double end = m_State->time.unscaledTime + seconds;
    while (!m_State->quit && !m_State->shutDown && m_State->time.unscaledTime + kTimeEpsilon < end) Step();
}

bool World::RunUntil(const std::function<bool()>& done, int maxFrames) {
    // A negative maxFrames means no limit. The condition is asked only after a step, so with 0
    // frames it is not called.
    for (int n = 0; maxFrames < 0 || n < maxFrames; ++n) {
        if (m_State->quit || m_State->shutDown) return false;
        Step();
        if (done()) return true;
    }
    return false;
}

void World::Run() {
    while (!m_State->quit && !m_State->shutDown) Step();
}

void World::Quit() {
    m_State->quit = true;
    if (!m_State->inFrame && m_State->callbackDepth == 0) Shutdown();
}
bool World::quitRequested() const {
    return m_State->quit;
}

void World::Shutdown() {
    WorldState& st = *m_State;
    if (st.shutDown) return;
    // Set before any callback, so a Quit or Shutdown from within one does not start a second
    // teardown.
    st.shutDown = true;
    st.quit = true;
    // Quit callbacks run before this method destroys the scenes, so they can still reach other
    // objects.
    std::vector<Ref<Behaviour>> everyone(st.all.begin(), st.all.end());
    for (auto& rb : everyone) {
        Behaviour* b = rb.Get();
        if (b && (b->m_LifeFlags & Behaviour::kAwoken) && b->sceneObject().activeInHierarchy())
            st.Invoke("OnApplicationQuit", b, [b] { b->OnApplicationQuit(); });
    }
    for (std::size_t i = 0; i < st.scenes.size(); ++i) st.DestroyAllRoots(*st.scenes[i]);
    st.DestroyAllRoots(*st.survivors);
    st.DestroyAllRoots(*st.templates);
    st.routines.StopAll();
    for (auto& load : st.asyncLoads) load.op.Fail("the world shut down");
    st.asyncLoads.clear();
    st.pendingDestroys.clear();
    st.CompactLists();
    st.FlushGraveyard();
    // Runs last, after the graveyard is flushed. A hook added by one of these goes into the
    // emptied list and is not run.
    auto hooks = std::move(st.shutdownHooks);
    st.shutdownHooks.clear();
    for (auto& hook : hooks) hook();
}

bool World::isShutDown() const {
    return m_State->shutDown;
}

void World::SendApplicationFocus(bool hasFocus) {
    // A snapshot of references, since a callback may create or destroy behaviours; those gone by
    // their turn are skipped.
    std::vector<Ref<Behaviour>> everyone(m_State->all.begin(), m_State->all.end());
    for (auto& rb : everyone) {
        Behaviour* b = rb.Get();
        if (b && (b->m_LifeFlags & Behaviour::kAwoken) && b->sceneObject().activeInHierarchy())
            m_State->Invoke("OnApplicationFocus", b, [&] { b->OnApplicationFocus(hasFocus); });
    }
    m_State->FlushGraveyardIfIdle();
}

void World::SendApplicationPause(bool paused) {
    std::vector<Ref<Behaviour>> everyone(m_State->all.begin(), m_State->all.end());
    for (auto& rb : everyone) {
        Behaviour* b = rb.Get();
        if (b && (b->m_LifeFlags & Behaviour::kAwoken) && b->sceneObject().activeInHierarchy())
            m_State->Invoke("OnApplicationPause", b, [&] { b->OnApplicationPause(paused); });
    }
    m_State->FlushGraveyardIfIdle();
}

void World::QueueContact(ContactEvent contact) {
    m_State->contacts.push_back(std::move(contact));
}

RoutineHandle World::StartRoutine(Routine routine) {
    return m_State->routines.Start(std::move(routine), nullptr);
}
void World::StopRoutine(RoutineHandle handle) {
    m_State->routines.Stop(handle);
}

Object* World::FindObjectFromInstanceID(int instanceId) const {
    // ReleaseSlot drops the id together with the slot, so an id found here still has its object.
    auto it = m_State->idToSlot.find(instanceId);
    return it == m_State->idToSlot.end() ? nullptr : m_State->slots[it->second].object;
}

std::size_t World::objectCount() const {
    return m_State->idToSlot.size();
}
bool World::inFrame() const {
    return m_State->inFrame;
}

}  // namespace platform
