// The built bundle in a strict host of our own, written against the VST3 interfaces: one non-recursive host
// lock is held across every call the host makes into the bundle and taken again inside every callback the
// bundle makes (restartComponent, performEdit, beginEdit, endEdit, setDirty), as hosts such as Ardour do.
// Programs are changed and states restored from a worker thread, and from the host's message thread with the
// editor open, while audio runs. A callback that cannot get the lock within the limit is a deadlock: it is
// counted and goes on without the lock so that the test ends instead of hanging.
// The host also keeps VST3's thread rule: its UI thread is the thread that made the plug-in and calls its
// controller, and a component-handler call from any other thread is a fault (JUCE's own restartComponent for a
// latency change aside). Like a host, it passes the output parameter changes on to the controller on that thread
// and, while it has no audio to process, flushes parameters with a process call of no samples.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "support/RealXInput.h"
#include "support/StressRounds.h"
#include "support/TestProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr auto callLimit = std::chrono::seconds (30);

#define STRICT_HOST_REFCOUNT                                                                                       \
    uint32 PLUGIN_API addRef() override { return 1; }                                                              \
    uint32 PLUGIN_API release() override { return 1; }

// A lock that does not know its owner: taking it again on the same thread waits like any other thread.
class HostLock
{
public:
    bool lockWithin (std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> guard (mutex);
        if (! released.wait_for (guard, limit, [this] { return ! held; }))
            return false;
        held = true;
        return true;
    }

    void unlock()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            held = false;
        }
        released.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

struct Problems
{
    void add (const std::string& text)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        texts.push_back (text);
    }

    std::vector<std::string> all()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return texts;
    }

    std::mutex mutex;
    std::vector<std::string> texts;
};

// The host's view of the parameters: what performEdit, the output parameter changes and a re-read after
// restartComponent told it.
struct HostValues
{
    void set (Vst::ParamID id, double value)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        values[id] = value;
    }

    std::map<Vst::ParamID, double> copy()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return values;
    }

    std::mutex mutex;
    std::map<Vst::ParamID, double> values;
};

// Every point of the output parameter changes, in the order the processed blocks gave them.
struct OutputLog
{
    void add (Vst::ParamID id, double value)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        points.push_back ({ id, value });
    }

    std::vector<std::pair<Vst::ParamID, double>> take()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return std::exchange (points, {});
    }

    std::mutex mutex;
    std::vector<std::pair<Vst::ParamID, double>> points;
};

// Reference counting for the objects the bundle may keep or release (messages and their attributes).
#define STRICT_HOST_OWNED_REFCOUNT                                                                                 \
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }                                          \
    uint32 PLUGIN_API release() override                                                                           \
    {                                                                                                              \
        const int left = --references;                                                                             \
        if (left == 0)                                                                                             \
            delete this;                                                                                           \
        return (uint32) left;                                                                                      \
    }                                                                                                              \
    std::atomic<int> references { 1 };

template <typename Interface>
tresult answer (Interface* self, const TUID queried, void** obj)
{
    if (FUnknownPrivate::iidEqual (queried, Interface::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
    {
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// What the wrapper's component and controller tell each other when they connect.
struct Attributes : public Vst::IAttributeList
{
    virtual ~Attributes() = default;
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override { return answer<Vst::IAttributeList> (this, queried, obj); }
    STRICT_HOST_OWNED_REFCOUNT

    tresult PLUGIN_API setInt (AttrID id, int64 value) override { ints[id] = value; return kResultOk; }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        const auto found = ints.find (id);
        if (found == ints.end())
            return kResultFalse;
        value = found->second;
        return kResultOk;
    }
    tresult PLUGIN_API setFloat (AttrID id, double value) override { floats[id] = value; return kResultOk; }
    tresult PLUGIN_API getFloat (AttrID id, double& value) override
    {
        const auto found = floats.find (id);
        if (found == floats.end())
            return kResultFalse;
        value = found->second;
        return kResultOk;
    }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
};

struct Message : public Vst::IMessage
{
    virtual ~Message() { attributes->release(); }
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override { return answer<Vst::IMessage> (this, queried, obj); }
    STRICT_HOST_OWNED_REFCOUNT

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

    std::string id;
    Attributes* attributes = new Attributes();
};

struct Application : public Vst::IHostApplication
{
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override { return answer<Vst::IHostApplication> (this, queried, obj); }
    STRICT_HOST_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"Strict host";
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID cid, TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (wanted, Vst::IMessage::iid))
        {
            *obj = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (wanted, Vst::IAttributeList::iid))
        {
            *obj = static_cast<Vst::IAttributeList*> (new Attributes());
            return kResultOk;
        }
        *obj = nullptr;
        return kResultFalse;
    }
};

class StrictHost;

struct ComponentHandler : public Vst::IComponentHandler, public Vst::IComponentHandler2
{
    explicit ComponentHandler (StrictHost& hostIn) : host (hostIn) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Vst::IComponentHandler2::iid))
        {
            *obj = static_cast<Vst::IComponentHandler2*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (queried, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    STRICT_HOST_REFCOUNT

    tresult PLUGIN_API beginEdit (Vst::ParamID) override;
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API endEdit (Vst::ParamID) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;
    tresult PLUGIN_API setDirty (TBool) override;
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API finishGroupEdit() override { return kResultOk; }

    StrictHost& host;
};

// The editor's frame, and the host's run loop on its message thread (the plug-in adopts that thread).
struct Frame : public IPlugFrame, public Linux::IRunLoop
{
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    STRICT_HOST_REFCOUNT

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        timers.push_back ({ handler, ms, Clock::now() });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultOk;
    }

    // Runs the loop on the calling thread (the host's message thread) for the given time.
    void run (std::chrono::milliseconds duration)
    {
        for (const auto end = Clock::now() + duration; Clock::now() < end;)
        {
            const auto current = handlers;
            std::vector<pollfd> fds;
            for (const auto& h : current)
                fds.push_back ({ h.second, POLLIN, 0 });
            ::poll (fds.data(), (nfds_t) fds.size(), 2);
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    current[i].first->onFDIsSet (fds[i].fd);

            for (auto& t : std::vector<Timer> (timers))
                if (Clock::now() >= t.last + std::chrono::milliseconds (t.interval))
                {
                    t.handler->onTimer();
                    for (auto& kept : timers)
                        if (kept.handler == t.handler)
                            kept.last = Clock::now();
                }
        }
    }

    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        Clock::time_point last;
    };

    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
};

// Output parameter changes: the last point of each queue is what the host keeps.
struct ParamQueue : public Vst::IParamValueQueue
{
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    STRICT_HOST_REFCOUNT

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.push_back ({ offset, value });
        return kResultOk;
    }

    Vst::ParamID id = 0;
    std::vector<std::pair<int32, double>> points;
};

struct ParamChanges : public Vst::IParameterChanges
{
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    STRICT_HOST_REFCOUNT

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        index = getParameterCount();
        queues.push_back (std::make_unique<ParamQueue>());
        queues.back()->id = id;
        return queues.back().get();
    }

    std::vector<std::unique_ptr<ParamQueue>> queues;
};

class StrictHost
{
public:
    StrictHost()
    {
        const auto library = juce::File (QUORVANE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");
        if (library.isEmpty())
            return;
        module = ::dlopen (library[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<Entry> (::dlsym (module, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (module) || (factory = getFactory()) == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }
        if (component == nullptr || component->initialize (&application) != kResultOk)
            return;

        TUID controllerId;
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk
            || controller->initialize (&application) != kResultOk)
            return;

        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (processor == nullptr || componentPoint == nullptr || controllerPoint == nullptr)
            return;
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        controller->setComponentHandler (&handler);

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info;
            controller->getParameterInfo (i, info);
            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                programParameter = info.id;
            values.set (info.id, controller->getParamNormalized (info.id));
        }

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        processor->setupProcessing (setup);
        for (auto direction : { Vst::kInput, Vst::kOutput })
            for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, direction); ++bus)
            {
                Vst::BusInfo info;
                component->getBusInfo (Vst::kAudio, direction, bus, info);
                auto& buses = direction == Vst::kInput ? inputs : outputs;
                buses.push_back ({ info.channelCount, std::vector<std::vector<float>> ((size_t) info.channelCount, std::vector<float> (blockSize)) });
            }
        ready = true;
    }

    ~StrictHost()
    {
        stopWatching = true;
        watchdog.join();
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (FUnknown* object : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint, (FUnknown*) processor })
            if (object != nullptr)
                object->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (module != nullptr)
        {
            if (auto exit = reinterpret_cast<bool (*)()> (::dlsym (module, "ModuleExit")))
                exit();
            ::dlclose (module);
        }
    }

    // Every call into the bundle: under the host lock, and back within the limit.
    template <typename Call>
    void call (const char* name, Call&& work)
    {
        const auto start = Clock::now();
        const InFlight inFlight (*this, name, start);
        if (! lock.lockWithin (callLimit))
        {
            problems.add (std::string ("the host lock was not free for ") + name);
            return;
        }
        work();
        lock.unlock();
        if (Clock::now() - start > callLimit)
            problems.add (std::string (name) + " was not back within 30 s");
    }

    // Every callback from the bundle: takes the host lock again. After one deadlock the rest do not wait, so
    // that the test ends.
    tresult callback (const char* name, const std::function<void()>& work = {}, bool fromAnyThread = false)
    {
        if (! fromAnyThread && std::this_thread::get_id() != uiThread)
        {
            char thread[64] = "?";
            pthread_getname_np (pthread_self(), thread, sizeof (thread));
            problems.add (std::string (name) + " came on the thread \"" + thread + "\", not on the host's UI thread");
        }
        if (! lock.lockWithin (deadlocked ? std::chrono::seconds (0) : callLimit))
        {
            if (! deadlocked.exchange (true))
                problems.add (std::string (name) + " waited 30 s for the host lock: a host call was waiting for it");
            return kResultFalse;
        }
        if (work)
            work();
        lock.unlock();
        return kResultOk;
    }

    // The host's own calls into the controller come one at a time (setComponentState included, which this host
    // makes without its lock, see below); this is taken before the host lock.
    void selectProgram (int program)
    {
        const std::lock_guard<std::mutex> oneAtATime (controllerMutex);
        call ("setParamNormalized (program)", [&]
        {
            const double value = (double) program / (double) (juce::jmax (1, programCount() - 1));
            controller->setParamNormalized (programParameter, value);
            values.set (programParameter, value);
        });
    }

    // What a host restoring a project does in one go: the program it last chose from its list, then the state it
    // saved.
    void selectProgramThenRestore (int program, const juce::MemoryBlock& data)
    {
        const std::lock_guard<std::mutex> oneAtATime (controllerMutex);
        call ("setParamNormalized (program), setState", [&]
        {
            const double value = (double) program / (double) (juce::jmax (1, programCount() - 1));
            controller->setParamNormalized (programParameter, value);
            values.set (programParameter, value);
            IPtr<MemoryStream> stream (new MemoryStream (const_cast<void*> (data.getData()), (TSize) data.getSize()),
                                       false);
            component->setState (stream);
        });
    }

    // The controller's value of each parameter, read under the host lock.
    std::map<Vst::ParamID, double> controllerValues (const std::map<Vst::ParamID, double>& ids)
    {
        std::map<Vst::ParamID, double> read;
        call ("getParamNormalized", [&]
        {
            for (const auto& entry : ids)
                read[entry.first] = controller->getParamNormalized (entry.first);
        });
        return read;
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock data;
        call ("getState", [&]
        {
            IPtr<MemoryStream> stream (new MemoryStream(), false);
            component->getState (stream);
            data.append (stream->getData(), (size_t) stream->getSize());
        });
        return data;
    }

    void restoreState (const juce::MemoryBlock& data)
    {
        call ("setState", [&]
        {
            IPtr<MemoryStream> stream (new MemoryStream (const_cast<void*> (data.getData()), (TSize) data.getSize()), false);
            component->setState (stream);
        });
    }

    // On the host's message thread only. JUCE's wrapper calls restartComponent from inside setComponentState
    // (the README's list of what the plug-in does not do), so this host makes the call without its lock.
    void restoreControllerState (const juce::MemoryBlock& data)
    {
        const std::lock_guard<std::mutex> oneAtATime (controllerMutex);
        IPtr<MemoryStream> stream (new MemoryStream (const_cast<void*> (data.getData()), (TSize) data.getSize()), false);
        controller->setComponentState (stream);
    }

    void setActive (bool active)
    {
        call ("setActive", [&]
        {
            if (active)
            {
                component->setActive (true);
                processor->setProcessing (true);
            }
            else
            {
                processor->setProcessing (false);
                component->setActive (false);
            }
            isActive = active;
        });
    }

    // Deactivates and activates again in one call, so that no block is processed in between.
    void reactivate()
    {
        call ("setActive", [&]
        {
            processor->setProcessing (false);
            component->setActive (false);
            component->setActive (true);
            processor->setProcessing (true);
        });
    }

    void processOneBlock()
    {
        call ("process", [&]
        {
            if (! isActive)
                return;

            std::vector<Vst::AudioBusBuffers> inBuses (inputs.size()), outBuses (outputs.size());
            std::vector<std::vector<float*>> pointers;
            auto fill = [&] (std::vector<Bus>& buses, std::vector<Vst::AudioBusBuffers>& out)
            {
                for (size_t b = 0; b < buses.size(); ++b)
                {
                    pointers.emplace_back();
                    for (auto& channel : buses[b].channels)
                        pointers.back().push_back (channel.data());
                    out[b].numChannels = buses[b].channelCount;
                    out[b].channelBuffers32 = pointers.back().data();
                }
            };
            pointers.reserve (inputs.size() + outputs.size());
            fill (inputs, inBuses);
            fill (outputs, outBuses);
            for (auto& bus : inputs)
                for (auto& channel : bus.channels)
                    for (auto& sample : channel)
                        sample = (noise.nextFloat() - 0.5f) * 0.5f;

            ParamChanges changes;
            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = (int32) inBuses.size();
            data.numOutputs = (int32) outBuses.size();
            data.inputs = inBuses.data();
            data.outputs = outBuses.data();
            data.outputParameterChanges = &changes;
            processor->process (data);

            keepOutputs (changes);
        });
    }

    // A process call without audio: VST3's parameter flush, which a host makes while it has nothing to play.
    void flushParameters()
    {
        call ("process (flush)", [&]
        {
            if (! isActive)
                return;
            ParamChanges changes;
            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.outputParameterChanges = &changes;
            processor->process (data);
            keepOutputs (changes);
        });
    }

    void keepOutputs (const ParamChanges& changes)
    {
        for (auto& queue : changes.queues)
        {
            if (queue->points.empty())
                continue;
            values.set (queue->id, queue->points.back().second);
            toController.add (queue->id, queue->points.back().second);
            for (const auto& point : queue->points)
                outputChanges.add (queue->id, point.second);
        }
    }

    // The host's idle time on its UI thread: a parameter flush, and the output parameter changes passed on to the
    // controller, as VST3 asks of a host.
    void idle()
    {
        flushParameters();
        const auto changes = toController.take();
        if (changes.empty())
            return;
        const std::lock_guard<std::mutex> oneAtATime (controllerMutex);
        call ("setParamNormalized (outputs)", [&]
        {
            for (const auto& [id, value] : changes)
                controller->setParamNormalized (id, value);
        });
    }

    int programCount()
    {
        Vst::ParameterInfo info {};
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
            if (controller->getParameterInfo (i, info) == kResultOk && info.id == programParameter)
                return info.stepCount + 1;
        return 1;
    }

    struct Bus
    {
        int32 channelCount;
        std::vector<std::vector<float>> channels;
    };

    // A call that never comes back (a deadlock the callbacks' limit cannot undo) ends the test from here.
    struct InFlight
    {
        InFlight (StrictHost& hostIn, const char* name, Clock::time_point start) : host (hostIn)
        {
            const std::lock_guard<std::mutex> guard (host.callsMutex);
            entry = host.calls.insert ({ start, name });
        }
        ~InFlight()
        {
            const std::lock_guard<std::mutex> guard (host.callsMutex);
            host.calls.erase (entry);
        }
        StrictHost& host;
        std::multimap<Clock::time_point, const char*>::iterator entry;
    };

    void watch()
    {
        while (! stopWatching)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const std::lock_guard<std::mutex> guard (callsMutex);
            if (! calls.empty() && Clock::now() - calls.begin()->first > callLimit + std::chrono::seconds (5))
            {
                std::fprintf (stderr, "FAILED: %s was not back within 30 s (deadlock)\n", calls.begin()->second);
                std::fflush (stderr);
                std::_Exit (1);
            }
        }
    }

    static constexpr int32 blockSize = 256;
    std::mutex callsMutex;
    std::multimap<Clock::time_point, const char*> calls;
    std::atomic<bool> stopWatching { false };
    std::thread watchdog { [this] { watch(); } };
    HostLock lock;
    std::mutex controllerMutex;
    Problems problems;
    std::atomic<bool> deadlocked { false };
    HostValues values;
    OutputLog outputChanges;
    OutputLog toController; // output parameter changes not yet passed on to the controller
    const std::thread::id uiThread = std::this_thread::get_id();
    ComponentHandler handler { *this };
    Application application;
    void* module = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::ParamID programParameter = Vst::kNoParamId;
    std::vector<Bus> inputs, outputs;
    juce::Random noise { 3 };
    bool isActive = false; // under the host lock
    bool ready = false;
};

tresult ComponentHandler::beginEdit (Vst::ParamID) { return host.callback ("beginEdit"); }
tresult ComponentHandler::endEdit (Vst::ParamID) { return host.callback ("endEdit"); }
tresult ComponentHandler::setDirty (TBool) { return host.callback ("setDirty"); }

tresult ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    return host.callback ("performEdit", [&] { host.values.set (id, value); });
}

tresult ComponentHandler::restartComponent (int32 flags)
{
    // JUCE's wrapper posts a latency change to its message thread itself, whichever thread that is.
    const bool latencyOnly = (flags & ~Vst::kLatencyChanged) == 0;
    return host.callback ("restartComponent", [&]
    {
        if ((flags & Vst::kParamValuesChanged) == 0)
            return;
        for (int32 i = 0; i < host.controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info;
            host.controller->getParameterInfo (i, info);
            host.values.set (info.id, host.controller->getParamNormalized (info.id));
        }
    }, latencyOnly);
}

// Processes blocks under the host lock on its own thread until stopped.
struct AudioThread
{
    explicit AudioThread (StrictHost& hostIn) : host (hostIn)
    {
        thread = std::thread ([this]
        {
            while (running)
            {
                host.processOneBlock();
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    StrictHost& host;
    std::atomic<bool> running { true };
    std::thread thread;
};

// Each parameter of a processor of our own, as the host sees it: by the host's parameter ID (JUCE's hash of
// the parameter's ID), "quality" aside.
std::map<Vst::ParamID, double> hostView (const QuorvaneProcessor& reference)
{
    std::map<Vst::ParamID, double> view;
    for (auto* parameter : reference.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "quality")
                view[(Vst::ParamID) ranged->getParameterID().hashCode() & 0x7fffffffu] = ranged->getValue();
    return view;
}

// Each parameter of a factory program, from the plug-in's own code in this process.
std::map<Vst::ParamID, double> programValues (int program)
{
    QuorvaneProcessor reference;
    reference.loadFactoryPreset (program);
    return hostView (reference);
}

// Each parameter of a component state the bundle saved, as the host sees it.
std::map<Vst::ParamID, double> stateValues (const juce::MemoryBlock& componentState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    if (xml == nullptr)
        return {};
    juce::MemoryBlock ours;
    juce::AudioProcessor::copyXmlToBinary (*xml, ours);
    QuorvaneProcessor reference;
    reference.setStateInformation (ours.getData(), (int) ours.getSize());
    return hostView (reference);
}

int differencesBetween (const std::map<Vst::ParamID, double>& seen, const std::map<Vst::ParamID, double>& expected)
{
    int differences = 0;
    for (const auto& [id, value] : expected)
    {
        const auto found = seen.find (id);
        if (found == seen.end() || std::abs (found->second - value) > 1.0e-4)
            ++differences;
    }
    return differences;
}

// The restore hold of a bundle built with the tests (processor/plugin/RestoreHold.h), looked up in the loaded
// bundle: it keeps the host's thread inside the wrapper's setState after the restore's work has ended, for as
// long as the test wants. That is the only place where it can be kept there: the wrapper drops what it is told
// only while our setStateInformation runs, and its setState reads the host's stream before that.
struct RestoreHoldHooks
{
    explicit RestoreHoldHooks (void* module)
        : hold (reinterpret_cast<void (*) (int)> (::dlsym (module, "quorvaneHoldRestores"))),
          isHeld (reinterpret_cast<int (*)()> (::dlsym (module, "quorvaneRestoreIsHeld"))),
          release (reinterpret_cast<void (*)()> (::dlsym (module, "quorvaneReleaseRestore"))),
          batchesTold (reinterpret_cast<unsigned int (*)()> (::dlsym (module, "quorvaneBatchesTold"))),
          tellingsSinceBatch (reinterpret_cast<unsigned int (*)()> (::dlsym (module, "quorvaneTellingsSinceBatch")))
    {
    }

    bool available() const
    {
        return hold != nullptr && isHeld != nullptr && release != nullptr && batchesTold != nullptr
               && tellingsSinceBatch != nullptr;
    }

    void (*hold) (int);
    int (*isHeld)();
    void (*release)();
    unsigned int (*batchesTold)();        // the teller's tellings of a batch the plug-in's message thread gave it
    unsigned int (*tellingsSinceBatch)(); // its tellings since the last of those (the retellings)
};

// Waits on the clock for a condition, up to a deadline.
template <typename Condition>
bool waitFor (Condition&& condition, std::chrono::seconds limit)
{
    for (const auto end = Clock::now() + limit; ! condition();)
    {
        if (Clock::now() > end)
            return condition();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

// Waits (running the host's loop when it has one) until the host's view holds the program's values.
int differencesFrom (StrictHost& host, const std::map<Vst::ParamID, double>& expected, Frame* frame)
{
    int differences = 0;
    for (const auto end = Clock::now() + std::chrono::seconds (10); Clock::now() < end;)
    {
        if (frame != nullptr)
            frame->run (std::chrono::milliseconds (50));
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        host.idle();

        differences = differencesBetween (host.values.copy(), expected);
        if (differences == 0)
            break;
    }
    return differences;
}
} // namespace

TEST (HostedStrictHost, ProgramChangesAndRestoresNeverWaitOnWorkThatCallsTheHost)
{
    const int rounds = juce::jmax (2, roundsFromEnvironment ("QUORVANE_STRESS_ROUNDS", 100) / 5);
    StrictHost host;
    ASSERT_TRUE (host.ready);
    ASSERT_NE (host.programParameter, Vst::kNoParamId);
    const int programs = host.programCount();
    ASSERT_GT (programs, 3);

    host.setActive (true);
    AudioThread audio (host);
    const auto saved = host.saveState();

    // Editor closed: a worker thread of the host's changes programs and restores states while this thread (the
    // host's message thread) hands the controller its state; the plug-in's own message thread runs meanwhile.
    std::atomic<bool> workerDone { false };
    std::thread worker ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            host.selectProgram (1 + round % (programs - 1));
            host.restoreState (saved);
            host.selectProgram (round % programs);
        }
        host.selectProgram (2);
        workerDone = true;
    });
    while (! workerDone)
    {
        host.restoreControllerState (host.saveState());
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    worker.join();
    EXPECT_EQ (differencesFrom (host, programValues (2), nullptr), 0) << "after programs from a worker thread";

    // The editor open: this thread becomes the plug-in's message thread too, and calls in from there while the
    // worker goes on from its own thread.
    juce::Component parent;
    parent.setSize (1200, 800);
    parent.addToDesktop (0);
    parent.setVisible (true);
    Frame frame;
    IPlugView* view = nullptr;
    host.call ("createView", [&] { view = host.controller->createView (Vst::ViewType::kEditor); });
    ASSERT_NE (view, nullptr);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (parent.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.run (std::chrono::milliseconds (200));

    workerDone = false;
    worker = std::thread ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            host.selectProgram ((round * 3) % programs);
            host.restoreState (saved);
        }
        workerDone = true;
    });
    for (int round = 0; round < rounds || ! workerDone; ++round)
    {
        host.selectProgram ((round * 5 + 1) % programs);
        frame.run (std::chrono::milliseconds (10));
        host.restoreState (saved);
        host.restoreControllerState (saved);
        host.reactivate();
        frame.run (std::chrono::milliseconds (10));
    }
    worker.join();

    host.selectProgram (3);
    EXPECT_EQ (differencesFrom (host, programValues (3), &frame), 0) << "after programs from the message thread";

    view->removed();
    view->release();
    audio.stop();
    host.setActive (false);

    for (const auto& problem : host.problems.all())
        ADD_FAILURE() << problem;
}

// A host restoring a project chooses the program it last chose from its list and then restores the state it saved:
// the restore wins, in the output parameter changes of the blocks after it, in the controller and in the host's
// view. A program chosen alone reaches the host's view once its idle time has run (a parameter flush, no audio
// processed). With the editor closed and open, without audio and with audio running.
TEST (HostedStrictHost, ARestoreWinsOverTheProgramBeforeItAndAProgramAloneReachesTheHost)
{
    StrictHost host;
    ASSERT_TRUE (host.ready);
    ASSERT_NE (host.programParameter, Vst::kNoParamId);
    const double programSteps = host.programCount() - 1;
    host.setActive (true);

    juce::Component parent;
    parent.setSize (1200, 800);
    Frame frame;
    IPlugView* view = nullptr;
    std::unique_ptr<AudioThread> audio;

    const struct
    {
        const char* name;
        bool editor, audio;
        int saved, chosenBeforeTheRestore;
        bool toldBeforeTheRestore; // the program is chosen in a call of its own, and told, before the restore
    } cases[] = {
        { "editor closed, no audio", false, false, 5, 9, false },
        { "editor closed, no audio, the program told before the restore", false, false, 14, 2, true },
        { "editor closed, audio running", false, true, 12, 20, false },
        { "editor open, audio running", true, true, 30, 3, false },
    };

    for (const auto& c : cases)
    {
        if (c.editor && view == nullptr)
        {
            parent.addToDesktop (0);
            parent.setVisible (true);
            host.call ("createView", [&] { view = host.controller->createView (Vst::ViewType::kEditor); });
            ASSERT_NE (view, nullptr);
            view->setFrame (&frame);
            ASSERT_EQ (view->attached (parent.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
            frame.run (std::chrono::milliseconds (200));
        }
        if (c.audio && audio == nullptr)
            audio = std::make_unique<AudioThread> (host);
        Frame* loop = c.editor ? &frame : nullptr;
        auto runLoop = [&] (int milliseconds)
        {
            if (loop != nullptr)
                loop->run (std::chrono::milliseconds (milliseconds));
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
        };

        auto expected = programValues (c.saved);
        expected[host.programParameter] = c.saved / programSteps;

        // A program alone: no block is processed in between unless audio runs.
        host.selectProgram (c.saved);
        EXPECT_EQ (differencesFrom (host, expected, loop), 0) << c.name << ": the host's view after a program alone";
        EXPECT_EQ (differencesBetween (host.controllerValues (expected), expected), 0)
            << c.name << ": the controller after a program alone";
        runLoop (100);

        // The project's state saved, another program chosen, then the project restored.
        // Blocks before the restore hand the host the saved program's values, which it already has.
        const auto saved = host.saveState();
        host.outputChanges.take();
        if (c.toldBeforeTheRestore)
        {
            // No block runs in between, so the wrapper keeps the program's values for the next one. There is
            // nothing to wait for that the host could see: the pause only gives JUCE's thread time to tell them.
            host.selectProgram (c.chosenBeforeTheRestore);
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            host.restoreState (saved);
        }
        else
        {
            host.selectProgramThenRestore (c.chosenBeforeTheRestore, saved);
        }
        host.restoreControllerState (saved);
        // The host's audio comes a block's time apart (256 samples at 48 kHz), the first one too. A block that
        // comes in the moment between the restore's return and the plug-in's telling may still hand an older
        // value on; what the host is left with, the last value of each parameter, is the restored one, after six
        // blocks or, on a busy machine, a few more.
        std::map<Vst::ParamID, double> lastOutputs;
        int staleOutputs = 0;
        int blocks = 0;
        for (const auto end = Clock::now() + std::chrono::seconds (10); blocks < 6 || (staleOutputs > 0 && Clock::now() < end); ++blocks)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (5333));
            host.processOneBlock();
            runLoop (20);
            for (const auto& [id, value] : host.outputChanges.take())
                lastOutputs[id] = value;
            staleOutputs = 0;
            for (const auto& [id, value] : lastOutputs)
                if (expected.count (id) > 0 && std::abs (expected[id] - value) > 1.0e-4)
                    ++staleOutputs;
        }
        EXPECT_EQ (staleOutputs, 0) << c.name << ": output parameter changes after the restore";
        EXPECT_EQ (differencesBetween (host.controllerValues (expected), expected), 0)
            << c.name << ": the controller after the restore";
        EXPECT_EQ (differencesFrom (host, expected, loop), 0) << c.name << ": the host's view after the restore";
    }

    if (view != nullptr)
    {
        view->removed();
        view->release();
    }
    audio.reset();
    host.setActive (false);

    for (const auto& problem : host.problems.all())
        ADD_FAILURE() << problem;
}

// A restore whose first tellings the wrapper drops: the host's thread is still inside the wrapper's setState
// while the plug-in's teller tells the restored values (a busy core can run the teller first), and the host's
// next block, which was waiting for the host's lock, starts as soon as the call is over. The wrapper's cache
// still holds the values of the program chosen before the restore, and that block hands them on. The host must
// be left with the restored values all the same, and within the few blocks that the teller's pauses span, as
// the host's audio comes a block's time apart.
TEST (HostedStrictHost, ARestoreWhoseFirstTellingsAreDroppedReachesTheHostWithinAFewBlocks)
{
    StrictHost host;
    ASSERT_TRUE (host.ready);
    ASSERT_NE (host.programParameter, Vst::kNoParamId);
    RestoreHoldHooks hooks (host.module);
    ASSERT_TRUE (hooks.available()) << "the bundle was built without the tests' hooks";
    host.setActive (true);

    // The teller's pauses (StateWork::tellerLoop): 125 us, doubling, ten of them (125 us to 64 ms, 128 ms in
    // all), after every telling of a batch. The restore is held until the teller has told its batch and then
    // told it again through the first six pauses (7.9 ms), all of it dropped; the next pause is 8 ms long, so the
    // block that follows the release comes well before the teller tells again, and that telling is the first the
    // wrapper keeps. The rest of the pauses span 8 + 16 + 32 + 64 = 120 ms: the restored values are in the cache
    // by then, on a busy machine too, and the next block hands them on. At one block per 256 samples at 48 kHz
    // (5.33 ms) that is 23 blocks and the one that hands the values on; twice that many are allowed.
    constexpr int heldRetellings = 6;
    constexpr auto firstPause = std::chrono::microseconds (125);
    constexpr int pauses = 10;
    const auto pausesLeft = firstPause * ((1 << pauses) - (1 << heldRetellings));
    const auto blockTime = std::chrono::microseconds (1000000 * StrictHost::blockSize / 48000);
    const int blocksAllowed = 2 * (int) ((pausesLeft + blockTime - std::chrono::microseconds (1)) / blockTime + 1);

    const auto resoOn = (Vst::ParamID) juce::String ("resoOn").hashCode() & 0x7fffffffu;
    const struct
    {
        int saved, chosenBeforeTheRestore;
    } cases[] = { { 14, 3 }, { 30, 5 }, { 7, 60 } };

    for (const auto& c : cases)
    {
        const auto expected = programValues (c.saved);
        const auto chosenBefore = programValues (c.chosenBeforeTheRestore);
        ASSERT_GT (differencesBetween (chosenBefore, expected), 0) << c.saved;
        // No latency change: the plug-in's message thread, which hands the teller the restore's values, would
        // wait for the host's lock there (restartComponent) while the restore holds it.
        ASSERT_EQ (expected.at (resoOn), 0.0) << c.saved;
        ASSERT_EQ (chosenBefore.at (resoOn), 0.0) << c.chosenBeforeTheRestore;

        // The project's program, handed to the host by the blocks after it; the project saved.
        host.selectProgram (c.saved);
        const bool inView = waitFor ([&]
        {
            host.processOneBlock();
            return differencesBetween (host.values.copy(), expected) == 0;
        }, std::chrono::seconds (10));
        ASSERT_TRUE (inView) << c.saved << ": the host's view of the program before the save";
        const auto saved = host.saveState();

        // Another program, told into the wrapper's cache; no block hands it on before the restore.
        const auto batchesBefore = hooks.batchesTold();
        host.selectProgram (c.chosenBeforeTheRestore);
        ASSERT_TRUE (waitFor ([&] { return hooks.batchesTold() != batchesBefore; }, std::chrono::seconds (10)))
            << c.saved << ": the program chosen before the restore was never told";

        // The restore, held inside the wrapper's setState until the teller has told the restored values and
        // told them again through its first pauses.
        const auto batchesBeforeTheRestore = hooks.batchesTold();
        hooks.hold (1);
        std::thread restoring ([&] { host.restoreState (saved); });
        const bool toldWhileHeld = waitFor ([&]
        {
            return hooks.isHeld() != 0 && hooks.batchesTold() != batchesBeforeTheRestore
                   && hooks.tellingsSinceBatch() >= (unsigned int) heldRetellings;
        }, std::chrono::seconds (30));
        EXPECT_TRUE (toldWhileHeld) << c.saved << ": the teller's tellings while the restore was held (held: "
                                    << hooks.isHeld() << ", batches: " << hooks.batchesTold() - batchesBeforeTheRestore
                                    << ", tellings since: " << hooks.tellingsSinceBatch() << ")";
        hooks.release();

        // Paced blocks, the first as soon as the restore's call is over.
        const auto start = Clock::now();
        for (int block = 0; block < blocksAllowed; ++block)
        {
            std::this_thread::sleep_until (start + block * blockTime);
            host.processOneBlock();
        }
        restoring.join();
        hooks.hold (0);
        EXPECT_EQ (differencesBetween (host.values.copy(), expected), 0)
            << c.saved << " restored over " << c.chosenBeforeTheRestore << ": values of the host's view still wrong after "
            << blocksAllowed << " blocks";
    }

    host.setActive (false);
    for (const auto& problem : host.problems.all())
        ADD_FAILURE() << problem;
}

// VST3's thread rule, with the editor never opened (JUCE runs its message loop on a thread of its own) and then
// with it open (the host's UI thread runs it): the host's own program changes, a restore after a program, a
// latency change, and from the editor a preset, undo, redo and A/B. Every component-handler call comes on
// the host's UI thread, and after each step the host's view comes to hold the plug-in's state.
TEST (HostedStrictHost, EveryEditReachesTheHostOnItsUiThread)
{
    RealXInput input; // open only on a display with XTest
    if (! input.isOpen())
        GTEST_SKIP() << "no display with XTest";

    StrictHost host;
    ASSERT_TRUE (host.ready);
    host.setActive (true);
    AudioThread audio (host);

    Frame frame;
    Frame* loop = nullptr; // the host's loop, once the editor has opened
    const auto reachesTheHost = [&] (const std::string& step)
    {
        auto expected = stateValues (host.saveState());
        ASSERT_FALSE (expected.empty()) << step;
        EXPECT_EQ (differencesFrom (host, expected, loop), 0) << step << ": the host's view";
    };

    const auto resoOn = (Vst::ParamID) juce::String ("resoOn").hashCode() & 0x7fffffffu;
    const auto latencyBecomes = [&] (bool on)
    {
        const std::lock_guard<std::mutex> oneAtATime (host.controllerMutex);
        host.call ("setParamNormalized (resoOn)", [&] { host.controller->setParamNormalized (resoOn, on ? 1.0 : 0.0); });
        host.values.set (resoOn, on ? 1.0 : 0.0);
    };
    const auto waitForLatency = [&] (bool nonZero)
    {
        for (const auto end = Clock::now() + std::chrono::seconds (20); Clock::now() < end;)
        {
            uint32 latency = 0;
            host.call ("getLatencySamples", [&] { latency = host.processor->getLatencySamples(); });
            if ((latency > 0) == nonZero)
                return true;
            if (loop != nullptr)
                loop->run (std::chrono::milliseconds (20));
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return false;
    };

    const auto hostSteps = [&] (const std::string& phase)
    {
        host.selectProgram (7);
        reachesTheHost (phase + ", a program from the host");
        const auto saved = host.saveState();
        host.selectProgramThenRestore (12, saved);
        host.restoreControllerState (saved);
        reachesTheHost (phase + ", a restore after a program");
        latencyBecomes (true);
        EXPECT_TRUE (waitForLatency (true)) << phase << ": the latency with the suppressor on";
        latencyBecomes (false);
        EXPECT_TRUE (waitForLatency (false)) << phase << ": the latency with the suppressor off";
        reachesTheHost (phase + ", a latency change");
    };

    hostSteps ("editor never opened");

    juce::Component parent;
    parent.setSize (1180, 720);
    parent.setTopLeftPosition (40, 40);
    parent.addToDesktop (0);
    parent.setVisible (true);
    pumpMessages (200); // this process's own message loop puts the host's window on the screen
    IPlugView* view = nullptr;
    host.call ("createView", [&] { view = host.controller->createView (Vst::ViewType::kEditor); });
    ASSERT_NE (view, nullptr);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (parent.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    loop = &frame;
    frame.run (std::chrono::milliseconds (300));

    hostSteps ("editor open");

    // A click of the editor's at a point of its own (the editor's units are pixels here).
    const auto click = [&] (int x, int y)
    {
        const auto at = parent.getScreenPosition();
        input.move (at.x + x, at.y + y);
        frame.run (std::chrono::milliseconds (60));
        input.button (1, true);
        frame.run (std::chrono::milliseconds (30));
        input.button (1, false);
        frame.run (std::chrono::milliseconds (60));
    };
    // Clicks until the plug-in's state moves (the editor may take a moment to be ready), for a few seconds.
    const auto clickUntilChanged = [&] (int x, int y, int seconds)
    {
        const auto before = stateValues (host.saveState());
        for (const auto end = Clock::now() + std::chrono::seconds (seconds); Clock::now() < end;)
        {
            click (x, y);
            for (int look = 0; look < 10; ++look)
            {
                if (differencesBetween (stateValues (host.saveState()), before) > 0)
                    return true;
                frame.run (std::chrono::milliseconds (50));
            }
        }
        return false;
    };

    EXPECT_TRUE (clickUntilChanged (737, 26, 20)) << "the click on >";
    reachesTheHost ("a preset from the editor");
    EXPECT_TRUE (clickUntilChanged (992, 26, 20)) << "the click on UNDO";
    reachesTheHost ("undo");
    EXPECT_TRUE (clickUntilChanged (1046, 26, 20)) << "the click on REDO";
    reachesTheHost ("redo");
    // A/B: B is empty at first and takes the sound as it is; a preset there, then A and B back again.
    click (883, 26);
    EXPECT_TRUE (clickUntilChanged (737, 26, 20)) << "the second click on >";
    EXPECT_TRUE (clickUntilChanged (851, 26, 20)) << "the click on A";
    reachesTheHost ("A");
    EXPECT_TRUE (clickUntilChanged (883, 26, 20)) << "the click on B";
    reachesTheHost ("B");

    view->removed();
    view->release();
    loop = nullptr;
    hostSteps ("editor closed again");

    audio.stop();
    host.setActive (false);
    for (const auto& problem : host.problems.all())
        ADD_FAILURE() << problem;
}
