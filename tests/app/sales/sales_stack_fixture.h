#pragma once

#include "app/sales/invoices/invoice.h"
#include "app/sales/quotes/quote.h"
#include "tests/app/support/app_backend_session.h"

#include <QString>

#include <gtest/gtest.h>

namespace kestrel::test {

// A signed-in owner with a company on the shared stack, and documents to save.
class SalesStackTest : public ::testing::Test {
protected:
    SalesStackTest();

    AppBackendSession session;
    QString companyId;

    // A quote of the company with the given lines (description, quantity, unit price, VAT rate).
    Quote quoteWith(const QList<LineItem> &items) const;
    Invoice invoiceWith(const QList<LineItem> &items) const;
    static LineItem line(const QString &description, double quantity, double unitPrice, double vatRate = 0.15);
    // Stores a document row straight into the table as the superuser.
    void insertNumber(const QString &table, const QString &column, const QString &number, const QString &createdAt);
};

} // namespace kestrel::test
