#pragma once

#include "app/sales/products/product.h"
#include "app/ui/form_dialog.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QListWidget;

namespace kestrel {

// Picks one product of a list: a click or Enter on a row takes it, Esc takes none.
class ProductPickerDialog : public FormDialog {
    Q_OBJECT
public:
    ProductPickerDialog(QList<Product> products, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    std::optional<Product> chosen() const { return m_chosen; }
    // "R100.00 / each · SKU-1"; without a SKU only the price and unit.
    static QString priceLine(const Product &product);

    static QCoro::Task<std::optional<Product>> pick(QWidget *parent, QList<Product> products);

private:
    void choose(int row);

    QList<Product> m_products;
    QListWidget *m_list;
    std::optional<Product> m_chosen;
};

} // namespace kestrel
