#pragma once

#include "app/ui/dialog_answer.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;

namespace kestrel {

class KTButton;
class LabelledField;

// Asks for one cash or direct deposit: its amount, how it was paid and whether it counts for tax.
// Enter adds it, Esc closes. An amount that is not above 0 keeps the dialog open.
class DepositDialog : public QDialog {
    Q_OBJECT
public:
    explicit DepositDialog(QWidget *parent = nullptr);
    ~DepositDialog() override;

    void setAnswer(DialogAnswer *answer) { m_answer = answer; }
    LabelledField *amountField() const { return m_amount; }
    QComboBox *methodBox() const { return m_method; }
    void submit();
    void done(int result) override;

private:
    LabelledField *m_amount;
    QComboBox *m_method;
    QCheckBox *m_includeInTax;
    KTButton *m_add;
    QPointer<DialogAnswer> m_answer;
    double m_amountGiven = 0;
};

// The deposit's amount, or none when the dialog was closed.
QCoro::Task<std::optional<double>> askDepositAmount(QWidget *parent);

} // namespace kestrel
