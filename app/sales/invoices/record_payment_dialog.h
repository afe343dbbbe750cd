#pragma once

#include "app/ui/form_dialog.h"

#include <memory>

class QComboBox;
class QLineEdit;

namespace kestrel {

// Asks how much of an invoice's balance was paid, and how: the whole balance at one press, or a
// typed part with "Apply Partial" (also Enter).
class RecordPaymentDialog : public FormDialog {
    Q_OBJECT
public:
    enum class Choice { None, Full, Partial };
    // Filled as the dialog closes, so it outlives the dialog.
    struct Answer {
        Choice choice = Choice::None;
        QString amountText;
        QString method = QStringLiteral("eft");
    };

    RecordPaymentDialog(double total, double paid, double balance, QWidget *parent = nullptr);

    std::shared_ptr<const Answer> answer() const { return m_answer; }
    QLineEdit *amountEdit() const { return m_amount; }
    QComboBox *methodBox() const { return m_method; }

    void done(int result) override;

private:
    QLineEdit *m_amount;
    QComboBox *m_method;
    std::shared_ptr<Answer> m_answer = std::make_shared<Answer>();
    bool m_full = false;
};

} // namespace kestrel
