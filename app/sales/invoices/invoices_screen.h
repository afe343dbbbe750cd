#pragma once

#include "app/sales/doc_list_screen.h"
#include "app/sales/invoices/invoice_summary.h"

#include <QHash>

namespace kestrel {

// The company's invoices of one month ("/invoices") with their payment position, by shown status
// and day; a row's actions preview, edit, mark sent, record payments, cancel or delete.
class InvoicesScreen : public DocListScreen {
    Q_OBJECT
public:
    explicit InvoicesScreen(QWidget *parent = nullptr);

    // The payment dialog of the invoice, then the payment.
    QCoro::Task<> recordPayment(QString invoiceId);
    QCoro::Task<> updateStatus(QString invoiceId, QString status);

protected:
    QCoro::Task<QList<DocListRow>> fetchRows() override;
    void activateRow(const DocListRow &row, const QPoint &globalPosition) override;
    void fillMenu(QMenu *menu, const DocListRow &row) override;
    void confirmDelete(const DocListRow &row) override;

private:
    void handleAction(InvoiceAction action, const DocListRow &row);
    QCoro::Task<> previewInvoice(QString invoiceId);

    QHash<QString, InvoiceSummary> m_invoices;
};

} // namespace kestrel
