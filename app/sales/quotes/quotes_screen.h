#pragma once

#include "app/sales/doc_list_screen.h"
#include "app/sales/quotes/quote_summary.h"

namespace kestrel {

// The company's quotes of one month ("/quotes"), by status and day; a row opens the editor, its
// menu previews, marks, converts or deletes the quote.
class QuotesScreen : public DocListScreen {
    Q_OBJECT
public:
    explicit QuotesScreen(QWidget *parent = nullptr);

    // Turns the accepted quote into an invoice and opens the invoice's editor; the row offers
    // nothing while this runs.
    QCoro::Task<> convertToInvoice(QString quoteId);
    QCoro::Task<> updateStatus(QString quoteId, QString status);

protected:
    QCoro::Task<QList<DocListRow>> fetchRows() override;
    void activateRow(const DocListRow &row, const QPoint &globalPosition) override;
    void fillMenu(QMenu *menu, const DocListRow &row) override;
    void confirmDelete(const DocListRow &row) override;
    void convertRow(const DocListRow &row) override;

private:
    void handleAction(QuoteAction action, const DocListRow &row);
    QCoro::Task<> previewQuote(QString quoteId);
};

} // namespace kestrel
