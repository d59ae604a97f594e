#pragma once
// A debug check for runs on a worker thread: while a sensitivity run works on a scheme,
// the scheme belongs to the run's thread and no other thread may read it. The run marks
// the scheme held (TSchemeHeldByRun) for as long as it works on it; the accessors the
// windows read the scheme through call CheckSchemeNotHeld. A failed check calls the
// installed handler; without one a debug build stops with the message and a release
// build lets it pass. While nothing is held the check is one atomic read.
#include <functional>
#include <string>

namespace quentiva {

class TQuenScheme;

class TSchemeHeldByRun {
public:
    // Marks the scheme held by the calling thread until destruction.
    explicit TSchemeHeldByRun(const TQuenScheme* scheme);
    ~TSchemeHeldByRun();
    TSchemeHeldByRun(const TSchemeHeldByRun&) = delete;
    TSchemeHeldByRun& operator=(const TSchemeHeldByRun&) = delete;

private:
    const TQuenScheme* fScheme;
};

// Fails when a run on another thread holds the scheme; `reader` names who reads it.
void CheckSchemeNotHeld(const TQuenScheme* scheme, const char* reader);

using TSchemeHoldHandler = std::function<void(const std::string& message)>;
// Replaces the handler of failed checks (empty: the default); returns the one before.
TSchemeHoldHandler SetSchemeHoldHandler(TSchemeHoldHandler handler);

}  // namespace quentiva
