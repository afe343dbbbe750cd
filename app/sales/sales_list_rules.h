#pragma once

#include "app/sales/invoices/invoice_summary.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// One row of a month list of documents, with what a repaint needs already worked out, so a chip,
// month or day change only walks the list.
struct DocListRow {
    QString id;
    QString number;
    QString title;
    QString subtitle;
    QString status;       // the status shown, filtered on and coloured by
    QDate day;            // local day of creation; invalid: never listed
    QString pill;         // a small note under the badge; empty: none
    QColor accent;
};

// Which rows of a document list show: the shown month, then the status ("all" keeps every one),
// then the day of the month, in the loaded order.
struct DocListFilter {
    QDate month; // any day of the shown month
    QString status = QStringLiteral("all");
    std::optional<int> day;

    bool inMonth(const DocListRow &row) const;
    QList<qsizetype> shown(const QList<DocListRow> &rows) const;
    // The month's rows with the status ("all": every one); the chosen day and status do not count.
    int count(const QList<DocListRow> &rows, const QString &status) const;
    // Every status's count in one pass, with "all".
    QHash<QString, int> counts(const QList<DocListRow> &rows) const;
    // Per day of the shown month, the colours of its rows in list order.
    QMap<int, QList<QColor>> dots(const QList<DocListRow> &rows) const;
};

// "partly_paid" -> "Partly_paid".
QString capitalised(const QString &status);

enum class QuoteAction { Preview, Edit, Convert, Draft, Sent, Accepted, Declined, Delete };

class QuoteListRules {
public:
    static const QStringList kFilters;
    static QList<QuoteAction> menuFor(const QString &status);
    static QString label(QuoteAction action);
    static QString actionName(QuoteAction action);
    // Throws std::invalid_argument for an action that sets no status.
    static QString statusForAction(QuoteAction action);
    static QColor statusColour(const QString &status);
    static DocListRow rowOf(const QString &id, const QString &number, const QString &clientName,
                            const QString &status, const std::optional<QDateTime> &createdAt);
};

enum class InvoiceAction { Preview, Edit, MarkSent, RecordPayment, Cancel, Delete };

class InvoiceListRules {
public:
    static const QStringList kFilters;
    static QList<InvoiceAction> actionsFor(const QString &shownStatus);
    static QString label(InvoiceAction action, const QString &shownStatus);
    static QColor statusColour(const QString &shownStatus);
    // The deposit the invoice asks: its fixed amount, else its percentage of the total in
    // percent mode, else 0.
    static double depositDue(const InvoiceSummary &invoice);
    // "INV-2025-0003 · Partly paid R345.00 of R1,150.00 · via EFT · Deposit 30% paid".
    static QString subtitle(const InvoiceSummary &invoice);
    // "Deposit 30% paid" when a percentage deposit has been received; else empty.
    static QString depositPill(const InvoiceSummary &invoice);
    static DocListRow rowOf(const InvoiceSummary &invoice);
    // What is still owed, within 0 and the total.
    static double balance(const InvoiceSummary &invoice);
    // A typed part payment: none when it is no number or not above 0; above the balance it is the
    // balance.
    static std::optional<double> partialAmount(const QString &typed, double balance);
    // "Payment of R500.00 recorded. Invoice is now partly paid."
    static QString paymentMessage(double amount, const QString &shownStatusAfter);
};

} // namespace kestrel
