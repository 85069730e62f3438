#include "log/thread_utilities.h"

namespace dravo {

namespace {

// The end marker's address: no item pushed by a caller can be this pointer.
char endMarkerStorage;
void* const kEndMarker = &endMarkerStorage;

}  // namespace

// --- EThreadStackFinalized ---------------------------------------------------------

EThreadStackFinalized::EThreadStackFinalized() : std::runtime_error("Stack is finalized") {}

// --- TThreadQueue ------------------------------------------------------------------

bool TThreadQueue::Finalized() const {
    std::lock_guard lock(mutex_);
    return finalized_;
}

void TThreadQueue::Push(void* data) {
    {
        std::lock_guard lock(mutex_);
        if (finalized_) throw EThreadStackFinalized();
        entries_.push_back(data);
    }
    entryAvailable_.notify_one();
}

bool TThreadQueue::Pop(void*& data) {
    std::unique_lock lock(mutex_);
    if (!finalized_) entryAvailable_.wait(lock, [this] { return !entries_.empty(); });
    if (finalized_ || entries_.front() == kEndMarker) {
        data = nullptr;
        // Pass the end on: the next consumer still waiting must wake as well.
        FinalizeLocked();
        lock.unlock();
        entryAvailable_.notify_all();
        return false;
    }
    data = entries_.front();
    entries_.pop_front();
    return true;
}

void TThreadQueue::Finalize() {
    {
        std::lock_guard lock(mutex_);
        FinalizeLocked();
    }
    entryAvailable_.notify_all();
}

void TThreadQueue::FinalizeLocked() {
    if (finalized_) return;
    entries_.push_back(kEndMarker);
    finalized_ = true;
}

// --- TSimpleThread -----------------------------------------------------------------

TSimpleThread::TSimpleThread(bool createSuspended, ExecuteEvent execute, bool freeOnTerminate)
    : execute_(std::move(execute)), freeOnTerminate_(freeOnTerminate) {
    if (!createSuspended) Start();
}

TSimpleThread::~TSimpleThread() {
    if (thread_.joinable()) {
        Terminate();
        thread_.join();
    }
}

void TSimpleThread::Start() {
    if (started_) throw std::logic_error("TSimpleThread: the thread has already been started");
    started_ = true;
    try {
        if (freeOnTerminate_) {
            // Nothing here may touch the object once the thread runs: it may already be gone.
            std::thread([this] { Run(); }).detach();
        } else {
            thread_ = std::thread([this] { Run(); });
        }
    } catch (...) {
        started_ = false;  // no thread was made
        throw;
    }
}

void TSimpleThread::WaitFor() {
    if (freeOnTerminate_) throw std::logic_error("TSimpleThread: a self-freeing thread cannot be waited for");
    if (thread_.joinable()) thread_.join();
}

void TSimpleThread::Run() {
    try {
        if (execute_) execute_(*this);
    } catch (...) {
        fatalException_ = std::current_exception();
    }
    if (freeOnTerminate_) delete this;
}

// --- TThreadPool -------------------------------------------------------------------

TThreadPool::TThreadPool(PoolEvent handler, int maxThreads)
    : handler_(std::move(handler)), queue_(std::make_unique<TThreadQueue>()) {
    if (maxThreads < 1) throw std::invalid_argument("TThreadPool: maxThreads must be at least 1");
    threads_.reserve(static_cast<std::size_t>(maxThreads));
    try {
        for (int i = 0; i < maxThreads; ++i)
            threads_.push_back(std::make_unique<TSimpleThread>(
                false, [this](TSimpleThread& thread) { HandleThreadExecute(thread); }, false));
    } catch (...) {
        // The workers already running wait in Pop(): release them before they are destroyed.
        Shutdown();
        throw;
    }
}

TThreadPool::~TThreadPool() { Shutdown(); }

void TThreadPool::Add(void* data) { queue_->Push(data); }

void TThreadPool::HandleThreadExecute(TSimpleThread& thread) {
    void* data = nullptr;
    // An item taken just as termination was asked for is dropped unhandled.
    while (queue_->Pop(data) && !thread.Terminated()) {
        try {
            handler_(data, thread);
        } catch (...) {
            // The item is lost; the worker goes on with the next one.
        }
    }
}

void TThreadPool::Shutdown() {
    queue_->Finalize();
    for (auto& thread : threads_) thread->Terminate();
    for (auto& thread : threads_) thread->WaitFor();
    threads_.clear();
    queue_.reset();
}

}  // namespace dravo
