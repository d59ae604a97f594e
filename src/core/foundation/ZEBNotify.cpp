#include "foundation/ZEBNotify.h"

#include <algorithm>

namespace quentiva {

void TZEBNotifyTicket::DeleteAndTidy() noexcept {
    if (FParentNotifyComponent != nullptr) FParentNotifyComponent->RemoveTicket(this);
    FParentNotifyComponent = nullptr;
    // A delivery in progress calls copies of the handlers, so clearing them here is
    // safe even from inside a handler.
    fAfterChangeEvent = nullptr;
    fBeforeChangeEvent = nullptr;
}

TZEBNotifyTicketHandle& TZEBNotifyTicketHandle::operator=(TZEBNotifyTicketHandle&& other) noexcept {
    if (this != &other) {
        DeleteAndTidy();
        fTicket = std::move(other.fTicket);
    }
    return *this;
}

void TZEBNotifyTicketHandle::DeleteAndTidy() noexcept {
    if (fTicket) {
        fTicket->DeleteAndTidy();
        fTicket.reset();  // frees the ticket unless a delivery still holds it
    }
}

TZEBNotify::TZEBNotify() : fAlive(std::make_shared<bool>(true)) {}

TZEBNotify::~TZEBNotify() {
    *fAlive = false;
    ClearAllEvents();  // the tickets live on with their subscribers
}

TZEBNotifyTicketHandle TZEBNotify::GetNotificationTicket(const std::string& SubscriberName) {
    std::shared_ptr<TZEBNotifyTicket> ticket(new TZEBNotifyTicket(this));
    fNotifyTickets.push_back({SubscriberName, ticket});
    if (SubscriberName.empty()) fNotifyTickets.back().Name = std::to_string(fNotifyTickets.size());
    return TZEBNotifyTicketHandle(std::move(ticket));
}

void TZEBNotify::RemoveTicket(const TZEBNotifyTicket* ticket) noexcept {
    const auto it = std::find_if(fNotifyTickets.begin(), fNotifyTickets.end(),
                                 [ticket](const TEntry& entry) { return entry.Ticket.get() == ticket; });
    if (it == fNotifyTickets.end()) return;
    it->Ticket->FParentNotifyComponent = nullptr;
    fNotifyTickets.erase(it);
}

void TZEBNotify::ClearAllEvents() {
    for (TEntry& entry : fNotifyTickets) entry.Ticket->FParentNotifyComponent = nullptr;
}

std::string TZEBNotify::GetListOfSubscribers() const {
    // Names holding a comma, a quote or a space are quoted so that the list reads back.
    std::string result;
    for (std::size_t i = 0; i < fNotifyTickets.size(); ++i) {
        const std::string& name = fNotifyTickets[i].Name;
        if (i > 0) result += ',';
        const bool quote = std::any_of(name.begin(), name.end(), [](char c) {
            return c == ',' || c == '"' || (static_cast<unsigned char>(c) <= ' ');
        });
        if (!quote) {
            result += name;
            continue;
        }
        result += '"';
        for (char c : name) {
            if (c == '"') result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

void TZEBNotify::SendBeforeChangeMessage() {
    Deliver(TMessage::BeforeChange);
}

void TZEBNotify::SendAfterChangeMessage() {
    Deliver(TMessage::AfterChange);
}

void TZEBNotify::Deliver(TMessage message) {
    if (fDisabled) return;
    // Over a snapshot: handlers may subscribe or unsubscribe meanwhile. New tickets
    // wait for the next message; tickets removed meanwhile are skipped.
    std::vector<std::shared_ptr<TZEBNotifyTicket>> snapshot;
    snapshot.reserve(fNotifyTickets.size());
    for (const TEntry& entry : fNotifyTickets) snapshot.push_back(entry.Ticket);
    const std::shared_ptr<bool> alive = fAlive;
    for (const std::shared_ptr<TZEBNotifyTicket>& ticket : snapshot) {
        if (!*alive) return;  // a handler destroyed this notifier
        if (ticket->FParentNotifyComponent != this) continue;
        const TZEBNotifyEvent handler =
            message == TMessage::BeforeChange ? ticket->fBeforeChangeEvent : ticket->fAfterChangeEvent;
        if (!handler) continue;
        if (message == TMessage::BeforeChange) {
            handler(this);
        } else {
            // An after-change error never reaches the sender; the next ticket still hears.
            try {
                handler(this);
            } catch (...) {
            }
        }
    }
}

}  // namespace quentiva
