/*
 * Shows a list of products and hands back the one taken. pick() opens the dialog and waits; a
 * click or activation on a row goes through choose(), which stores the product and accepts, and
 * the accepted signal copies it to a place that outlives the dialog. List rows and m_products
 * share one order, so the row number is all that links them.
 */
#include "app/sales/products/product_picker_dialog.h"

#include "app/core/money_format.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>

#include <memory>
#include <QVBoxLayout>

namespace kestrel {

ProductPickerDialog::ProductPickerDialog(QList<Product> products, QWidget *parent)
    : FormDialog(tr("Select Product"), parent)
    , m_products(std::move(products))
    , m_list(new QListWidget)
{
    setObjectName(QStringLiteral("productPickerDialog"));
    m_list->setObjectName(QStringLiteral("productPickerList"));
    m_list->setMinimumSize(420, 320);
    m_list->setUniformItemSizes(true);
    for (const Product &product : std::as_const(m_products)) {
        auto *item = new QListWidgetItem(product.name + u'\n' + priceLine(product));
        item->setSizeHint(QSize(0, 52));
        m_list->addItem(item);
    }
    // Gives the keyboard a current row from the start, so Enter works without a click first.
    m_list->setCurrentRow(0);
    content()->addWidget(m_list);
    addCancel(tr("Cancel"));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
}

QString ProductPickerDialog::priceLine(const Product &product)
{
    QString line = MoneyFormat::list(product.unitPrice) + QStringLiteral(" / ") + product.unit;
    if (product.sku && !product.sku->trimmed().isEmpty())
        line += QStringLiteral(" · ") + product.sku->trimmed();
    return line;
}

void ProductPickerDialog::choose(int row)
{
    if (row < 0 || row >= m_products.size())
        return;
    // Must come before accept(): the handler in pick() reads m_chosen while accepted is being
    // emitted.
    m_chosen = m_products.at(row);
    accept();
}

QCoro::Task<std::optional<Product>> ProductPickerDialog::pick(QWidget *parent, QList<Product> products)
{
    auto *dialog = new ProductPickerDialog(std::move(products), parent);
    // The dialog deletes itself on close, so its choice is kept outside it.
    auto chosen = std::make_shared<std::optional<Product>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->m_chosen; });
    const bool accepted = co_await FormDialog::ask(dialog);
    std::optional<Product> result;
    if (accepted)
        result = *chosen;
    co_return result;
}

} // namespace kestrel
