#pragma once

#include "app/sales/products/product.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace kestrel {

// "Pick from Catalog": the given products, narrowed as the user types by name, description or SKU;
// a click or Enter on a row closes the dialog with that product.
class ProductPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProductPickerDialog(QList<Product> products, QWidget *parent = nullptr);

    // Opens the dialog and waits: the chosen product, or none when it was cancelled.
    static QCoro::Task<std::optional<Product>> pick(QWidget *parent, QList<Product> products);

    // "R100.00 / each · SKU-1"
    static QString subtitleOf(const Product &product);
    // The products whose name, description or SKU holds the text, in any case, in the given order.
    static QList<Product> filtered(const QList<Product> &products, const QString &text);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    const std::optional<Product> &chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refilter();
    void choose(int row);

    QList<Product> m_products;
    QList<Product> m_shown;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_none;
    std::optional<Product> m_chosen;
};

} // namespace kestrel
