/*
 * Builds one form that serves both to add a product and to edit an existing one, depending on
 * whether a product id was given. When editing, the product is loaded first and kept in m_loaded,
 * which later supplies the fields and the picture path that a save starts from. A chosen picture
 * stays in memory, and a removal is only a flag, until save() uploads or clears it and then writes
 * the product. m_loading and m_saving keep a save from starting during a load or another save.
 */
#include "app/sales/products/add_product_screen.h"

#include "app/ui/image_file_dialog.h"
#include "app/core/amount_parser.h"
#include "app/core/app_exception.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/sales/products/product_picture.h"
#include "app/sales/products/products_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/labelled_field.h"
#include "app/ui/material_icon.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Used for the label's fixed size as well as for scaling a chosen picture, so the two stay equal.
constexpr int kPictureSide = 96;
const QString kList = QStringLiteral("/products");
const QStringList kUnits{QStringLiteral("each"), QStringLiteral("hour"),  QStringLiteral("meter"),
                         QStringLiteral("kg"),   QStringLiteral("litre"), QStringLiteral("day")};

// Turns blank input into no value, so an optional field holding only spaces is stored as absent
// and not as an empty text.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// "5.0" for 5, "2.25" for 2.25: the shortest text with at least one decimal place.
QString stockText(double stock)
{
    // Fifteen significant digits keep binary noise out of the text, so 0.1 reads "0.1", and the
    // 'g' format drops trailing zeros. Very large values come out with an exponent, such as
    // "1e+15", and must not get ".0" appended.
    QString text = QString::number(stock, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QLabel *label(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

} // namespace

// The base class is initialised before the members, so the title can still test productId before
// it is moved into m_productId. The form is built before the load starts because loadProduct()
// disables and fills it.
AddProductScreen::AddProductScreen(std::optional<QString> productId, QWidget *parent)
    : ScreenPage(productId ? QStringLiteral("Edit Product") : QStringLiteral("Add Product"), Body::Scrolling, parent)
    , m_productId(std::move(productId))
{
    setObjectName(QStringLiteral("addProductScreen"));
    addBackArrow(kList);
    buildForm();
    if (m_productId)
        detach(loadProduct(), this);
}

void AddProductScreen::buildForm()
{
    m_form = new QWidget;
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    m_name = new LabelledField(QStringLiteral("Product / Service Name *"));
    m_name->setObjectName(QStringLiteral("productName"));
    form->addWidget(m_name);
    form->addWidget(label(QStringLiteral("Description")));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("productDescription"));
    m_description->setFixedHeight(96);
    form->addWidget(m_description);
    m_sku = new LabelledField(QStringLiteral("SKU"));
    m_sku->setObjectName(QStringLiteral("productSku"));
    form->addWidget(m_sku);
    m_price = new LabelledField(QStringLiteral("Unit Price (excl. VAT) *"));
    m_price->setObjectName(QStringLiteral("productPrice"));
    m_price->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addWidget(m_price);
    m_category = new LabelledField(QStringLiteral("Category"));
    m_category->setObjectName(QStringLiteral("productCategory"));
    form->addWidget(m_category);

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    auto *unitColumn = new QVBoxLayout;
    unitColumn->addWidget(label(QStringLiteral("Unit")));
    m_unit = new KtComboBox;
    m_unit->setObjectName(QStringLiteral("productUnit"));
    // Shows "Each" but keeps "each" as the data; save() stores the data and fillForm() searches by
    // it.
    for (const QString &unit : kUnits)
        m_unit->addItem(unit.left(1).toUpper() + unit.mid(1), unit);
    unitColumn->addWidget(m_unit);
    auto *vatColumn = new QVBoxLayout;
    vatColumn->addWidget(label(QStringLiteral("VAT Rate")));
    m_vat = new KtComboBox;
    m_vat->setObjectName(QStringLiteral("productVat"));
    // The data is the rate as a fraction, which save() reads back. fillForm() selects these two
    // entries by index, so their order must stay as it is.
    m_vat->addItem(QStringLiteral("15%"), 0.15);
    m_vat->addItem(QStringLiteral("0% Exempt"), 0.0);
    vatColumn->addWidget(m_vat);
    pair->addLayout(unitColumn, 1);
    pair->addLayout(vatColumn, 1);
    form->addLayout(pair);

    m_stock = new LabelledField(QStringLiteral("Stock Quantity (optional)"));
    m_stock->setObjectName(QStringLiteral("productStock"));
    form->addWidget(m_stock);
    m_active = new QCheckBox(QStringLiteral("Active"));
    m_active->setObjectName(QStringLiteral("productActive"));
    m_active->setChecked(true);
    form->addWidget(m_active);

    form->addWidget(label(QStringLiteral("Image (optional)")));
    auto *pictureRow = new QHBoxLayout;
    pictureRow->setSpacing(14);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("productPicture"));
    m_picture->setFixedSize(kPictureSide, kPictureSide);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                 .arg(AppColors::surfaceBg().name()));
    pictureRow->addWidget(m_picture);
    auto *pictureButtons = new QVBoxLayout;
    auto *choose = new QPushButton(QStringLiteral("Choose Image"));
    choose->setObjectName(QStringLiteral("chooseImage"));
    connect(choose, &QPushButton::clicked, this, &AddProductScreen::chooseImage);
    m_remove = new QPushButton(QStringLiteral("Remove"));
    m_remove->setObjectName(QStringLiteral("removeImage"));
    // Drops a picture chosen in this session and also marks the stored one for removal. The
    // product itself is untouched until save() runs, so leaving the screen discards the change.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_pickedBytes.clear();
        m_pickedName.clear();
        m_removePicture = true;
        refreshPicture();
    });
    pictureButtons->addWidget(choose);
    pictureButtons->addWidget(m_remove);
    pictureButtons->addStretch();
    pictureRow->addLayout(pictureButtons);
    pictureRow->addStretch();
    form->addLayout(pictureRow);

    m_submit = new QPushButton(m_productId ? QStringLiteral("Update Product") : QStringLiteral("Add Product"));
    m_submit->setObjectName(QStringLiteral("saveProduct"));
    m_submit->setProperty("ktVariant", QStringLiteral("primary"));
    m_submit->setMinimumHeight(44);
    connect(m_submit, &QPushButton::clicked, this, [this] { detach(save(), this); });
    form->addWidget(m_submit);
    // Enter in a single-line field saves as well; the description is left out because Enter starts
    // a new line there. Repeated presses do no harm, since save() returns while one is under way.
    for (LabelledField *field : {m_name, m_sku, m_price, m_category, m_stock})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] { detach(save(), this); });
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    // Limits the key to when the focus is within this screen, so it does not fire for another part
    // of the same window.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] { detach(save(), this); });
    column()->addWidget(m_form);
    column()->addStretch();
    // Comes last because it needs both the picture label and the Remove button to exist.
    refreshPicture();
}

// The form stays disabled and m_loading set until the answer arrives, so nothing can be typed that
// fillForm() would overwrite, and no save can run without the loaded product.
QCoro::Task<> AddProductScreen::loadProduct()
{
    QPointer<AddProductScreen> self(this);
    m_loading = true;
    m_form->setEnabled(false);
    std::optional<Product> product;
    try {
        product = co_await ProductsService::getById(*m_productId);
    } catch (...) {
        product.reset(); // an unreadable product is a product not found
    }
    if (!self)
        co_return;
    // Cleared in the not-found case too; there the hidden form is what stops save().
    m_loading = false;
    if (!product) {
        showNotFound();
        co_return;
    }
    // Must be set before fillForm(), whose last step, refreshPicture(), takes the stored picture
    // path from m_loaded.
    m_loaded = product;
    fillForm(*product);
    m_form->setEnabled(true);
}

void AddProductScreen::showNotFound()
{
    // Saving here would add a second product in place of the one asked for.
    m_form->hide();
    auto *missing = new QLabel(QStringLiteral("Product not found"));
    missing->setObjectName(QStringLiteral("productNotFound"));
    missing->setAlignment(Qt::AlignCenter);
    missing->setStyleSheet(QStringLiteral("font-size: 16px; color: %1; padding: 40px;").arg(AppColors::muted().name()));
    // Index 0 puts the notice above the hidden form and the stretch that buildForm() added.
    column()->insertWidget(0, missing);
}

void AddProductScreen::fillForm(const Product &product)
{
    m_name->lineEdit()->setText(product.name);
    m_description->setPlainText(product.description.value_or(QString()));
    m_sku->lineEdit()->setText(product.sku.value_or(QString()));
    m_category->lineEdit()->setText(product.category.value_or(QString()));
    m_price->lineEdit()->setText(QString::number(product.unitPrice, 'f', 2));
    m_stock->lineEdit()->setText(product.stockQuantity ? stockText(*product.stockQuantity) : QString());
    // A unit outside the fixed list, for example "box", is added as an extra entry. Without it
    // findData() would give -1, nothing would be selected and a save would replace the unit with
    // an empty text.
    const int unit = m_unit->findData(product.unit);
    if (unit < 0)
        m_unit->addItem(product.unit, product.unit);
    m_unit->setCurrentIndex(m_unit->findData(product.unit));
    m_vat->setCurrentIndex(product.vatRate > 0 ? 0 : 1);
    m_active->setChecked(product.isActive);
    refreshPicture();
}

// Derives the picture area from the state, so it has to be called after each change to the chosen
// bytes, the removal flag or m_loaded. A newly chosen picture wins over the stored one, and the
// icon stands in when neither applies. After Remove both conditions are false, so the icon appears
// and the button hides itself.
void AddProductScreen::refreshPicture()
{
    const bool picked = !m_pickedBytes.isEmpty();
    const bool stored = m_loaded && m_loaded->imagePath && !m_loaded->imagePath->isEmpty() && !m_removePicture;
    m_remove->setVisible(picked || stored);
    if (picked) {
        m_picture->setPixmap(roundedPicture(QImage::fromData(m_pickedBytes), kPictureSide, 10));
        return;
    }
    // Set before the stored picture is requested, so the label never keeps showing a picture that
    // was dropped.
    m_picture->setPixmap(MaterialIcon::icon(QStringLiteral("image"), AppColors::muted(), 40).pixmap(40, 40));
    if (stored)
        showProductPicture(m_picture, *m_loaded->imagePath, 10);
}

void AddProductScreen::chooseImage()
{
    const std::optional<QString> fileName =
        ImageFileDialog::getOpenFileName(this, QStringLiteral("Choose Image"));
    if (!fileName || fileName->isEmpty())
        return;
    QFile file(*fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Error: ") + file.errorString(), true);
        return;
    }
    // The whole file is read now, so it may be moved or deleted before the product is saved. An
    // empty file counts as nothing chosen, because both refreshPicture() and save() test the
    // bytes.
    m_pickedBytes = file.readAll();
    m_pickedName = QFileInfo(*fileName).fileName();
    // Choosing a picture takes back an earlier Remove.
    m_removePicture = false;
    refreshPicture();
}

// Checks both required fields without stopping at the first empty one, so all errors show in one
// pass. Setting an empty error text clears the mark from an earlier attempt.
bool AddProductScreen::validate()
{
    bool valid = true;
    for (LabelledField *field : {m_name, m_price}) {
        const bool empty = field->lineEdit()->text().isEmpty();
        field->setError(empty ? QStringLiteral("Required") : QString());
        valid = valid && !empty;
    }
    return valid;
}

QCoro::Task<> AddProductScreen::save()
{
    // validate() stands last because it changes the error marks, which should not happen when the
    // save is refused for another reason. The form is hidden when the product was not found, so
    // the visibility test blocks a save there.
    if (m_saving || m_loading || !m_form->isVisible() || !validate())
        co_return;
    QPointer<AddProductScreen> self(this);
    // Testing m_loaded as well guarantees that the update branch below can dereference it.
    const bool adding = !m_productId || !m_loaded;
    QString failure;
    double price = 0;
    std::optional<double> stock;
    try {
        // A typo in a number is refused by name, never stored as 0.
        price = requireAmount(m_price->lineEdit()->text(), QStringLiteral("Unit Price"));
        stock = optionalAmount(m_stock->lineEdit()->text(), QStringLiteral("Stock Quantity"));
        // Zero passes this test; only a negative price is refused, through the same handler as the
        // parsing errors.
        if (price < 0)
            throw AppException(QStringLiteral("Enter a valid amount for Unit Price."));
    } catch (const AppException &error) {
        showMessage(error.message(), true);
        co_return;
    }
    // Set only once the input has been accepted, so the early returns above cannot leave the
    // screen locked.
    m_saving = true;
    m_submit->setEnabled(false);
    const QString name = m_name->lineEdit()->text();
    const QString unit = m_unit->currentData().toString();
    const double vatRate = m_vat->currentData().toDouble();
    const bool active = m_active->isChecked();
    try {
        // Starts from the stored path, so a picture that was not touched is kept. New bytes
        // replace it with the uploaded path, and the removal flag clears it.
        std::optional<QString> imagePath = m_loaded ? m_loaded->imagePath : std::nullopt;
        // The upload comes before the product is written, because the product needs the resulting
        // path. If it throws, neither add nor update is reached.
        if (!m_pickedBytes.isEmpty() && !m_pickedName.isEmpty())
            imagePath = co_await ProductsService::uploadImage(m_pickedBytes, m_pickedName);
        else if (m_removePicture)
            imagePath.reset();
        if (adding) {
            Product added = co_await ProductsService::add(name.trimmed(), trimmedOrNone(m_description->toPlainText()),
                                                          trimmedOrNone(m_sku->lineEdit()->text()), price, unit,
                                                          vatRate, trimmedOrNone(m_category->lineEdit()->text()),
                                                          stock, imagePath);
            // A new product is stored active; one meant to be inactive is turned off straight after.
            if (!active) {
                added.isActive = false;
                co_await ProductsService::update(added);
            }
        } else {
            // Edits a copy, so values that the form does not show are carried over unchanged, and
            // a failed update leaves m_loaded as it was for the next attempt.
            Product product = *m_loaded;
            product.name = name.trimmed();
            product.description = trimmedOrNone(m_description->toPlainText());
            product.sku = trimmedOrNone(m_sku->lineEdit()->text());
            product.category = trimmedOrNone(m_category->lineEdit()->text());
            product.unitPrice = price;
            product.unit = unit;
            product.vatRate = vatRate;
            product.stockQuantity = stock;
            product.isActive = active;
            product.imagePath = imagePath;
            co_await ProductsService::update(product);
        }
    } catch (const std::exception &error) {
        // Only the text is kept here; it is shown below, once it is known that the screen still
        // exists.
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    // Released after success and failure alike. After a failure the user stays on the screen with
    // the input intact and can try again.
    m_saving = false;
    m_submit->setEnabled(true);
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Error: ") + failure, true);
        co_return;
    }
    showMessage(m_productId ? QStringLiteral("Product updated") : QStringLiteral("Product added"));
    navigate(kList);
}

} // namespace kestrel
