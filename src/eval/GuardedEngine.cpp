#include "GuardedEngine.h"

#include <exception>
#include <pthread.h>

namespace stack_guard {

void ThrowExhausted()
{
    if (t_token && t_token->IsCancelled())
        throw std::regex_error(std::regex_constants::error_complexity);
    throw std::regex_error(std::regex_constants::error_stack);
}

void ThrowIfCancelled()
{
    if (t_token && t_token->IsCancelled())
        throw std::regex_error(std::regex_constants::error_complexity);
}

} // namespace stack_guard

namespace {

struct Job {
    const std::function<void()>* work;
    std::size_t reserveBytes;
    CancelToken* cancel;
    std::exception_ptr error;
};

std::uintptr_t StackLow()
{
    pthread_attr_t attr;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<std::uintptr_t>(addr);
}

void RunHere(Job& job)
{
    std::uintptr_t low = StackLow();
    std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t savedLimit = stack_guard::t_limit.load(std::memory_order_relaxed);
    const CancelToken* savedToken = stack_guard::t_token;
    // Never less than a quarter of what is left, so that small stacks still work.
    std::size_t reserve = job.reserveBytes;
    if (low != 0 && here > low && reserve > (here - low) / 4 * 3)
        reserve = (here - low) / 4 * 3;
    stack_guard::t_limit.store(low == 0 ? 0 : low + reserve, std::memory_order_relaxed);
    stack_guard::t_token = job.cancel;
    if (job.cancel)
        job.cancel->Attach(&stack_guard::t_limit);
    try {
        (*job.work)();
    } catch (...) {
        job.error = std::current_exception();
    }
    if (job.cancel)
        job.cancel->Detach();
    stack_guard::t_token = savedToken;
    stack_guard::t_limit.store(savedLimit, std::memory_order_relaxed);
}

void* ThreadMain(void* arg)
{
    RunHere(*static_cast<Job*>(arg));
    return nullptr;
}

std::exception_ptr RunMeanwhile(const std::function<void()>& meanwhile)
{
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            return std::current_exception();
        }
    }
    return nullptr;
}

bool RunOnThread(Job& job, std::size_t stackBytes, const std::function<void()>& meanwhile)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_t thread;
    bool started =
        pthread_attr_setstacksize(&attr, stackBytes) == 0 && pthread_create(&thread, &attr, ThreadMain, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started)
        return false;
    std::exception_ptr meanwhileError = RunMeanwhile(meanwhile);
    pthread_join(thread, nullptr);
    if (!job.error)
        job.error = meanwhileError;
    return true;
}

} // namespace

void RunGuarded(const EngineLimits& limits, std::size_t reserveBytes, const std::function<void()>& work,
                const std::function<void()>& meanwhile)
{
    Job job{&work, reserveBytes, limits.cancel, nullptr};
    // A machine that refuses the reservation (strict overcommit) gets the largest that it allows.
    bool ran = false;
    for (std::size_t size = limits.stackBytes; !ran && size >= (std::size_t{1} << 20); size /= 4)
        ran = RunOnThread(job, size, meanwhile);
    if (!ran) {
        RunHere(job);
        std::exception_ptr meanwhileError = RunMeanwhile(meanwhile);
        if (!job.error)
            job.error = meanwhileError;
    }
    if (job.error)
        std::rethrow_exception(job.error);
}
