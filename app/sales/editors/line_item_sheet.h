#pragma once

#include "app/sales/line_item.h"
#include "app/sales/products/product.h"
#include "app/ui/form_dialog.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrel {

class LabelledField;

// The form that adds one line to the quote or invoice being edited, typed in or picked from the
// catalogue. "Add Item" (also Enter) adds it; Esc or closing the dialog adds nothing.
class LineItemSheet : public FormDialog {
    Q_OBJECT
public:
    // The quote's form has the "Unit" choice; the invoice's keeps "each" unless a product sets it.
    enum class Copy { Quote, Invoice };

    LineItemSheet(Copy copy, bool vatOn, QWidget *parent = nullptr);

    LabelledField *descriptionField() const { return m_description; }
    LabelledField *quantityField() const { return m_quantity; }
    LabelledField *priceField() const { return m_price; }
    QComboBox *unitBox() const { return m_unitBox; }
    QLabel *vatBox() const { return m_vatBox; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *catalogButton() const { return m_catalog; }
    QString unit() const { return m_unit; }
    std::optional<QString> imagePath() const { return m_imagePath; }
    std::optional<LineItem> line() const { return m_line; }

    // Adds the line and closes, or shows why not and stays open.
    void submit();
    void pickFromCatalog();
    void applyProduct(const Product &product);

    // Opens the sheet and gives the added line, or none when it was closed another way.
    static QCoro::Task<std::optional<LineItem>> ask(QWidget *parent, Copy copy, bool vatOn);

private:
    Copy m_copy;
    bool m_vatOn;
    QString m_unit = QStringLiteral("each");
    std::optional<QString> m_imagePath;
    std::optional<LineItem> m_line;
    LabelledField *m_description;
    LabelledField *m_quantity;
    LabelledField *m_price;
    QComboBox *m_unitBox = nullptr;
    QLabel *m_vatBox;
    QPushButton *m_catalog;
    QPushButton *m_add;
};

} // namespace kestrel
