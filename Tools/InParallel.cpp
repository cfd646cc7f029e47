#include "InParallel.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>

namespace
{
// Starting a thread costs tens of microseconds, as much as the work of a
// small piece, so the threads are started once, at the first tasks, and
// then wait for more. They are never stopped: the run ends them as it ends.
// Only the pthread calls are used, which report failures instead of
// throwing; the mutex and the condition never need destroying.
class Workers
{
public:
    static Workers& Shared()
    {
        // Never destroyed: waiting threads may still use it as the run ends.
        static Workers* const workers = new Workers(ParallelThreads() - 1);
        return *workers;
    }

    void Run(std::size_t count, const std::function<void(std::size_t)>& task)
    {
        pthread_mutex_lock(&mutex);
        current = &task;
        taskCount = count;
        next.store(0);
        finished = 0;
        ++batch;
        pthread_cond_broadcast(&work);
        pthread_mutex_unlock(&mutex);

        const std::size_t ran = TakeTasks(task, count);

        // No thread may still be taking tasks when the next ones are set.
        pthread_mutex_lock(&mutex);
        finished += ran;
        while (finished < count || active > 0)
        {
            pthread_cond_wait(&done, &mutex);
        }
        current = nullptr;
        pthread_mutex_unlock(&mutex);
    }

private:
    explicit Workers(std::size_t threads)
    {
        for (std::size_t i = 0; i < threads; ++i)
        {
            pthread_t thread;
            if (pthread_create(&thread, nullptr, Work, this) == 0)
            {
                pthread_detach(thread);
            }
        }
    }

    static void* Work(void* self)
    {
        static_cast<Workers*>(self)->Wait();
        return nullptr;
    }

    void Wait()
    {
        unsigned long seen = 0;
        pthread_mutex_lock(&mutex);
        while (true)
        {
            while (batch == seen || current == nullptr)
            {
                pthread_cond_wait(&work, &mutex);
            }
            seen = batch;
            ++active;
            const std::function<void(std::size_t)>& task = *current;
            const std::size_t count = taskCount;
            pthread_mutex_unlock(&mutex);
            const std::size_t ran = TakeTasks(task, count);
            pthread_mutex_lock(&mutex);
            finished += ran;
            --active;
            if (finished == taskCount && active == 0)
            {
                pthread_cond_signal(&done);
            }
        }
    }

    // Runs tasks not yet taken until none is left; returns how many it ran.
    std::size_t TakeTasks(const std::function<void(std::size_t)>& task, std::size_t count)
    {
        std::size_t ran = 0;
        for (std::size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1))
        {
            task(index);
            ++ran;
        }
        return ran;
    }

    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t work = PTHREAD_COND_INITIALIZER;
    pthread_cond_t done = PTHREAD_COND_INITIALIZER;
    // The tasks being run, and which of them is the next to take.
    const std::function<void(std::size_t)>* current = nullptr;
    std::size_t taskCount = 0;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;
    // The threads taking tasks now, and the number of the newest tasks.
    std::size_t active = 0;
    unsigned long batch = 0;
};
}

std::size_t ParallelThreads()
{
    // Asked of the system once: small meshes ask for every pass.
    static const std::size_t threads = [] {
        cpu_set_t set;
        return sched_getaffinity(0, sizeof set, &set) != 0 ? std::size_t(1)
                                                           : static_cast<std::size_t>(std::clamp(CPU_COUNT(&set), 1, 8));
    }();
    return threads;
}

void InParallel(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count < 2)
    {
        for (std::size_t index = 0; index < count; ++index)
        {
            task(index);
        }
        return;
    }
    Workers::Shared().Run(count, task);
}
