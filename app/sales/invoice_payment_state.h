#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// How an invoice's payments decide its status: the status stored when it is saved or paid, and
// the status and revenue every screen and report shows for a stored row.
class InvoicePaymentState {
public:
    // The shown status ("cancelled", "paid", "partly_paid" or the stored one) of an `invoices` row.
    static InvoicePaymentState fromRow(const QJsonObject &row);
    // Cancelled counts 0, paid counts the total, anything else what was paid.
    static double recognizedRevenue(const QJsonObject &row);

    // The status to store. `now` decides whether a stored "overdue" is still overdue.
    static QString storedStatusFor(const std::optional<QDateTime> &dueDate, const QString &currentStatus,
                                   double amountPaid, double total, const QDateTime &now);

    const QString &status() const { return m_status; }
    double total() const { return m_total; }
    double amountPaid() const { return m_amountPaid; }

private:
    InvoicePaymentState(QString status, double total, double amountPaid);

    QString m_status;
    double m_total;
    double m_amountPaid;
};

} // namespace kestrel
