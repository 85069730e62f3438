#pragma once
// Small threading building blocks for work that must leave the user-interface thread: a
// blocking queue of untyped pointers, a thread that runs one callback, and a pool of such
// threads that drains the queue through a handler.
//
// Built on std::thread, std::mutex and std::condition_variable rather than QThread: the
// workers need no Qt event loop, signals or object affinity, a blocking Pop() is exactly a
// condition variable wait, and the pieces then work the same in tests that run without a
// QCoreApplication.
//
// Shutting a pool down never waits for queued work: finalizing the queue releases every
// waiting worker at once and hands out nothing more, so whatever was still queued is left
// to its owner (the queue stores pointers and owns none of them).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dravo {

// Thrown by TThreadQueue::Push() once the queue has been finalized.
class EThreadStackFinalized : public std::runtime_error {
public:
    EThreadStackFinalized();
};

// A first-in first-out queue of pointers shared by any number of producers and consumers.
// Push() never blocks; Pop() blocks until an entry is there. Finalize() ends the queue for
// good: from then on every Pop() returns false at once, items still queued included, and
// every consumer blocked in Pop() is released.
//
// The queue owns none of the items: destroying it forgets what is still queued. It must
// not be destroyed while a consumer is still inside Pop().
class TThreadQueue {
public:
    TThreadQueue() = default;
    ~TThreadQueue() = default;
    TThreadQueue(const TThreadQueue&) = delete;
    TThreadQueue& operator=(const TThreadQueue&) = delete;

    bool Finalized() const;

    // Appends data (null is an item like any other). Throws EThreadStackFinalized after
    // Finalize().
    void Push(void* data);

    // Waits, without a time limit, for the next entry. True with the oldest item; false with
    // data = nullptr once the queue is finalized.
    bool Pop(void*& data);

    // Queues the end marker and marks the queue finalized; calling it again does no harm.
    void Finalize();

private:
    void FinalizeLocked();

    mutable std::mutex mutex_;
    std::condition_variable entryAvailable_;
    std::deque<void*> entries_;  // items, and the end marker once finalized
    bool finalized_ = false;
};

// A thread whose body calls one callback with the thread itself, then ends.
//
// The thread starts in the constructor unless createSuspended is set; Start() then runs it
// (once). Terminate() only raises a flag: the callback looks at Terminated() and leaves when
// it is set. WaitFor() joins the thread.
//
// An exception that leaves the callback ends the thread quietly; FatalException() holds it
// afterwards (read it after WaitFor()).
//
// freeOnTerminate: the object deletes itself when the callback has returned, so it must
// have been created with new, and the creator must not touch it once it runs (it may be gone
// by the time the constructor or Start() has returned). Such a thread cannot be waited for:
// WaitFor() throws std::logic_error. A self-freeing thread that never started is deleted by
// its owner like any other.
//
// Destroying a thread that is still running (freeOnTerminate off) asks it to terminate and
// waits for it.
class TSimpleThread {
public:
    using ExecuteEvent = std::function<void(TSimpleThread&)>;

    TSimpleThread(bool createSuspended, ExecuteEvent execute, bool freeOnTerminate);
    ~TSimpleThread();
    TSimpleThread(const TSimpleThread&) = delete;
    TSimpleThread& operator=(const TSimpleThread&) = delete;

    // Runs a suspended thread. Throws std::logic_error when the thread already started.
    void Start();

    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    bool FreeOnTerminate() const { return freeOnTerminate_; }

    // Waits until the callback has returned; at once when the thread never started.
    void WaitFor();

    std::exception_ptr FatalException() const { return fatalException_; }

private:
    void Run();

    ExecuteEvent execute_;
    const bool freeOnTerminate_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::exception_ptr fatalException_;
    std::thread thread_;
};

// maxThreads workers that take items off a queue the pool owns and pass each one to the
// handler, together with the worker's thread. Items are handled in the order they were
// added; with more than one worker several are handled at once.
//
// A handler that throws loses its item; the worker carries on with the next one.
//
// Destroying the pool finalizes the queue, asks every worker to terminate and waits for
// them: an item being handled is finished, items still queued are not handled (and not
// freed; they belong to whoever added them). A handler that runs long should look at
// thread.Terminated().
class TThreadPool {
public:
    using PoolEvent = std::function<void(void* data, TSimpleThread& thread)>;

    // Throws std::invalid_argument when maxThreads < 1.
    TThreadPool(PoolEvent handler, int maxThreads);
    ~TThreadPool();
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    // Queues data for a worker. Throws EThreadStackFinalized once the pool is shutting down.
    void Add(void* data);

private:
    void HandleThreadExecute(TSimpleThread& thread);
    void Shutdown();

    PoolEvent handler_;
    std::unique_ptr<TThreadQueue> queue_;
    std::vector<std::unique_ptr<TSimpleThread>> threads_;
};

}  // namespace dravo
