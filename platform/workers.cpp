/*
 * Runs batches of numbered pieces on threads that share one queue. A worker looks at the front
 * batch, takes one piece under that batch's own lock and runs it unlocked; the batch stays in
 * front until a worker finds nothing left to take. Wait takes pieces the same way, so a batch that
 * was never queued still finishes.
 */
#include "platform/workers.h"

#include <algorithm>

namespace plat {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int WorkerPool::ThreadsBeside(int most) {
#ifdef __EMSCRIPTEN__
    (void)most;
    return 0;
#else
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may give 0 when the count is unknown; the clamp turns the resulting -1
    // into 0.
    return std::clamp(cores - 1, 0, most);
#endif
}

std::shared_ptr<WorkBatch> WorkerPool::Start(int count, std::function<void(int)> piece) {
    auto batch = std::make_shared<WorkBatch>();
    batch->piece_ = std::move(piece);
    batch->count_ = count;
    if (threads_.empty() || count <= 0) return batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(batch);
    }
    wake_.notify_all();
    return batch;
}

void WorkerPool::Work() {
    for (;;) {
        std::shared_ptr<WorkBatch> batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Stopping wins over queued batches: pieces not yet taken are left to Wait.
            if (stopping_) return;
            batch = queue_.front();
        }
        if (!batch->RunOne()) {
            // Every piece of it is taken: the batch leaves the queue.
            std::lock_guard<std::mutex> lock(mutex_);
            // Several workers can find the same batch used up; without the comparison a later one
            // would pop the batch behind it.
            if (!queue_.empty() && queue_.front() == batch) queue_.pop_front();
        }
    }
}

bool WorkBatch::RunOne() {
    int i;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= count_) return false;
        i = next_++;
    }
    piece_(i);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
    }
    finished_.notify_all();
    return true;
}

bool WorkBatch::Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_ >= count_;
}

void WorkBatch::Wait() {
    while (RunOne()) {
    }
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_ >= count_; });
}

}  // namespace plat
