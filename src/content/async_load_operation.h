#pragma once
// Base of the asset-bundle backend's load operations. A routine waits on one with `co_await op->Wait()`;
// like a step sequence it runs while the operation is not done. The operations are pooled (OperationPool)
// and advance only while their backend's OnUpdate is called each frame.
#include <deque>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

class AsyncLoadOperation : public platform::Object {
public:
    // Step sequence: true while not done.
    virtual bool MoveNext() { return !IsDone(); }
    virtual const platform::Object* Current() const { return nullptr; }
    virtual void Reset() {}
    virtual void Dispose() {}
    virtual bool IsDone() = 0;
    virtual float Progress() = 0;
    virtual void Update() = 0;

    bool isDone() { return IsDone(); }
    float progress() { return Progress(); }

    // Resumes the awaiting routine in the first frame the operation is seen done.
    platform::WaitUntil Wait() {
        platform::Ref<AsyncLoadOperation> self(this);
        return platform::WaitUntil{[self] {
            AsyncLoadOperation* op = self.Get();
            return !op || !op->MoveNext();
        }};
    }
};

// Spare instances of one operation class. The pool owns every instance it made, so an operation that is
// never recycled stays allocated but is never lost. A spare that the current world does not know (one made
// under a finished world, as between tests) is dropped: routines and scripts reach operations through weak
// references, which only resolve in the world that made them.
template <class T>
class OperationPool {
public:
    T* Get() {
        while (!m_Spare.empty()) {
            T* spare = m_Spare.front();
            m_Spare.pop_front();
            if (platform::Ref<T>(spare).Get() == spare) return spare;
            std::erase_if(m_All, [spare](const std::unique_ptr<T>& m) { return m.get() == spare; });
        }
        m_All.push_back(std::make_unique<T>());
        return m_All.back().get();
    }
    void Recycle(T* instance) {
        if (!instance) return;
        for (T* spare : m_Spare)
            if (spare == instance) return;  // recycled twice: keep one entry
        m_Spare.push_back(instance);
    }
    std::size_t SpareCount() const { return m_Spare.size(); }
    std::size_t Count() const { return m_All.size(); }

private:
    std::vector<std::unique_ptr<T>> m_All;
    std::deque<T*> m_Spare;
};
