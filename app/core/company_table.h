#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrel {

namespace supabase {
class PostgrestFilterBuilder;
}

// The reads every company-owned table shares, so each service keeps only its table names,
// filters and order. Backend failures reach the caller unchanged.
class CompanyTable {
public:
    // Further filters and the order, applied after the company filter. Callers keep it in a local:
    // g++ 12 destroys a capturing lambda built inside an awaiting statement twice.
    using Shape = std::function<void(supabase::PostgrestFilterBuilder &)>;

    // The rows of the signed-in owner's company, shaped as asked. Empty without a company, and
    // then no request is sent; never creates one.
    static QCoro::Task<QJsonArray> companyRows(QString table, Shape shape);
    // The row with the id, every column or those asked for; none when no row of this owner has it.
    static QCoro::Task<std::optional<QJsonObject>> rowById(QString table, QString id);
    static QCoro::Task<std::optional<QJsonObject>> rowById(QString table, QString id, QString columns);
    // The row with the id among the owner's company's rows; none without a company or such a row.
    static QCoro::Task<std::optional<QJsonObject>> ownRowById(QString table, QString id);
    // The rows under one parent, by sort_order.
    static QCoro::Task<QJsonArray> childRows(QString table, QString parentColumn, QString parentId);

    // The signed-in owner's company, made when there is none yet; "Not signed in" without an owner.
    static QCoro::Task<QString> requireCompanyId();
    // Writes `changes` to the owner's row with the id, or deletes it. A write that reaches no row of
    // this owner (none has the id, or another company's row has it) throws `notFound`.
    static QCoro::Task<> updateOwnRow(QString table, QString id, QJsonObject changes, QString notFound);
    static QCoro::Task<> deleteOwnRow(QString table, QString id, QString notFound);
};

} // namespace kestrel
