// While a run works on a scheme on its own thread, a read of that scheme from any other
// thread fails the check; the run's own thread, other schemes and the time after the
// run pass.
#include "sensitivity/SchemeHold.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "components/QuenUnitManager.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/dmSensitivityManager.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;

// Records failed checks instead of stopping, for the length of a test.
class TRecordedFailures {
public:
    TRecordedFailures() {
        fPrevious = SetSchemeHoldHandler([this](const std::string& message) {
            const std::lock_guard lock(fMutex);
            fMessages.push_back(message);
        });
    }
    ~TRecordedFailures() { SetSchemeHoldHandler(fPrevious); }
    TRecordedFailures(const TRecordedFailures&) = delete;
    TRecordedFailures& operator=(const TRecordedFailures&) = delete;
    std::vector<std::string> Messages() {
        const std::lock_guard lock(fMutex);
        return fMessages;
    }

private:
    std::mutex fMutex;
    std::vector<std::string> fMessages;
    TSchemeHoldHandler fPrevious;
};

TEST(SchemeHold, OnlyTheRunsOwnThreadMayReadTheSchemeWhileTheRunHoldsIt) {
    const TFormatSettingsScope format;
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one after another");
        TQuenScheme scheme, other;
        scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
        TSensitivityDM runner;
        runner.SetScheme(&scheme);
        runner.SetParallel(parallel);
        runner.SetThreadCount(2);
        TRecordedFailures failures;

        // The run stops at its first report of finished combinations until this thread has read.
        std::mutex mutex;
        std::condition_variable changed;
        bool waiting = false, read = false;
        bool paused = false;  // the run's thread only
        TSensitivityProgress progress;
        progress.OnProgress = [&](int, int position) {
            // A parallel run may report several combinations at once.
            if (position == 0 || paused) return;
            paused = true;
            CheckSchemeNotHeld(&scheme, "The run's own thread");
            std::unique_lock lock(mutex);
            waiting = true;
            changed.notify_all();
            changed.wait(lock, [&] { return read; });
        };
        TSensitivityRunResult result;
        std::thread worker([&] {
            result = runner.DoSensitivityCalc(&scheme.UnitManager(), sen_All_Units_Sale_Value, stype_Percentage,
                                              0.05, 2, progress);
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return waiting; });
        }
        CheckSchemeNotHeld(&other, "A reader of another scheme");
        EXPECT_TRUE(failures.Messages().empty());
        CheckSchemeNotHeld(&scheme, "The window's timer");
        {
            const std::lock_guard lock(mutex);
            read = true;
        }
        changed.notify_all();
        worker.join();
        EXPECT_EQ(result.Recorded, 5);

        // Released when the run ended.
        CheckSchemeNotHeld(&scheme, "A reader after the run");
        EXPECT_EQ(failures.Messages(),
                  std::vector<std::string>{"The window's timer read the scheme while a sensitivity run on another "
                                           "thread was working on it"});
    }
}

TEST(SchemeHold, ARunThatFailsReleasesTheScheme) {
    const TFormatSettingsScope format;
    TQuenScheme scheme;
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    TSensitivityDM runner;
    runner.SetScheme(&scheme);
    TRecordedFailures failures;
    std::thread worker([&] {
        // Below -100% for every unit: refused once the run holds the scheme.
        EXPECT_ANY_THROW(runner.DoSensitivityCalc(&scheme.UnitManager(), sen_All_Units_Sale_Value, stype_Percentage,
                                                  0.5, 8));
    });
    worker.join();
    CheckSchemeNotHeld(&scheme, "A reader after the run");
    EXPECT_TRUE(failures.Messages().empty());
}

}  // namespace
}  // namespace quentiva
