#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class CancelToken;

// Runs the window's last command again by itself once typing pauses: one run
// at a time on a worker thread, so that the window keeps taking keys while it
// goes on. The next edit cancels it at once and nothing of it is shown; a run
// that goes on past its limit stops by itself.
class LiveSearch : public QObject {
    Q_OBJECT
public:
    // What shows a run's result, on the window's thread; empty when there is nothing to show.
    using Finish = std::function<void()>;
    // A run's work, on the worker thread. It must stop soon once the token is cancelled.
    using Work = std::function<Finish(CancelToken&)>;

    struct Hooks {
        // On the window's thread once the pause is over: reads what the run
        // needs and returns its work, or nothing when no run can start now.
        std::function<std::optional<Work>()> start;
        // The run went on past the limit and was stopped.
        std::function<void()> stopped;
    };

    explicit LiveSearch(Hooks hooks, QObject* parent = nullptr);
    ~LiveSearch() override; // cancels a run going on and waits for it
    LiveSearch(const LiveSearch&) = delete;
    LiveSearch& operator=(const LiveSearch&) = delete;

    // Off, edits start no run; turning it off cancels what is going on.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    // Something a run reads has changed: a run going on is cancelled and
    // forgotten, and a new one starts once the pause is over.
    void Edited();
    // Cancels a run going on and waits for its thread to end; nothing starts
    // by itself until the next edit. For a run the user asks for instead.
    void Stop();
    // A run was started and has not yet ended.
    bool Running() const { return m_worker.joinable(); }

    // The pause after the last edit and the longest a run may go on.
    void SetTimes(std::chrono::milliseconds pause, std::chrono::milliseconds limit);

private:
    void Start();
    void Ended(std::uint64_t run, std::uint64_t generation, const Finish& finish);
    void CancelRun();
    void Join();

    Hooks m_hooks;
    bool m_enabled = true;
    QTimer m_pause;
    QTimer m_limit;
    std::thread m_worker;
    std::shared_ptr<CancelToken> m_token;
    // Counts edits: a run's result is shown only while no edit came after its start.
    std::uint64_t m_generation = 0;
    std::uint64_t m_runs = 0;
    std::uint64_t m_workerRun = 0; // the run m_worker carries; 0 when none

    bool m_timedOut = false;
    bool m_startWhenFree = false;
};

// The pause after typing before a run starts by itself.
inline constexpr std::chrono::milliseconds kLivePause{200};
// A run that starts by itself stops after this long.
inline constexpr std::chrono::milliseconds kLiveLimit{2000};
