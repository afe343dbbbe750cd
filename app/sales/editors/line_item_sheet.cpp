/*
 * Runs the dialog that collects one line of a quote or invoice and hands it back as a LineItem.
 * ask opens the sheet and waits; submit passes the field texts to DocumentEditorRules::submitLine
 * and closes the sheet only when that yields a line. A catalogue pick fills the same fields
 * through applyProduct, so picked and typed lines meet the same check. An image path has no field
 * of its own, and an invoice shows none for the unit, so both wait in members until submit reads
 * them.
 */
#include "app/sales/editors/line_item_sheet.h"

#include "app/core/detach.h"
#include "app/sales/editors/document_editor_rules.h"
#include "app/sales/products/product_picker_dialog.h"
#include "app/sales/products/products_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/labelled_field.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kestrel {

namespace {

QCoro::Task<QList<Product>> activeProducts()
{
    co_return co_await ProductsService::getAll(true);
}

} // namespace

LineItemSheet::LineItemSheet(Copy copy, bool vatOn, QWidget *parent)
    : FormDialog(tr("Add Line Item"), parent)
    , m_copy(copy)
    , m_vatOn(vatOn)
    , m_description(new LabelledField(tr("Description *")))
    , m_quantity(new LabelledField(tr("Qty")))
    , m_price(new LabelledField(copy == Copy::Quote ? tr("Price (excl VAT)") : tr("Unit Price")))
    , m_vatBox(new QLabel(vatOn ? tr("VAT: On (15%)") : tr("VAT: Off")))
{
    setObjectName(QStringLiteral("lineItemSheet"));
    setMinimumWidth(480);
    m_catalog = new QPushButton(MaterialIcon::icon(QStringLiteral("inventory_2"), AppColors::primary(), 18),
                                tr("Pick from Catalog"));
    m_catalog->setProperty("ktVariant", QStringLiteral("outlined"));
    // Push buttons in a dialog are auto-default, so this one would take over Enter while it has
    // the focus. Turned off, Enter stays with "Add Item".
    m_catalog->setAutoDefault(false);
    m_catalog->setMinimumHeight(40);
    content()->addWidget(m_catalog);
    content()->addWidget(m_description);
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    m_quantity->lineEdit()->setText(QStringLiteral("1"));
    m_quantity->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_price->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    numbers->addWidget(m_quantity, 1);
    numbers->addWidget(m_price, 2);
    content()->addLayout(numbers);
    m_vatBox->setObjectName(QStringLiteral("lineVatBox"));
    m_vatBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 10px;")
                                .arg(AppColors::primarySoft().name()));
    content()->addWidget(m_vatBox);
    // An invoice sheet leaves m_unitBox null, so code that uses the box has to check it first.
    if (copy == Copy::Quote) {
        auto *unitLabel = new QLabel(tr("Unit"));
        AppTextStyles::apply(*unitLabel, TextRole::Caption);
        content()->addWidget(unitLabel);
        m_unitBox = new KtComboBox;
        const std::pair<const char *, const char *> units[] = {
            {"Each", "each"}, {"Hour", "hour"}, {"Meter", "meter"}, {"Kg", "kg"}};
        for (const auto &[label, value] : units)
            m_unitBox->addItem(tr(label), QString::fromLatin1(value));
        // activated fires for a user's choice only, not for setCurrentIndex. That keeps
        // applyProduct's change of the box from writing back into m_unit.
        connect(m_unitBox, &QComboBox::activated, this,
                [this](int index) { m_unit = m_unitBox->itemData(index).toString(); });
        content()->addWidget(m_unitBox);
    }
    m_add = addAction(tr("Add Item"));
    m_add->setDefault(true);
    m_add->setProperty("ktVariant", QStringLiteral("filled"));
    m_add->setMinimumHeight(40);
    connect(m_add, &QPushButton::clicked, this, &LineItemSheet::submit);
    connect(m_catalog, &QPushButton::clicked, this, &LineItemSheet::pickFromCatalog);
    m_description->lineEdit()->setFocus();
}

void LineItemSheet::submit()
{
    DocumentEditorRules::LineDraft draft;
    draft.description = m_description->text();
    draft.quantity = m_quantity->text();
    draft.price = m_price->text();
    draft.unit = m_unit;
    draft.imagePath = m_imagePath;
    draft.vatOn = m_vatOn;
    // The same choice of text as the price field's label in the constructor; the two have to
    // change together.
    draft.priceLabel = m_copy == Copy::Quote ? tr("Price (excl VAT)") : tr("Unit Price");
    auto result = DocumentEditorRules::submitLine(draft);
    if (const QString *refusal = std::get_if<QString>(&result)) {
        KtMessageBar::showMessage(this, *refusal, KtMessageBar::Tone::Error);
        return;
    }
    // Has to be set before accept, because the accepted handler in ask copies m_line as soon as
    // the signal fires.
    m_line = std::get<LineItem>(std::move(result));
    accept();
}

void LineItemSheet::pickFromCatalog()
{
    // The sheet is passed as a parameter, not captured: parameters live in the coroutine, while
    // the captures of this temporary lambda would be gone after the first suspension. The QPointer
    // turns null if the sheet is destroyed while a task is awaited, hence a check after each wait.
    detach([](QPointer<LineItemSheet> self) -> QCoro::Task<> {
        QList<Product> products;
        try {
            products = co_await activeProducts();
        } catch (const std::exception &) {
            // Counts as an empty catalogue.
        }
        if (!self)
            co_return;
        if (products.isEmpty()) {
            KtMessageBar::showMessage(self, tr("No active products in catalog"));
            co_return;
        }
        const std::optional<Product> chosen = co_await ProductPickerDialog::pick(self, std::move(products));
        if (self && chosen)
            self->applyProduct(*chosen);
    }(QPointer<LineItemSheet>(this)),
           this);
}

// Overwrites description and price but leaves the quantity as typed. The price is written with two
// decimals, so 12.5 becomes "12.50".
void LineItemSheet::applyProduct(const Product &product)
{
    m_description->lineEdit()->setText(product.name);
    m_price->lineEdit()->setText(QString::number(product.unitPrice, 'f', 2));
    m_unit = product.unit;
    m_imagePath = product.imagePath;
    // A unit the box doesn't list, say "box", gives index -1 and an empty selection, while m_unit
    // still holds "box" and goes into the line.
    if (m_unitBox)
        m_unitBox->setCurrentIndex(m_unitBox->findData(m_unit));
}

QCoro::Task<std::optional<LineItem>> LineItemSheet::ask(QWidget *parent, Copy copy, bool vatOn)
{
    auto *sheet = new LineItemSheet(copy, vatOn, parent);
    // Shared between the handler and this coroutine, so the result can be read after the wait
    // without touching the sheet again.
    auto added = std::make_shared<std::optional<LineItem>>();
    connect(sheet, &QDialog::accepted, sheet, [sheet, added] { *added = sheet->m_line; });
    const bool accepted = co_await FormDialog::ask(sheet);
    std::optional<LineItem> result;
    if (accepted)
        result = *added;
    co_return result;
}

} // namespace kestrel
