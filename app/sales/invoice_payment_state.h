#pragma once

#include "app/sales/sales_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// How an invoice's payments decide its status: the status stored when it is saved or paid, and
// the status and revenue every screen and report shows for a stored row.
class InvoicePaymentState {
public:
    // Nothing paid of nothing, without a status.
    InvoicePaymentState() = default;

    // The shown status ("cancelled", "paid", "partly_paid" or the stored one) of an `invoices` row.
    // It stays text: a row without a status shows the empty text.
    static InvoicePaymentState fromRow(const QJsonObject &row);
    // Cancelled counts 0, paid counts the total, anything else what was paid.
    static double recognizedRevenue(const QJsonObject &row);

    // The status to store. `now` decides whether a stored "overdue" is still overdue.
    static InvoiceStatus storedStatusFor(const std::optional<QDateTime> &dueDate, InvoiceStatus currentStatus,
                                         double amountPaid, double total, const QDateTime &now);

    const QString &status() const { return m_status; }
    double total() const { return m_total; }
    double amountPaid() const { return m_amountPaid; }
    double recognizedRevenue() const;

private:
    InvoicePaymentState(QString status, double total, double amountPaid);

    QString m_status;
    double m_total = 0;
    double m_amountPaid = 0;
};

} // namespace kestrel
