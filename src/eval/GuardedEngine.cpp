#include "GuardedEngine.h"

#include <algorithm>
#include <array>
#include <exception>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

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
    std::uintptr_t top = 0; // the frame the work starts below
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
    job.top = here;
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

std::uintptr_t PageSize()
{
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// A stack mapped here rather than by the thread library, which may hand out
// a cached one: on fresh pages, the ones the run touched are exactly the
// resident ones, so its depth costs nothing while it runs.
class OwnStack {
public:
    explicit OwnStack(std::size_t size)
    {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                         -1, 0);
        if (p == MAP_FAILED)
            return;
        m_base = p;
        m_size = size;
        // A huge page would make one touched byte count as 2 MiB of stack.
        ::madvise(p, size, MADV_NOHUGEPAGE);
        ::mprotect(p, PageSize(), PROT_NONE);
    }
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;
    ~OwnStack()
    {
        if (m_base)
            ::munmap(m_base, m_size);
    }

    void* Base() const { return m_base; }
    std::size_t Size() const { return m_size; }

    // Bytes from top down to the lowest page touched below it. The pages
    // are asked for a megabyte at a time, from top down, until a stretch
    // with none touched: a frame never skips that much.
    std::size_t DepthBelow(std::uintptr_t top) const
    {
        const std::uintptr_t page = PageSize();
        const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(m_base) + page;
        if (top <= low)
            return 0;
        std::uintptr_t deepest = top & ~(page - 1);
        constexpr std::size_t kChunkPages = 256;
        std::array<unsigned char, kChunkPages> resident{};
        for (std::uintptr_t high = deepest; high > low;) {
            const std::uintptr_t from = high - std::min<std::uintptr_t>(high - low, kChunkPages * page);
            // An address inside the mapping, reached from its base rather than cast from an integer.
            void* const address =
                static_cast<unsigned char*>(m_base) + (from - reinterpret_cast<std::uintptr_t>(m_base));
            if (::mincore(address, high - from, resident.data()) != 0)
                break;
            const auto pages = static_cast<std::size_t>((high - from) / page);
            const auto* first = std::find_if(resident.begin(), resident.begin() + static_cast<std::ptrdiff_t>(pages),
                                             [](unsigned char r) { return (r & 1) != 0; });
            if (first == resident.begin() + static_cast<std::ptrdiff_t>(pages))
                break;
            deepest = from + static_cast<std::uintptr_t>(first - resident.begin()) * page;
            high = from;
        }
        return static_cast<std::size_t>(top - deepest);
    }

private:
    void* m_base = nullptr;
    std::size_t m_size = 0;
};

bool RunOnThread(Job& job, std::size_t stackBytes, const std::function<void()>& meanwhile, std::size_t* peakStack)
{
    OwnStack stack(stackBytes);
    if (!stack.Base())
        return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_t thread;
    bool started = pthread_attr_setstack(&attr, stack.Base(), stack.Size()) == 0 &&
                   pthread_create(&thread, &attr, ThreadMain, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started)
        return false;
    std::exception_ptr meanwhileError = RunMeanwhile(meanwhile);
    pthread_join(thread, nullptr);
    if (!job.error)
        job.error = meanwhileError;
    if (peakStack)
        *peakStack = stack.DepthBelow(job.top);
    return true;
}

} // namespace

void RunGuarded(const EngineLimits& limits, std::size_t reserveBytes, const std::function<void()>& work,
                const std::function<void()>& meanwhile, std::size_t* peakStack)
{
    if (peakStack)
        *peakStack = 0;
    Job job{&work, reserveBytes, limits.cancel, nullptr};
    // A machine that refuses the reservation (strict overcommit) gets the largest that it allows.
    bool ran = false;
    for (std::size_t size = limits.stackBytes; !ran && size >= (std::size_t{1} << 20); size /= 4)
        ran = RunOnThread(job, size, meanwhile, peakStack);
    if (!ran) {
        RunHere(job);
        std::exception_ptr meanwhileError = RunMeanwhile(meanwhile);
        if (!job.error)
            job.error = meanwhileError;
    }
    if (job.error)
        std::rethrow_exception(job.error);
}
