/*
 * Runs a job's tasks on a fixed set of threads together with the calling thread. The caller posts
 * a Job that lives on its own stack, wakes helpers and drains tasks beside them, then waits until
 * all tasks are finished and no helper holds the job. The mutex guards the job pointer and its
 * counters, and is released only while a task runs or a thread waits.
 */
#include "platform/core/WorkerPool.h"

#include <QDebug>

#include <algorithm>
#include <system_error>
#ifdef __linux__
#include <sched.h>
#endif

namespace platform {
namespace {

void runInline(int tasks, WorkerPool::Task task, void* context) {
    for (int i = 0; i < tasks; ++i)
        task(context, i);
}

} // namespace

int WorkerPool::cores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(cores() - 1);
    return pool;
}

WorkerPool::WorkerPool(int workers)
    : _wanted(std::max(0, workers)) {}

WorkerPool::~WorkerPool() {
    {
        // Set under the lock, so a worker about to sleep cannot miss it between its check and its
        // wait.
        const std::scoped_lock lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& thread : _threads)
        thread.join();
}

void WorkerPool::start() {
    _threads.reserve(static_cast<std::size_t>(_wanted));
    try {
        // Each thread captures `_posted` before run() raises it, so the job being posted counts as
        // new to it.
        while (static_cast<int>(_threads.size()) < _wanted)
            _threads.emplace_back([this, seen = _posted] { work(seen); });
    } catch (const std::system_error& error) {
        // Fewer workers only make jobs slower: go on with those that started.
        qWarning() << "[WorkerPool] started" << _threads.size() << "of" << _wanted
                   << "workers:" << error.what();
    }
}

void WorkerPool::run(int tasks, Task task, void* context) {
    if (tasks <= 1 || _wanted == 0) {
        runInline(tasks, task, context);
        return;
    }
    std::unique_lock lock(_mutex);
    // A task of the running job asking for parallel work lands here too.
    if (_job != nullptr || _stopping) {
        lock.unlock();
        runInline(tasks, task, context);
        return;
    }
    if (_threads.empty()) start();
    Job job{task, context, tasks};
    _job = &job;
    ++_posted;
    // The caller takes tasks too: 4 tasks with 7 workers wake 3.
    const int helpers = std::min(tasks - 1, static_cast<int>(_threads.size()));
    for (int i = 0; i < helpers; ++i)
        _wake.notify_one();
    drain(job, lock);
    // Helpers still inside the job read it under the lock: it must outlive them.
    _jobEnded.wait(lock, [&] { return job.finished == job.tasks && job.helpers == 0; });
    _job = nullptr;
}

void WorkerPool::work(std::uint64_t joined) {
    std::unique_lock lock(_mutex);
    for (;;) {
        // A job stays in `_job` until its last task ends; comparing the counts keeps a worker that
        // has drained it from joining again in a busy loop.
        _wake.wait(lock, [&] { return _stopping || (_job != nullptr && _posted != joined); });
        if (_stopping) return;
        joined = _posted;
        Job& job = *_job;
        ++job.helpers;
        drain(job, lock);
        if (--job.helpers == 0) _jobEnded.notify_one();
    }
}

void WorkerPool::drain(Job& job, std::unique_lock<std::mutex>& lock) {
    while (job.next < job.tasks) {
        const int index = job.next++;
        lock.unlock();
        job.task(job.context, index);
        lock.lock();
        if (++job.finished == job.tasks) _jobEnded.notify_one();
    }
}

} // namespace platform
