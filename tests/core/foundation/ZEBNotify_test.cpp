/*
 * Checks a change notifier that hands out tickets. Each subscriber gets a ticket through a handle
 * and sets before-change and after-change handlers on it; the notifier calls those handlers in
 * subscription order when it sends a message. The tests cover what stops delivery and what it
 * survives. They also cover the ways a ticket leaves: through its handle, through the ticket
 * itself, through ClearAllEvents, or when the notifier ends. The last tests have handlers that
 * change subscriptions or destroy the notifier while a message is running.
 */
#include "foundation/ZEBNotify.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quentiva {
namespace {

// Hangs handlers on a ticket that write "<name>:before" / "<name>:after" to a log
// and check that the sender is the expected notifier.
void Record(TZEBNotifyTicketHandle& ticket, const std::string& name, std::vector<std::string>& log,
            const TZEBNotify* expectedSender) {
    // The log is captured by reference and the name by value, so the log must outlive every send
    // that can reach these handlers.
    ticket->SetBeforeChangeEvent([&log, name, expectedSender](TZEBNotify* sender) {
        EXPECT_EQ(sender, expectedSender);
        log.push_back(name + ":before");
    });
    ticket->SetAfterChangeEvent([&log, name, expectedSender](TZEBNotify* sender) {
        EXPECT_EQ(sender, expectedSender);
        log.push_back(name + ":after");
    });
}

using Log = std::vector<std::string>;

TEST(ZEBNotify, DeliversInSubscriptionOrder) {
    TZEBNotify notify;
    Log log;
    auto a = notify.GetNotificationTicket("Tree");
    auto b = notify.GetNotificationTicket("Summary");
    auto c = notify.GetNotificationTicket("Charts");
    // Handlers are set in the order c, a, b, yet the log follows the order in which the tickets
    // were taken, so GetNotificationTicket decides the delivery order.
    Record(c, "c", log, &notify);
    Record(a, "a", log, &notify);
    Record(b, "b", log, &notify);
    EXPECT_EQ(a->ParentNotifyComponent(), &notify);
    notify.SendBeforeChangeMessage();
    notify.SendAfterChangeMessage();
    EXPECT_EQ(log, (Log{"a:before", "b:before", "c:before", "a:after", "b:after", "c:after"}));
}

TEST(ZEBNotify, DisabledNotifierCallsNoHandler) {
    TZEBNotify notify;
    Log log;
    auto a = notify.GetNotificationTicket("a");
    Record(a, "a", log, &notify);
    EXPECT_FALSE(notify.Disabled());
    // While the notifier is disabled, both messages are dropped rather than held back; once it is
    // enabled again, only the message sent afterwards is delivered.
    notify.SetDisabled(true);
    notify.SendBeforeChangeMessage();
    notify.SendAfterChangeMessage();
    EXPECT_TRUE(log.empty());
    notify.SetDisabled(false);
    notify.SendAfterChangeMessage();
    EXPECT_EQ(log, (Log{"a:after"}));
}

TEST(ZEBNotify, AfterChangeErrorsAreSwallowedAndDeliveryGoesOn) {
    TZEBNotify notify;
    Log log;
    auto first = notify.GetNotificationTicket("first");
    auto second = notify.GetNotificationTicket("second");
    auto third = notify.GetNotificationTicket("third");
    // One handler throws a std::runtime_error and another an int; both are caught inside the send,
    // and the third handler still runs.
    first->SetAfterChangeEvent([](TZEBNotify*) { throw std::runtime_error("refresh failed"); });
    second->SetAfterChangeEvent([](TZEBNotify*) { throw 42; });  // not even a std::exception
    Record(third, "third", log, &notify);
    EXPECT_NO_THROW(notify.SendAfterChangeMessage());
    EXPECT_EQ(log, (Log{"third:after"}));
}

TEST(ZEBNotify, BeforeChangeErrorStopsDeliveryAndReachesTheSender) {
    TZEBNotify notify;
    Log log;
    auto first = notify.GetNotificationTicket("first");
    auto second = notify.GetNotificationTicket("second");
    Record(first, "first", log, &notify);
    Record(second, "second", log, &notify);
    // This replaces the before handler that Record set on the first ticket, so it logs nothing.
    // Its throw reaches the caller, and the second ticket is never called.
    first->SetBeforeChangeEvent([](TZEBNotify*) { throw std::runtime_error("cannot change now"); });
    EXPECT_THROW(notify.SendBeforeChangeMessage(), std::runtime_error);
    EXPECT_TRUE(log.empty());
}

TEST(ZEBNotify, TicketsWithoutAHandlerAreSkipped) {
    TZEBNotify notify;
    int before = 0, after = 0;
    auto onlyAfter = notify.GetNotificationTicket("onlyAfter");
    auto none = notify.GetNotificationTicket("none");
    auto both = notify.GetNotificationTicket("both");
    onlyAfter->SetAfterChangeEvent([&](TZEBNotify*) { ++after; });
    both->SetBeforeChangeEvent([&](TZEBNotify*) { ++before; });
    both->SetAfterChangeEvent([&](TZEBNotify*) { ++after; });
    // An unset handler reads as false, and the send passes over that ticket without error.
    EXPECT_FALSE(onlyAfter->BeforeChangeEvent());
    notify.SendBeforeChangeMessage();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    notify.SendAfterChangeMessage();
    EXPECT_EQ(after, 2);
}

TEST(ZEBNotify, SubscriberNames) {
    struct Case {
        std::vector<std::string> Names;
        const char* List;
    };
    // A blank name is listed as the ticket's 1-based place. A name containing a space, a comma or
    // a quote is wrapped in quotes, with inner quotes doubled, and the names are joined by commas.
    const std::vector<Case> cases = {
        {{"", "", ""}, "1,2,3"},
        {{"Tree", "", "Charts"}, "Tree,2,Charts"},
        {{}, ""},
        {{"Main Window", "a,b", "say \"hi\""}, "\"Main Window\",\"a,b\",\"say \"\"hi\"\"\""},
    };
    for (const Case& c : cases) {
        TZEBNotify notify;
        // The handles are kept in the vector so the tickets stay subscribed until the list is
        // read.
        std::vector<TZEBNotifyTicketHandle> tickets;
        for (const std::string& name : c.Names) tickets.push_back(notify.GetNotificationTicket(name));
        EXPECT_EQ(notify.GetListOfSubscribers(), c.List);
    }
}

TEST(ZEBNotify, DeleteAndTidyUnsubscribes) {
    TZEBNotify notify;
    Log log;
    auto a = notify.GetNotificationTicket("a");
    auto b = notify.GetNotificationTicket("b");
    auto c = notify.GetNotificationTicket("c");
    Record(a, "a", log, &notify);
    Record(b, "b", log, &notify);
    Record(c, "c", log, &notify);
    // Deleting through the handle empties it and takes the ticket off the notifier's list; a
    // second call on the empty handle does nothing.
    b.DeleteAndTidy();
    EXPECT_FALSE(b);
    EXPECT_NO_THROW(b.DeleteAndTidy());  // twice is harmless
    EXPECT_EQ(notify.GetListOfSubscribers(), "a,c");
    {
        auto d = notify.GetNotificationTicket("d");
        Record(d, "d", log, &notify);
        EXPECT_EQ(notify.GetListOfSubscribers(), "a,c,d");
    }  // a subscriber that goes away unsubscribes
    EXPECT_EQ(notify.GetListOfSubscribers(), "a,c");
    notify.SendAfterChangeMessage();
    EXPECT_EQ(log, (Log{"a:after", "c:after"}));

    // the ticket's own DeleteAndTidy leaves an empty subscription behind its handle
    c->DeleteAndTidy();
    // Called on the ticket itself, DeleteAndTidy detaches it from the notifier and removes its
    // name, while the handle c still holds the ticket.
    EXPECT_EQ(c->ParentNotifyComponent(), nullptr);
    EXPECT_EQ(notify.GetListOfSubscribers(), "a");
}

TEST(ZEBNotify, TicketsOutliveTheirNotifier) {
    auto notify = std::make_unique<TZEBNotify>();
    Log log;
    auto a = notify->GetNotificationTicket("a");
    auto b = notify->GetNotificationTicket("b");
    Record(a, "a", log, notify.get());
    // Destroying the notifier detaches every ticket: a's parent becomes null, but its handlers
    // stay set.
    notify.reset();
    EXPECT_EQ(a->ParentNotifyComponent(), nullptr);
    EXPECT_TRUE(a->AfterChangeEvent());  // the ticket itself is still whole
    EXPECT_NO_THROW(a.DeleteAndTidy());
    EXPECT_FALSE(a);
    // b goes with its handle at the end of the test, also without a notifier
}

TEST(ZEBNotify, ClearAllEventsDetachesWithoutEmptyingTheList) {
    TZEBNotify notify;
    Log log;
    auto a = notify.GetNotificationTicket("a");
    auto b = notify.GetNotificationTicket("b");
    Record(a, "a", log, &notify);
    Record(b, "b", log, &notify);
    // ClearAllEvents detaches each ticket without removing its name, so the list still reads "a,b"
    // while sends reach no handler.
    notify.ClearAllEvents();
    EXPECT_EQ(a->ParentNotifyComponent(), nullptr);
    EXPECT_EQ(b->ParentNotifyComponent(), nullptr);
    EXPECT_EQ(notify.GetListOfSubscribers(), "a,b");
    notify.SendAfterChangeMessage();
    EXPECT_TRUE(log.empty());
    a.DeleteAndTidy();  // detached: frees itself, the notifier's list is not touched
    EXPECT_EQ(notify.GetListOfSubscribers(), "a,b");
}

TEST(ZEBNotify, RemovingATicketFromAnotherNotifierDoesNothing) {
    TZEBNotify one, two;
    auto a = one.GetNotificationTicket("a");
    auto b = two.GetNotificationTicket("b");
    // RemoveTicket leaves a ticket from another notifier alone, so b stays with two and one's list
    // is unchanged; a null ticket is ignored too.
    one.RemoveTicket(b.get());
    EXPECT_EQ(one.GetListOfSubscribers(), "a");
    EXPECT_EQ(b->ParentNotifyComponent(), &two);
    one.RemoveTicket(nullptr);
    EXPECT_EQ(one.GetListOfSubscribers(), "a");
}

TEST(ZEBNotify, HandlersMayChangeSubscriptionsDuringDelivery) {
    TZEBNotify notify;
    Log log;
    auto a = notify.GetNotificationTicket("a");
    auto b = notify.GetNotificationTicket("b");
    auto c = notify.GetNotificationTicket("c");
    // Declared before the handler so the lambda can fill it by reference and the new ticket
    // outlives the send.
    TZEBNotifyTicketHandle late;
    Record(b, "b", log, &notify);
    Record(c, "c", log, &notify);
    a->SetAfterChangeEvent([&](TZEBNotify* sender) {
        log.push_back("a:after");
        b.DeleteAndTidy();                                 // removed meanwhile: skipped
        a.DeleteAndTidy();                                 // its own ticket, while running
        late = sender->GetNotificationTicket("late");      // waits for the next message
        Record(late, "late", log, &notify);
    });
    // In the first send b is skipped because a removed it, a's deletion of its own ticket does not
    // break delivery, and late is not called. The second send delivers late after c.
    notify.SendAfterChangeMessage();
    EXPECT_EQ(log, (Log{"a:after", "c:after"}));
    log.clear();
    notify.SendAfterChangeMessage();
    EXPECT_EQ(log, (Log{"c:after", "late:after"}));
}

TEST(ZEBNotify, HandlerMayDestroyTheNotifier) {
    auto notify = std::make_unique<TZEBNotify>();
    Log log;
    auto a = notify->GetNotificationTicket("a");
    auto b = notify->GetNotificationTicket("b");
    a->SetAfterChangeEvent([&](TZEBNotify*) {
        log.push_back("a");
        notify.reset();
    });
    b->SetAfterChangeEvent([&](TZEBNotify*) { log.push_back("b"); });
    // The handler resets notify during delivery, so the send is made through a pointer copied
    // beforehand; delivery stops after a, and b is left with a null parent.
    TZEBNotify* raw = notify.get();
    raw->SendAfterChangeMessage();
    EXPECT_EQ(log, (Log{"a"}));
    EXPECT_EQ(b->ParentNotifyComponent(), nullptr);
}

TEST(ZEBNotify, HandlesMoveAndReplaceCleanly) {
    TZEBNotify notify;
    auto a = notify.GetNotificationTicket("a");
    // Moving hands the ticket over without subscribing again, so the list still holds a single
    // "a".
    TZEBNotifyTicketHandle moved = std::move(a);
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(notify.GetListOfSubscribers(), "a");
    // Assigning a new ticket to a handle releases the one it held, and assigning an empty handle
    // releases the last one, leaving the list empty.
    moved = notify.GetNotificationTicket("b");  // replacing a handle gives up its old ticket
    EXPECT_EQ(notify.GetListOfSubscribers(), "b");
    TZEBNotifyTicketHandle empty;
    moved = std::move(empty);
    EXPECT_EQ(notify.GetListOfSubscribers(), "");
}

}  // namespace
}  // namespace quentiva
