#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// One outgoing payment of the company, a row of `expenses`. Fields may be changed in place: the
// editor changes a loaded record before writing it back.
struct Expense {
    QString id;
    QString companyId;
    QString category = QStringLiteral("office");
    QString description;
    double amount = 0; // rand, VAT included
    bool vatClaimable = false;
    double vatAmount = 0; // rand of VAT inside amount
    std::optional<QString> receiptUrl; // storage object path, never a link
    QDateTime date;                    // the local day at midnight

    // The ten category keys, in the order the editor and the list offer them.
    static const QStringList &categories();
    // A key as screens show it: its first letter in upper case ("Office").
    static QString categoryLabel(const QString &key);
    // The VAT inside a VAT-inclusive amount at 15 %, or 0 when it may not be claimed.
    static double vatFor(double amount, bool vatClaimable);
    // "yyyy-MM-dd" of the moment's calendar day in the local zone.
    static QString dayText(const QDateTime &moment);

    // Throws JsonTypeError when id, company_id, category, description, amount or date is missing,
    // a value has the wrong type, or date is not a day.
    static Expense fromRow(const QJsonObject &row);
    // The columns of a write: never id or created_at; receipt_url only when there is one, so an
    // update never clears a stored receipt.
    QJsonObject toRow() const;

    friend bool operator==(const Expense &, const Expense &) = default;
};

} // namespace kestrel
