#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// One entry of the beneficial-ownership register, a row of `shareholders`.
struct Shareholder {
    QString id;
    QString companyId;
    QString fullName;
    std::optional<QString> idNumber; // identity or passport number
    std::optional<double> percentage; // per cent of the company; none counts as 0
    std::optional<QString> address;
    QString nationality = QStringLiteral("South African");
    bool isBeneficialOwner = true;

    // Throws JsonTypeError when id, company_id or full_name is missing or a value has the wrong type.
    static Shareholder fromRow(const QJsonObject &row);
    // The columns of a new row: never id.
    QJsonObject toRow() const;

    friend bool operator==(const Shareholder &, const Shareholder &) = default;
};

// The register's figures and its input rule.
class Ownership {
public:
    static const QString kInvalidMessage; // "Ownership % must be a number between 1 and 100"

    // The typed percentage: a number above 0 and at most 100; none for anything else.
    static std::optional<double> parse(const QString &text);
    // Sum of all entries' percentages.
    static double total(const QList<Shareholder> &shareholders);
    // The register adds up to 100 % (33.3 + 33.3 + 33.4 does, despite binary fractions).
    static bool isComplete(double total);
    // "100.0%": one decimal.
    static QString label(double total);
};

} // namespace kestrel
