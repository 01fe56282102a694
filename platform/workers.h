// Worker threads for work that may run beside the frame: a batch of
// independent pieces, taken by whichever worker is free, and waited for by
// whoever needs the outcome. The waiter runs the pieces no worker has taken
// yet itself, so a pool without threads (or a machine too busy to run them)
// still finishes every batch; what a piece computes never depends on which
// thread ran it or when.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

class WorkBatch;

class WorkerPool {
public:
    // `threads` workers (0: none, every batch runs when it is waited for).
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return static_cast<int>(threads_.size()); }
    // Starts piece(0) to piece(count - 1) on the workers, in any order and
    // any number at once. The batch keeps `piece` until every piece has run.
    std::shared_ptr<WorkBatch> Start(int count, std::function<void(int)> piece);
    // The workers a machine gives beside its main thread: one fewer than
    // its cores, at most `most`, none where there are no threads (the web).
    static int ThreadsBeside(int most);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<WorkBatch>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

class WorkBatch {
public:
    // True once every piece has run.
    bool Done();
    // Runs the pieces no worker has taken, then waits for the others.
    void Wait();

private:
    friend class WorkerPool;
    // Takes the next piece and runs it; false when none is left to take.
    bool RunOne();

    std::function<void(int)> piece_;
    int count_ = 0;
    int next_ = 0;  // the next piece to take
    int done_ = 0;  // the pieces finished
    std::mutex mutex_;
    std::condition_variable finished_;
};

}  // namespace plat
