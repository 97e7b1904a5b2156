#include "LiveSearch.h"

#include "eval/Cancellation.h"

#include <system_error>
#include <utility>

LiveSearch::LiveSearch(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kLivePause);
    connect(&m_pause, &QTimer::timeout, this, &LiveSearch::Start);
    m_limit.setSingleShot(true);
    m_limit.setInterval(kLiveLimit);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (!Running() || !m_token)
            return;
        m_timedOut = true;
        m_token->Cancel();
    });
}

LiveSearch::~LiveSearch()
{
    Stop();
}

void LiveSearch::SetTimes(std::chrono::milliseconds pause, std::chrono::milliseconds limit)
{
    m_pause.setInterval(pause);
    m_limit.setInterval(limit);
}

void LiveSearch::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        m_pause.stop();
        m_startWhenFree = false;
        CancelRun();
    }
}

void LiveSearch::Edited()
{
    if (!m_enabled)
        return;
    CancelRun();
    m_pause.start();
}

void LiveSearch::Stop()
{
    m_pause.stop();
    m_startWhenFree = false;
    CancelRun();
    Join();
}

void LiveSearch::CancelRun()
{
    ++m_generation;
    m_limit.stop();
    m_timedOut = false;
    if (m_token)
        m_token->Cancel();
}

void LiveSearch::Join()
{
    if (m_worker.joinable())
        m_worker.join();
    m_workerRun = 0;
}

void LiveSearch::Start()
{
    // A cancelled run may still be finishing a compile, which no cancel
    // interrupts: the next one waits for it instead of running beside it.
    if (Running()) {
        m_startWhenFree = true;
        return;
    }
    m_startWhenFree = false;
    std::optional<Work> work = m_hooks.start ? m_hooks.start() : std::nullopt;
    if (!work)
        return;
    auto token = std::make_shared<CancelToken>();
    m_token = token;
    m_timedOut = false;
    const std::uint64_t run = ++m_runs;
    const std::uint64_t generation = m_generation;
    auto job = [this, token, run, generation, work = std::move(*work)] {
        Finish finish;
        try {
            finish = work(*token);
        } catch (...) {
            // A run that fails shows nothing; the same command asked for shows why.
        }
        if (token->IsCancelled())
            finish = nullptr; // its result is freed here, not on the window's thread
        QMetaObject::invokeMethod(
            this, [this, run, generation, finish] { Ended(run, generation, finish); }, Qt::QueuedConnection);
    };
    try {
        m_worker = std::thread(job);
    } catch (const std::system_error&) {
        return; // no thread to spare: the user's own Search still works
    }
    m_workerRun = run;
    m_limit.start();
}

void LiveSearch::Ended(std::uint64_t run, std::uint64_t generation, const Finish& finish)
{
    if (run != m_workerRun)
        return; // its thread was waited for already
    Join();
    const bool current = generation == m_generation;
    if (current) {
        m_limit.stop();
        if (m_timedOut) {
            m_timedOut = false;
            if (m_hooks.stopped)
                m_hooks.stopped();
        } else if (finish) {
            finish();
        }
    }
    if (m_startWhenFree)
        Start();
}
