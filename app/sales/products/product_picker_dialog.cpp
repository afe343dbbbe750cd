#include "app/sales/products/product_picker_dialog.h"

#include "app/sales/products/product_picture.h"
#include "app/ui/app_colors.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/material_icon.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrel {

namespace {

constexpr int kThumb = 40;

QWidget *rowWidget(const Product &product)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(12);
    auto *thumb = new QLabel;
    thumb->setFixedSize(kThumb, kThumb);
    thumb->setPixmap(MaterialIcon::icon(QStringLiteral("image"), AppColors::muted(), 28).pixmap(28, 28));
    thumb->setAlignment(Qt::AlignCenter);
    if (product.imagePath && !product.imagePath->isEmpty())
        showProductPicture(thumb, *product.imagePath, 8);
    layout->addWidget(thumb);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(product.name);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto *subtitle = new QLabel(ProductPickerDialog::subtitleOf(product));
    subtitle->setObjectName(QStringLiteral("productSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    texts->addWidget(name);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

ProductPickerDialog::ProductPickerDialog(QList<Product> products, QWidget *parent)
    : QDialog(parent)
    , m_products(std::move(products))
{
    setObjectName(QStringLiteral("productPickerDialog"));
    setWindowTitle(QStringLiteral("Pick from Catalog"));
    setModal(true);
    resize(560, 420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Pick from Catalog"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    layout->addWidget(title);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search products\u2026"));
    m_search->addAction(MaterialIcon::icon(QStringLiteral("search"), AppColors::muted(), 20), QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; } QListWidget::item:hover { background: %1; }")
                              .arg(AppColors::primarySoft().name()));
    layout->addWidget(m_list, 1);
    m_none = new QLabel(QStringLiteral("No products found"));
    m_none->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_none, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_search, &QLineEdit::textChanged, this, &ProductPickerDialog::refilter);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    refilter();
    m_search->setFocus();
}

QString ProductPickerDialog::subtitleOf(const Product &product)
{
    QString text = QStringLiteral("R") + QString::number(product.unitPrice, 'f', 2) + QStringLiteral(" / ") + product.unit;
    if (product.sku && !product.sku->isEmpty())
        text += QStringLiteral(" \u00b7 ") + *product.sku;
    return text;
}

QList<Product> ProductPickerDialog::filtered(const QList<Product> &products, const QString &text)
{
    const QString query = text.toLower();
    QList<Product> kept;
    for (const Product &product : products) {
        if (product.name.toLower().contains(query) ||
            (product.description && product.description->toLower().contains(query)) ||
            (product.sku && product.sku->toLower().contains(query)))
            kept.append(product);
    }
    return kept;
}

void ProductPickerDialog::refilter()
{
    m_shown = filtered(m_products, m_search->text());
    m_list->clear();
    for (const Product &product : std::as_const(m_shown)) {
        auto *item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, 56));
        item->setData(Qt::AccessibleTextRole, product.name);
        m_list->setItemWidget(item, rowWidget(product));
    }
    m_list->setVisible(!m_shown.isEmpty());
    m_none->setVisible(m_shown.isEmpty());
    if (!m_shown.isEmpty())
        m_list->setCurrentRow(0);
}

bool ProductPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The search keeps the focus: arrows move through the rows, Enter takes the current one.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_list->currentRow();
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            m_list->setCurrentRow(std::clamp(row + step, 0, std::max(0, int(m_shown.size()) - 1)));
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ProductPickerDialog::choose(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    m_chosen = m_shown.at(row);
    accept();
}

QCoro::Task<std::optional<Product>> ProductPickerDialog::pick(QWidget *parent, QList<Product> products)
{
    auto *dialog = new ProductPickerDialog(std::move(products), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The choice is kept apart from the dialog, which is gone once the answer arrives.
    auto chosen = std::make_shared<std::optional<Product>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->chosen(); });
    DialogAnswer answer;
    connect(dialog, &QDialog::finished, &answer, [&answer](int result) { answer.give(result); });
    co_await answer.ask(dialog);
    co_return std::as_const(*chosen);
}

} // namespace kestrel
