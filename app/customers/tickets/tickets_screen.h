#pragma once

#include "app/customers/tickets/ticket.h"
#include "app/shell/screen_page.h"

#include <QList>

class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class RowKeys;

// The company's support tickets, newest first: subject, number, client, date, status and a stripe in
// the priority's colour. A row opens the ticket; its menu (right-click, the hover button, Delete)
// edits or deletes it.
class TicketsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit TicketsScreen(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<Ticket> &tickets() const { return m_tickets; }

    QCoro::Task<> load();
    void confirmDelete(const Ticket &ticket);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *rowFor(const Ticket &ticket);

    QList<Ticket> m_tickets;
    bool m_loading = true;

    QStackedWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    RowKeys *m_keys = nullptr;
    QWidget *m_fab = nullptr;
};

} // namespace kestrel
