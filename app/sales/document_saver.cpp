/*
 * Sends a document and its items to one backend procedure and, when the answer is a refusal it
 * knows, alters its own copy of the write and sends that again. A call without an error ends the
 * loop, and so does an error that matches no branch. Each branch removes its own cause or counts
 * its uses, which keeps the loop finite.
 */
#include "app/sales/document_saver.h"

#include "app/sales/document_numbering.h"
#include "app/sales/legacy_schema_errors.h"
#include "app/sales/sales_status.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <exception>

namespace kestrel {

namespace {

const QString kImagePath = QStringLiteral("image_path");
const QString kCurrency = QStringLiteral("currency");
const QString kStatus = QStringLiteral("status");

bool anyItemHas(const QJsonArray &items, const QString &key)
{
    for (const QJsonValue &item : items) {
        if (item.toObject().contains(key))
            return true;
    }
    return false;
}

QJsonArray withoutKey(const QJsonArray &items, const QString &key)
{
    QJsonArray stripped;
    for (const QJsonValue &item : items) {
        QJsonObject row = item.toObject();
        row.remove(key);
        stripped.append(row);
    }
    return stripped;
}

} // namespace

QCoro::Task<QString> DocumentSaver::save(DocumentWrite write)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    int numberRetries = 0;
    bool statusFallbackUsed = false;
    for (;;) {
        // The handler only stores the error; the answer to it comes after the catch block, because
        // C++ allows no co_await inside a handler and the renumbering needs one.
        std::exception_ptr error;
        QString failure;
        try {
            // Built anew on each turn, since a branch below may have changed the row or the items.
            supabase::RpcParams params{{write.documentParam, write.row}, {QStringLiteral("p_items"), write.items}};
            for (auto it = write.extraParams.begin(); it != write.extraParams.end(); ++it)
                params.append({it.key(), it.value()});
            co_await client->rpc(write.procedure, params).execute();
        } catch (const supabase::PostgrestException &answer) {
            // Only the backend's answers are worked around; transport failures go straight on.
            error = std::current_exception();
            failure = answer.toString();
        }
        if (!error)
            co_return write.row.value(write.numberColumn).toString();

        if (LegacySchemaErrors::isNumberTaken(failure, write.table) && numberRetries < kNumberRetries) {
            ++numberRetries;
            // The series is taken from the refused number, not from prefix and year, so a document
            // of an earlier year stays in its series: INV-2029-0007 looks for the next INV-2029-
            // number.
            const QString base = DocumentNumbering::baseOf(write.row.value(write.numberColumn).toString());
            write.row.insert(write.numberColumn, co_await DocumentNumbering::nextWithBase(
                                                     write.companyId, write.table, write.numberColumn, base));
        } else if (!statusFallbackUsed &&
                   write.row.value(kStatus).toString() == InvoiceStatuses::wireText(InvoiceStatus::PartlyPaid) &&
                   LegacySchemaErrors::isLegacyPartialPaymentConstraint(failure)) {
            statusFallbackUsed = true;
            write.row.insert(kStatus, InvoiceStatuses::wireText(InvoiceStatus::Sent));
        } else if (write.row.contains(kCurrency) && LegacySchemaErrors::isMissingColumn(failure, kCurrency)) {
            // With the key gone the contains test fails, so this branch can't run twice.
            write.row.remove(kCurrency);
        } else if (anyItemHas(write.items, kImagePath) && LegacySchemaErrors::isMissingColumn(failure, kImagePath)) {
            write.items = withoutKey(write.items, kImagePath);
        } else {
            std::rethrow_exception(error);
        }
    }
}

} // namespace kestrel
