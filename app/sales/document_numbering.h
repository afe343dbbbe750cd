#pragma once

#include <QCoroTask>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kestrel {

// Proposes the next number of a document series: the trimmed prefix, the local year, "-", and at
// least four digits, one above the highest of the company's 200 newest numbers in that series.
// A number is only proposed; the unique constraint of the backend is what keeps numbers apart.
class DocumentNumbering {
public:
    static constexpr int kRowsSearched = 200;

    // Without a signed-in owner, the fallback number, without a query. Query failures go to the caller.
    static QCoro::Task<QString> next(QString table, QString column, QString prefix);
    // The next number of the series that `base` ("INV-2030-") starts, in the given company.
    static QCoro::Task<QString> nextWithBase(QString companyId, QString table, QString column, QString base);

    // "INV-2030-" for prefix " INV- " in 2030 (the year of the local clock).
    static QString baseFor(const QString &prefix);
    static QString fallbackNumber(const QString &prefix);
    // The number without its trailing digits: the series it belongs to.
    static QString baseOf(const QString &number);
    // The highest trailing number among the trimmed numbers that begin with `base`; 0 when none.
    static qint64 highestSuffix(const QStringList &numbers, const QString &base);
    // `base` followed by `sequence`, filled with "0" to four digits.
    static QString compose(const QString &base, qint64 sequence);
    // `(\d+)$`: the run of digits at the very end of a text.
    static const QRegularExpression &numberSuffixPattern();
};

} // namespace kestrel
