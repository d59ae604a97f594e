#pragma once
// The "Lender" page beside the charts: the lender metrics of the calculated scheme,
// read again after every change. A figure with no value shows as "n/a" with the reason.
#include <QWidget>

#include "foundation/ZEBNotify.h"

class QTableWidget;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class TLenderFrame : public QWidget {
    Q_OBJECT
public:
    explicit TLenderFrame(TQuenManager& manager, QWidget* parent = nullptr);
    QTableWidget* Table() const { return fTable; }
    // Reads the metrics of the manager's scheme into the table.
    void Refresh();

private:
    TQuenManager& fManager;
    QTableWidget* fTable = nullptr;
    TZEBNotifyTicketHandle fDataChangedTicket;
};

}  // namespace quentiva::gui
