/*
 * Keeps one process-wide list of (scheme, thread) holds behind a mutex, plus an atomic count of
 * its entries. Each TSchemeHeldByRun adds an entry when built and removes the newest matching
 * entry of its own thread when destroyed, so nested holds of one scheme unwind in order.
 * CheckSchemeNotHeld fails only when a thread other than the caller holds the scheme, and reports
 * the failure through the handler that SetSchemeHoldHandler installed.
 */
#include "sensitivity/SchemeHold.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace quentiva {

namespace {

struct THold {
    const TQuenScheme* Scheme;
    std::thread::id Thread;
};

struct THolds {
    std::mutex Mutex;
    std::vector<THold> List;
    TSchemeHoldHandler Handler;
    // Lets the check skip the lock while nothing is held.
    std::atomic<int> Count{0};
};

THolds& Holds() {
    static THolds holds;
    return holds;
}

}  // namespace

TSchemeHeldByRun::TSchemeHeldByRun(const TQuenScheme* scheme) : fScheme(scheme) {
    THolds& h = Holds();
    const std::lock_guard lock(h.Mutex);
    h.List.push_back({fScheme, std::this_thread::get_id()});
    // Count is republished after every change so that the unlocked read in the check sees the list
    // size.
    h.Count.store(static_cast<int>(h.List.size()), std::memory_order_release);
}

TSchemeHeldByRun::~TSchemeHeldByRun() {
    THolds& h = Holds();
    const std::lock_guard lock(h.Mutex);
    // The search runs from the back, so the newest entry of this thread is removed;
    // std::next(mine).base() is the forward iterator for the same element.
    const auto mine = std::find_if(h.List.rbegin(), h.List.rend(), [this](const THold& hold) {
        return hold.Scheme == fScheme && hold.Thread == std::this_thread::get_id();
    });
    if (mine != h.List.rend()) h.List.erase(std::next(mine).base());
    h.Count.store(static_cast<int>(h.List.size()), std::memory_order_release);
}

void CheckSchemeNotHeld(const TQuenScheme* scheme, const char* reader) {
    THolds& h = Holds();
    // A null scheme or an empty list returns at once, without taking the lock.
    if (scheme == nullptr || h.Count.load(std::memory_order_acquire) == 0) return;
    TSchemeHoldHandler handler;
    {
        const std::lock_guard lock(h.Mutex);
        const bool heldElsewhere = std::any_of(h.List.begin(), h.List.end(), [scheme](const THold& hold) {
            return hold.Scheme == scheme && hold.Thread != std::this_thread::get_id();
        });
        // A hold by the calling thread itself passes, since a run reads its own scheme.
        if (!heldElsewhere) return;
        // The handler is copied under the lock and called after the lock is released, so a handler
        // that calls SetSchemeHoldHandler does not deadlock.
        handler = h.Handler;
    }
    const std::string message =
        std::string(reader) + " read the scheme while a sensitivity run on another thread was working on it";
    if (handler) {
        handler(message);
        return;
    }
#ifndef NDEBUG
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
#endif
}

TSchemeHoldHandler SetSchemeHoldHandler(TSchemeHoldHandler handler) {
    THolds& h = Holds();
    const std::lock_guard lock(h.Mutex);
    // After the swap the parameter holds the previous handler, which is what the function returns.
    std::swap(h.Handler, handler);
    return handler;
}

}  // namespace quentiva
