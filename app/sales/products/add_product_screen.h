#pragma once

#include "app/sales/products/product.h"
#include "app/shell/screen_page.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrel {

class LabelledField;

// Adds a product ("/products/add") or edits one ("/products/<id>"). An id that names no product of
// the company says "Product not found" and offers no save, so no copy is added by mistake.
class AddProductScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit AddProductScreen(std::optional<QString> productId, QWidget *parent = nullptr);

    QCoro::Task<> save();
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const std::optional<Product> &loaded() const { return m_loaded; }
    // Picks a picture file, as "Choose Image" does.
    void chooseImage();

private:
    QCoro::Task<> loadProduct();
    void buildForm();
    void showNotFound();
    void fillForm(const Product &product);
    void refreshPicture();
    bool validate();

    std::optional<QString> m_productId;
    std::optional<Product> m_loaded;
    bool m_loading = false;
    bool m_saving = false;
    QWidget *m_form = nullptr;
    LabelledField *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    LabelledField *m_sku = nullptr;
    LabelledField *m_price = nullptr;
    LabelledField *m_category = nullptr;
    QComboBox *m_unit = nullptr;
    QComboBox *m_vat = nullptr;
    LabelledField *m_stock = nullptr;
    QCheckBox *m_active = nullptr;
    QLabel *m_picture = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_submit = nullptr;
    QByteArray m_pickedBytes;
    QString m_pickedName;
    bool m_removePicture = false;
};

} // namespace kestrel
