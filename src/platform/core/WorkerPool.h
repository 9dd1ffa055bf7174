#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The process's one set of worker threads, started on first use and joined at
// exit. A job is a number of tasks that the workers and the calling thread
// take one at a time until none is left; run() returns once all have ended.
//
// One job runs at a time. A job asked for while another is running (from a
// task of the running job, or from another thread) runs its tasks on the
// asking thread, in order: nested parallel code never waits on workers that
// are busy with its own caller, so it cannot deadlock.
class WorkerPool {
public:
    // Runs task(context, index) for every index in [0, tasks). The task must
    // not throw.
    using Task = void (*)(void* context, int index);

    // The cores this process may run on (taskset and cgroups narrow them).
    static int cores();

    // The pool of the process: one worker fewer than the cores the process
    // may run on when it is first used, since the caller works too.
    static WorkerPool& shared();

    // Starts no thread until the first job that needs one.
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void run(int tasks, Task task, void* context);

private:
    struct Job {
        Task task;
        void* context;
        int tasks;
        int next = 0;     // the next task to take
        int finished = 0; // tasks done
        int helpers = 0;  // workers that joined the job and have not yet left it
    };

    void start();
    // A worker's loop; `joined` is the count of jobs posted before it started.
    void work(std::uint64_t joined);
    // Takes and runs tasks of `job` until none is left; `lock` holds _mutex
    // on entry and on return.
    void drain(Job& job, std::unique_lock<std::mutex>& lock);

    const int _wanted;
    std::mutex _mutex;
    std::condition_variable _wake;     // workers: a job was posted, or stop
    std::condition_variable _jobEnded; // the caller: a task ended, or a helper left
    Job* _job = nullptr;
    std::uint64_t _posted = 0; // counts the jobs posted, so a worker joins each at most once
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace platform
