#pragma once

#include "app/sales/products/product.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class KtFloatingAddButton;

// The catalogue ("/products"): searched in the backend at every keystroke, the answer to the latest
// text shown; a row opens the editor, right-click or a long press deletes the product.
class ProductsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ProductsScreen(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QLineEdit *searchField() const { return m_search; }
    bool isLoading() const { return m_loading; }
    const QList<Product> &products() const { return m_products; }

    // "R115.00": the price a customer pays, VAT included.
    static QString priceInclVat(const Product &product);
    // "SKU-1 · each · Tools"
    static QString subtitleOf(const Product &product);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showProducts();
    void confirmDelete(const Product &product);

    QLineEdit *m_search;
    QStackedWidget *m_body;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    KtFloatingAddButton *m_fab;
    QList<Product> m_products;
    bool m_loading = true;
    quint64 m_loadGeneration = 0;
};

} // namespace kestrel
