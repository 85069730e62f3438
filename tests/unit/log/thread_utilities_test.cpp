/*
 * Exercises a blocking queue of void pointers, a callback thread and a pool of worker threads
 * built on both, mostly across real threads. The queue hands items out oldest first, and Finalize
 * both releases every Pop waiting on it and makes later Pushes throw. Each thread runs one
 * callback, may start suspended or free itself, keeps any exception the body throws and exposes a
 * terminate flag that the body polls. The pool feeds added items to its workers' handler, and its
 * destructor decides what happens to queued items. Waits poll with a generous deadline and count
 * results in atomics or under a mutex, so a hang turns into a failure instead of a stuck run.
 */
#include "log/thread_utilities.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dravo {
namespace {

using namespace std::chrono_literals;

// Generous: these waits only end early when the awaited thing happens.
constexpr auto kDeadline = 20s;

// Polls every millisecond and returns true as soon as pred holds. It returns false only once
// kDeadline has passed, without checking pred a final time.
template <typename Pred>
bool WaitUntil(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// --- TThreadQueue ------------------------------------------------------------------

TEST(ThreadQueueTest, HandsOutItemsOldestFirstNullIncluded) {
    TThreadQueue queue;
    int a = 0, b = 0;
    queue.Push(&a);
    queue.Push(nullptr);
    queue.Push(&b);

    for (void* expected : {static_cast<void*>(&a), static_cast<void*>(nullptr), static_cast<void*>(&b)}) {
        // The slot is preset to an address that was never pushed, so a Pop that did not write into
        // it would fail the comparison. The null item comes back with true, so the return value,
        // not the pointer, marks the end of the queue.
        void* data = &queue;
        ASSERT_TRUE(queue.Pop(data));
        EXPECT_EQ(data, expected);
    }
}

TEST(ThreadQueueTest, OneFinalizeReleasesEveryBlockedConsumer) {
    constexpr int kConsumers = 4;
    // Shared with the consumers, so that a consumer left blocked can be abandoned safely.
    struct Shared {
        // Each consumer holds a shared_ptr copy, so a consumer that is detached while still
        // blocked keeps the queue and arrays alive after the test returns.
        TThreadQueue queue;
        std::atomic<int> entered{0}, returned{0};
        std::array<bool, kConsumers> popped{};
        std::array<void*, kConsumers> data{};
    };
    auto shared = std::make_shared<Shared>();

    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c)
        consumers.emplace_back([shared, c] {
            // Preset to non-null, so that check 473 proves Pop wrote nullptr when Finalize
            // released it.
            shared->data[c] = shared.get();  // Pop must clear it
            ++shared->entered;
            shared->popped[c] = shared->queue.Pop(shared->data[c]);
            ++shared->returned;
        });
    ASSERT_TRUE(WaitUntil([&] { return shared->entered.load() == kConsumers; }));
    // entered counts threads about to call Pop, not threads inside it, so this pause only makes a
    // blocked Pop likely.
    std::this_thread::sleep_for(50ms);  // most likely all are inside Pop() by now
    EXPECT_EQ(shared->returned.load(), 0);

    shared->queue.Finalize();
    if (!WaitUntil([&] { return shared->returned.load() == kConsumers; })) {
        // Destroying a joinable std::thread calls std::terminate, so blocked consumers are
        // detached before FAIL returns.
        for (auto& t : consumers) t.detach();
        FAIL() << kConsumers - shared->returned.load() << " consumers left blocked in Pop()";
    }
    for (auto& t : consumers) t.join();

    for (int c = 0; c < kConsumers; ++c) {
        EXPECT_FALSE(shared->popped[c]);
        EXPECT_EQ(shared->data[c], nullptr);
    }
}

TEST(ThreadQueueTest, EveryItemFromSeveralProducersReachesExactlyOneConsumer) {
    constexpr int kProducers = 4, kPerProducer = 500, kConsumers = 3;
    std::array<int, kProducers * kPerProducer> items{};
    std::array<std::atomic<int>, kProducers * kPerProducer> taken{};
    std::atomic<int> total{0};
    TThreadQueue queue;

    // Consumers first, so most Pops wait on an empty queue.
    std::vector<std::thread> threads;
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            void* data = nullptr;
            while (queue.Pop(data)) {
                // The item's index is its distance from the start of the array. For example,
                // &items[7] counts for index 7.
                ++taken[static_cast<int*>(data) - items.data()];
                ++total;
            }
        });
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            // Producer p pushes items p*500 through p*500+499; producer 2, for example, pushes
            // 1000 through 1499.
            for (int i = 0; i < kPerProducer; ++i) queue.Push(&items[p * kPerProducer + i]);
        });

    EXPECT_TRUE(WaitUntil([&] { return total.load() == static_cast<int>(items.size()); }));
    // Finalize comes only after all 2000 items are counted. It ends each consumer's Pop loop;
    // joining without it would block on consumers still waiting in Pop.
    queue.Finalize();
    for (auto& t : threads) t.join();

    // A count of 0 means an item was lost and 2 means it was handed out twice.
    for (std::size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i].load(), 1) << "item " << i;
}

TEST(ThreadQueueTest, AfterFinalizeQueuedItemsStayAndPushThrows) {
    TThreadQueue queue;
    int a = 0, b = 0;
    queue.Push(&a);
    queue.Push(&b);
    EXPECT_FALSE(queue.Finalized());

    queue.Finalize();
    EXPECT_TRUE(queue.Finalized());
    // Every Pop returns at once, again and again, and never hands out a queued item.
    for (int i = 0; i < 3; ++i) {
        void* data = &a;
        EXPECT_FALSE(queue.Pop(data));
        EXPECT_EQ(data, nullptr);
    }

    try {
        queue.Push(&a);
        FAIL() << "Push after Finalize did not throw";
    } catch (const EThreadStackFinalized& e) {
        EXPECT_STREQ(e.what(), "Stack is finalized");
    }
    // The same exception is also caught as std::runtime_error.
    EXPECT_THROW(queue.Push(nullptr), std::runtime_error);

    queue.Finalize();  // a second Finalize is harmless
    void* data = &a;
    EXPECT_FALSE(queue.Pop(data));
}

// --- TSimpleThread -----------------------------------------------------------------

TEST(SimpleThreadTest, RunsTheCallbackWithItselfAtOnce) {
    TSimpleThread* seen = nullptr;
    // The arguments are suspended, callback and free-on-terminate. Here the thread starts at once
    // and the owner keeps it.
    TSimpleThread thread(false, [&](TSimpleThread& self) { seen = &self; }, false);
    thread.WaitFor();
    EXPECT_EQ(seen, &thread);
    EXPECT_EQ(thread.FatalException(), nullptr);
}

TEST(SimpleThreadTest, SuspendedThreadRunsOnlyOnStartAndOnlyOnce) {
    int runs = 0;
    TSimpleThread thread(true, [&](TSimpleThread&) { ++runs; }, false);
    // WaitFor returns at once on a thread that was never started.
    thread.WaitFor();  // nothing to wait for yet
    EXPECT_EQ(runs, 0);

    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(runs, 1);
    // A thread runs only once: a second Start throws.
    EXPECT_THROW(thread.Start(), std::logic_error);
}

TEST(SimpleThreadTest, TerminateAsksTheBodyToLeave) {
    std::atomic<bool> running{false};
    TSimpleThread thread(
        false,
        [&](TSimpleThread& self) {
            running = true;
            while (!self.Terminated()) std::this_thread::sleep_for(1ms);
        },
        false);
    ASSERT_TRUE(WaitUntil([&] { return running.load(); }));
    EXPECT_FALSE(thread.Terminated());

    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Terminated());
}

TEST(SimpleThreadTest, DestroyingARunningThreadTerminatesAndWaitsForIt) {
    std::atomic<bool> running{false}, left{false};
    auto thread = std::make_unique<TSimpleThread>(
        false,
        [&](TSimpleThread& self) {
            running = true;
            while (!self.Terminated()) std::this_thread::sleep_for(1ms);
            // The body keeps running a while after it sees the flag, so left is true only if the
            // destructor waited for it to finish.
            std::this_thread::sleep_for(20ms);  // still busy when asked to stop
            left = true;
        },
        false);
    ASSERT_TRUE(WaitUntil([&] { return running.load(); }));

    // Destruction sets Terminated and joins the thread; left being true proves it waited.
    thread.reset();
    EXPECT_TRUE(left.load());
}

TEST(SimpleThreadTest, AnExceptionFromTheBodyEndsTheThreadAndIsKept) {
    // The exception ends the body and is kept as an exception_ptr, which can be read after
    // WaitFor.
    TSimpleThread thread(false, [](TSimpleThread&) { throw std::runtime_error("no device"); }, false);
    thread.WaitFor();
    ASSERT_NE(thread.FatalException(), nullptr);
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no device");
    }
}

TEST(SimpleThreadTest, SelfFreeingThreadDeletesItselfWhenTheBodyReturns) {
    // The callback is held by the thread object, so whatever it captured goes with it.
    struct Witness {
        // The destructor fulfils the promise. The callback holds the only shared_ptr to the
        // Witness, so the promise is fulfilled once the thread object destroys its callback.
        explicit Witness(std::promise<void>* g) : gone(g) {}
        ~Witness() { gone->set_value(); }
        std::promise<void>* gone;
    };
    std::promise<void> gone;
    std::atomic<bool> ran{false};
    // The pointer is dropped on purpose: the thread deletes itself, and the test can only see that
    // through the Witness.
    new TSimpleThread(
        false, [&ran, w = std::make_shared<Witness>(&gone)](TSimpleThread&) { ran = true; }, true);

    EXPECT_EQ(gone.get_future().wait_for(kDeadline), std::future_status::ready);
    EXPECT_TRUE(ran.load());
}

TEST(SimpleThreadTest, SelfFreeingThreadCannotBeWaitedFor) {
    // The thread is suspended and self-freeing, so it never runs. WaitFor is refused, and the
    // owner must delete the thread itself.
    auto* thread = new TSimpleThread(true, [](TSimpleThread&) {}, true);
    EXPECT_TRUE(thread->FreeOnTerminate());
    EXPECT_THROW(thread->WaitFor(), std::logic_error);
    delete thread;  // never started: its owner frees it
}

// --- TThreadPool -------------------------------------------------------------------

TEST(ThreadPoolTest, RefusesAPoolWithoutWorkers) {
    EXPECT_THROW(TThreadPool([](void*, TSimpleThread&) {}, 0), std::invalid_argument);
}

TEST(ThreadPoolTest, EveryAddedItemIsHandledOnce) {
    constexpr int kItems = 300;
    std::array<int, kItems> items{};
    std::array<std::atomic<int>, kItems> handled{};
    std::atomic<int> total{0};

    // The handler receives the item and the worker running it; three workers share the 300 items.
    TThreadPool pool(
        [&](void* data, TSimpleThread&) {
            ++handled[static_cast<int*>(data) - items.data()];
            ++total;
        },
        3);
    for (int& item : items) pool.Add(&item);

    ASSERT_TRUE(WaitUntil([&] { return total.load() == kItems; }));
    for (int i = 0; i < kItems; ++i) EXPECT_EQ(handled[i].load(), 1) << "item " << i;
}

TEST(ThreadPoolTest, EachWorkerHandlesAnItemAtTheSameTime) {
    constexpr int kWorkers = 3;
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, metAll = 0;

    TThreadPool pool(
        [&](void*, TSimpleThread&) {
            std::unique_lock lock(mutex);
            ++inside;
            changed.notify_all();
            if (changed.wait_for(lock, kDeadline, [&] { return inside == kWorkers; })) ++metAll;
        },
        kWorkers);
    for (int i = 0; i < kWorkers; ++i) pool.Add(nullptr);

    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, kDeadline, [&] { return inside == kWorkers; }));
    lock.unlock();
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard g(mutex);
        return metAll == kWorkers;
    }));
}

TEST(ThreadPoolTest, AHandlerThatThrowsLosesOnlyItsItem) {
    enum Kind { ThrowsStd, ThrowsOther, Fine };
    std::array<Kind, 4> items{ThrowsStd, Fine, ThrowsOther, Fine};
    std::mutex mutex;
    std::vector<int> done;

    // With a single worker the items are handled in turn. Entries 1 and 3 both being recorded
    // shows that the worker outlives both a std::exception and a thrown int.
    TThreadPool pool(
        [&](void* data, TSimpleThread&) {
            const Kind kind = *static_cast<Kind*>(data);
            if (kind == ThrowsStd) throw std::runtime_error("cannot handle");
            if (kind == ThrowsOther) throw 42;
            std::lock_guard lock(mutex);
            done.push_back(static_cast<int>(static_cast<Kind*>(data) - items.data()));
        },
        1);
    for (Kind& item : items) pool.Add(&item);

    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return done.size() == 2;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(done, (std::vector<int>{1, 3}));
}

TEST(ThreadPoolTest, DestroyingFinishesTheItemInHandAndSkipsTheQueuedOnes) {
    std::array<int, 3> items{0, 1, 2};
    std::atomic<bool> firstStarted{false}, firstFinished{false};
    std::mutex mutex;
    std::set<int> handled;

    // With one worker, item 0 spins until the pool's destruction sets Terminated, while items 1
    // and 2 wait in the queue behind it.
    auto pool = std::make_unique<TThreadPool>(
        [&](void* data, TSimpleThread& thread) {
            const int item = *static_cast<int*>(data);
            if (item == 0) {
                firstStarted = true;
                // Busy until the pool is being destroyed.
                while (!thread.Terminated()) std::this_thread::sleep_for(1ms);
                firstFinished = true;
            }
            std::lock_guard lock(mutex);
            handled.insert(item);
        },
        1);
    for (int& item : items) pool->Add(&item);
    ASSERT_TRUE(WaitUntil([&] { return firstStarted.load(); }));

    // Returns only after item 0 has finished. Items 1 and 2 are never handed to the handler.
    pool.reset();
    EXPECT_TRUE(firstFinished.load());
    EXPECT_EQ(handled, (std::set<int>{0}));
}

TEST(ThreadPoolTest, DestroyingAnIdlePoolReleasesItsWaitingWorkers) {
    std::atomic<int> handled{0};
    auto pool = std::make_unique<TThreadPool>([&](void*, TSimpleThread&) { ++handled; }, 4);
    pool->Add(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return handled.load() == 1; }));

    pool.reset();  // returns only once all four workers have left Pop()
    // Releasing the idle workers handles no further item.
    EXPECT_EQ(handled.load(), 1);
}

}  // namespace
}  // namespace dravo
