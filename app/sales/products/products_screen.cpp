/*
 * Lists the company's products with a search field, and leads to adding, editing and deleting
 * them. load() asks ProductsService for the full list or for matches and stores the answer in
 * m_products, from which showProducts() rebuilds the cards. Loads can overlap, since the
 * constructor, a change of the search text, the refresh action and a finished delete each start
 * one; m_loadGeneration decides whose answer counts. The coroutines hold the screen through a
 * QPointer, as it may be closed while they wait.
 */
#include "app/sales/products/products_screen.h"

#include "app/core/detach.h"
#include "app/core/money_format.h"
#include "app/sales/products/product_picture.h"
#include "app/sales/products/products_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/material_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values double as stack indexes, so the pages must be inserted in this order: an index past
// the end would only append.
enum BodyPage { LoadingPage, EmptyPage, ListPage };
const QString kAddLocation = QStringLiteral("/products/add");

} // namespace

ProductsScreen::ProductsScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Products & Services"), Body::Fixed, parent)
{
    setObjectName(QStringLiteral("productsScreen"));
    addRefresh([self = QPointer<ProductsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), QStringLiteral("Add Product"));
    add->setObjectName(QStringLiteral("addProduct"));
    connect(add, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    addTitleAction(add);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("productSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search products..."));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcon::icon(QStringLiteral("search"), AppColors::muted(), 20), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this] { detach(load(), this); });
    column()->addWidget(m_search);

    m_body = new QStackedWidget;
    auto *loadingPage = new QWidget;
    auto *centre = new QVBoxLayout(loadingPage);
    auto *spinner = new QProgressBar;
    // An empty range makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(220);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->insertWidget(LoadingPage, loadingPage);
    auto *empty = new KtEmptyState({.icon = QStringLiteral("inventory_2"),
                                    .title = QStringLiteral("No products yet"),
                                    .subtitle = QStringLiteral("Add products or services to quickly add them to quotes"),
                                    .actionLabel = QStringLiteral("Add Product"),
                                    .action = [this] { navigate(kAddLocation); }});
    empty->setObjectName(QStringLiteral("productsEmpty"));
    m_body->insertWidget(EmptyPage, empty);
    auto *scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("productRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, KtFloatingAddButton::kListRoom);
    m_rowsLayout->setSpacing(10);
    // This stretch stays the layout's last item for good; showProducts() counts on it.
    m_rowsLayout->addStretch();
    scroller->setWidget(m_rows);
    scroller->setStyleSheet(QStringLiteral("QScrollArea, #productRows { background: transparent; }"));
    m_body->insertWidget(ListPage, scroller);
    column()->addWidget(m_body, 1);

    auto *fab = new KtFloatingAddButton(QStringLiteral("addProductFab"), QStringLiteral("Add Product"), this);
    connect(fab, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    m_fab = fab;
    m_body->setCurrentIndex(LoadingPage);
    // Comes last because load() runs at once up to its first wait and reads m_search, and its
    // answer needs m_body and m_rowsLayout.
    detach(load(), this);
}

QString ProductsScreen::priceInclVat(const Product &product)
{
    // The rate is a fraction: 100 at 0.15 gives 100 * 1.15 = 115.
    return MoneyFormat::list(product.unitPrice * (1 + product.vatRate));
}

// An empty text counts as missing, so a product with neither SKU nor category reads "No SKU · each
// · Uncategorised".
QString ProductsScreen::subtitleOf(const Product &product)
{
    const QString dot = QStringLiteral(" \u00b7 ");
    const QString sku = product.sku && !product.sku->isEmpty() ? *product.sku : QStringLiteral("No SKU");
    const QString category =
        product.category && !product.category->isEmpty() ? *product.category : QStringLiteral("Uncategorised");
    return sku + dot + product.unit + dot + category;
}

QCoro::Task<> ProductsScreen::load()
{
    // Typing "a" and then "ab" after the opening load gives generations 2 and 3. Answer 2 no
    // longer equals the counter and is dropped, whether it arrives before or after answer 3.
    const quint64 generation = ++m_loadGeneration;
    QPointer<ProductsScreen> self(this);
    const QString text = m_search->text();
    QList<Product> products;
    bool failed = false;
    try {
        if (text.isEmpty())
            products = co_await ProductsService::getAll(false);
        else
            products = co_await ProductsService::search(text);
    } catch (...) {
        failed = true; // a failed load keeps the list as it was, without a message
    }
    // Only the answer to the latest text counts; an older one arriving late is dropped.
    if (!self || generation != m_loadGeneration)
        co_return;
    // Not set back to true by later loads: they leave the old list on show until their answer
    // arrives.
    m_loading = false;
    if (!failed)
        m_products = std::move(products);
    showProducts();
}

void ProductsScreen::showProducts()
{
    // Stops at the stretch: with three cards the count is 4, and three rounds leave 1. takeAt()
    // gives up the layout item without deleting it or its widget, so both are deleted here.
    while (m_rowsLayout->count() > 1) {
        QLayoutItem *item = m_rowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (const Product &product : std::as_const(m_products)) {
        auto *thumb = new QLabel;
        thumb->setFixedSize(40, 40);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setPixmap(MaterialIcon::icon(QStringLiteral("inventory_2"), AppColors::muted(), 26).pixmap(26, 26));
        if (product.imagePath && !product.imagePath->isEmpty())
            showProductPicture(thumb, *product.imagePath, 8);
        KtListCardOptions options;
        options.trailingText = priceInclVat(product);
        options.leading = thumb;
        options.accent = product.isActive ? QColor(0xFF059669) : QColor(0xFF94A3B8);
        options.onTap = [this, id = product.id] { navigate(QStringLiteral("/products/") + id); };
        // Holds a copy: a reference into m_products would dangle once a load replaces the list.
        options.onLongPress = [this, product] { confirmDelete(product); };
        auto *card = new KtListCard(product.name, subtitleOf(product), options);
        card->setObjectName(QStringLiteral("product_") + product.id);
        // Goes in just before the stretch, so the cards keep the order of m_products.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, card);
    }
    m_body->setCurrentIndex(m_products.isEmpty() ? EmptyPage : ListPage);
}

void ProductsScreen::confirmDelete(const Product &product)
{
    // The product is a copy owned by the coroutine, because the list and its cards may be rebuilt
    // while the dialog is open.
    detach([](QPointer<ProductsScreen> self, Product target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Product"),
            QStringLiteral("Delete ") + target.name + QStringLiteral("? This cannot be undone."));
        // The screen can go away during the dialog as well as during the delete, so self is
        // checked after each wait.
        if (!self || !confirmed)
            co_return;
        try {
            co_await ProductsService::delete_(target.id);
        } catch (...) {
            co_return;
        }
        if (self)
            co_await self->load();
    }(QPointer<ProductsScreen>(this), product),
           this);
}

void ProductsScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    // The constructor adds the button to no layout, so its place has to be worked out anew at each
    // resize.
    m_fab->place();
}

} // namespace kestrel
