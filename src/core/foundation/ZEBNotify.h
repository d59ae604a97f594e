#pragma once
// Publish and subscribe between the application manager and the views. A notifier
// delivers a before-change and an after-change message to its subscribers, in the
// order in which they subscribed, on the calling thread.
//
// Ownership: a subscriber owns its ticket through a TZEBNotifyTicketHandle. Giving up
// the handle (DeleteAndTidy, reset or destruction) unsubscribes it from its notifier
// if that still exists. A notifier that goes first detaches its tickets, which then
// live on until their handles go. Either order leaves nothing dangling or leaked.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quentiva {

class TZEBNotify;

// A handler receives the notifier that sends.
using TZEBNotifyEvent = std::function<void(TZEBNotify*)>;

class TZEBNotifyTicket {
public:
    TZEBNotifyTicket(const TZEBNotifyTicket&) = delete;
    TZEBNotifyTicket& operator=(const TZEBNotifyTicket&) = delete;

    const TZEBNotifyEvent& AfterChangeEvent() const { return fAfterChangeEvent; }
    const TZEBNotifyEvent& BeforeChangeEvent() const { return fBeforeChangeEvent; }
    void SetAfterChangeEvent(TZEBNotifyEvent handler) { fAfterChangeEvent = std::move(handler); }
    void SetBeforeChangeEvent(TZEBNotifyEvent handler) { fBeforeChangeEvent = std::move(handler); }

    // The notifier the ticket belongs to; none once that notifier has gone or
    // cleared its events.
    TZEBNotify* ParentNotifyComponent() const { return FParentNotifyComponent; }

    // Unsubscribes: the parent notifier, if any, drops the ticket from its list and
    // the handlers are cleared. Never throws. The memory goes with the last handle.
    void DeleteAndTidy() noexcept;

private:
    friend class TZEBNotify;
    explicit TZEBNotifyTicket(TZEBNotify* parent) : FParentNotifyComponent(parent) {}

    TZEBNotifyEvent fAfterChangeEvent;
    TZEBNotifyEvent fBeforeChangeEvent;
    TZEBNotify* FParentNotifyComponent;
};

// The subscriber's hold on its ticket: move-only, unsubscribes when it goes.
class TZEBNotifyTicketHandle {
public:
    TZEBNotifyTicketHandle() = default;
    TZEBNotifyTicketHandle(TZEBNotifyTicketHandle&& other) noexcept = default;
    TZEBNotifyTicketHandle& operator=(TZEBNotifyTicketHandle&& other) noexcept;
    TZEBNotifyTicketHandle(const TZEBNotifyTicketHandle&) = delete;
    TZEBNotifyTicketHandle& operator=(const TZEBNotifyTicketHandle&) = delete;
    ~TZEBNotifyTicketHandle() { DeleteAndTidy(); }

    TZEBNotifyTicket* operator->() const { return fTicket.get(); }
    TZEBNotifyTicket& operator*() const { return *fTicket; }
    TZEBNotifyTicket* get() const { return fTicket.get(); }
    explicit operator bool() const { return fTicket != nullptr; }

    // Unsubscribes and frees the ticket; the handle is empty afterwards. Never throws.
    void DeleteAndTidy() noexcept;

private:
    friend class TZEBNotify;
    explicit TZEBNotifyTicketHandle(std::shared_ptr<TZEBNotifyTicket> ticket) : fTicket(std::move(ticket)) {}

    std::shared_ptr<TZEBNotifyTicket> fTicket;
};

class TZEBNotify {
public:
    TZEBNotify();
    ~TZEBNotify();
    TZEBNotify(const TZEBNotify&) = delete;
    TZEBNotify& operator=(const TZEBNotify&) = delete;

    // A new ticket appended under the subscriber's name; an empty name becomes the
    // number of tickets after the append ("1" for the first).
    [[nodiscard]] TZEBNotifyTicketHandle GetNotificationTicket(const std::string& SubscriberName);

    // Calls every before-change handler in list order; an error from a handler stops
    // the delivery and reaches the sender.
    void SendBeforeChangeMessage();
    // Calls every after-change handler in list order; errors from handlers are
    // swallowed and delivery goes on.
    void SendAfterChangeMessage();

    // Detaches every ticket (its parent becomes none) without freeing it or
    // emptying the list.
    void ClearAllEvents();

    // The subscribers' names, comma-separated.
    std::string GetListOfSubscribers() const;

    bool Disabled() const { return fDisabled; }
    void SetDisabled(bool value) { fDisabled = value; }

    // Drops a ticket from the list, found by identity; nothing when it is not held.
    void RemoveTicket(const TZEBNotifyTicket* ticket) noexcept;

private:
    struct TEntry {
        std::string Name;
        std::shared_ptr<TZEBNotifyTicket> Ticket;
    };
    enum class TMessage { BeforeChange, AfterChange };
    void Deliver(TMessage message);

    std::vector<TEntry> fNotifyTickets;
    bool fDisabled = false;
    // Lets a delivery notice that a handler destroyed the notifier itself.
    std::shared_ptr<bool> fAlive;
};

}  // namespace quentiva
