#include "app/sales/invoice_payment_state.h"

namespace kestrel {

namespace {

// Integer and real amounts both count; null or anything else is 0.
double amountOf(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

} // namespace

InvoicePaymentState::InvoicePaymentState(QString status, double total, double amountPaid)
    : m_status(std::move(status))
    , m_total(total)
    , m_amountPaid(amountPaid)
{
}

InvoicePaymentState InvoicePaymentState::fromRow(const QJsonObject &row)
{
    const QString stored = row.value(QStringLiteral("status")).toString();
    const double total = amountOf(row, QStringLiteral("total"));
    const double paid = amountOf(row, QStringLiteral("amount_paid"));
    QString shown = stored;
    if (stored == QLatin1String("cancelled"))
        shown = stored;
    else if (total > 0 && paid >= total)
        shown = QStringLiteral("paid");
    else if (paid > 0)
        shown = QStringLiteral("partly_paid");
    return InvoicePaymentState(shown, total, paid);
}

double InvoicePaymentState::recognizedRevenue(const QJsonObject &row)
{
    const InvoicePaymentState state = fromRow(row);
    if (state.status() == QLatin1String("cancelled"))
        return 0;
    if (state.status() == QLatin1String("paid"))
        return state.total();
    return state.amountPaid();
}

QString InvoicePaymentState::storedStatusFor(const std::optional<QDateTime> &dueDate, const QString &currentStatus,
                                             double amountPaid, double total, const QDateTime &now)
{
    if (currentStatus == QLatin1String("cancelled"))
        return currentStatus;
    if (amountPaid >= total && total > 0)
        return QStringLiteral("paid");
    if (amountPaid > 0 && currentStatus != QLatin1String("sent"))
        return QStringLiteral("partly_paid");
    if (currentStatus == QLatin1String("paid"))
        return QStringLiteral("sent");
    if (currentStatus == QLatin1String("overdue")) {
        if (dueDate && now > *dueDate)
            return currentStatus;
        return QStringLiteral("sent");
    }
    return currentStatus;
}

} // namespace kestrel
