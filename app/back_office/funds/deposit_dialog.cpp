/*
 * Asks for one amount and hands it to a waiting coroutine. askDepositAmount shows the dialog and
 * suspends; submit checks the entry, keeps the number and accepts; done passes on that number, or
 * an invalid QVariant when the dialog was dismissed. The destructor answers as well, for a dialog
 * that is destroyed without being finished.
 */
#include "app/back_office/funds/deposit_dialog.h"

#include "app/ui/labelled_field.h"
#include "app/core/amount_parser.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel {

DepositDialog::DepositDialog(QWidget *parent)
    : QDialog(parent)
    , m_amount(new LabelledField(tr("Amount (R)"), QStringLiteral("R ")))
    , m_method(new KtComboBox)
    , m_includeInTax(new QCheckBox(tr("Include in tax/VAT calculations")))
    , m_add(new KTButton(tr("Add Deposit"), {.action = [this] { submit(); }, .fullWidth = true}))
{
    setObjectName(QStringLiteral("depositDialog"));
    setWindowTitle(tr("Add Cash / Direct Deposit"));
    setModal(true);
    // The dialog deletes itself on closing, so the amount has to leave through the answer and
    // cannot be read from the dialog afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    auto *title = new QLabel(tr("Add Cash / Direct Deposit"));
    AppTextStyles::apply(*title, TextRole::SectionTitle);
    layout->addWidget(title);
    // Only a hint for on-screen keyboards; other text can still be typed, and submit checks it.
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(m_amount);
    auto *methodLabel = new QLabel(tr("Method"));
    AppTextStyles::apply(*methodLabel, TextRole::Caption);
    layout->addWidget(methodLabel);
    // The method and the tax choice stay with the dialog: the stored funds keep only the total.
    m_method->addItem(tr("Cash"), QStringLiteral("cash"));
    m_method->addItem(tr("Direct Deposit"), QStringLiteral("direct_deposit"));
    m_method->addItem(tr("EFT Transfer"), QStringLiteral("eft"));
    m_method->addItem(tr("Other"), QStringLiteral("other"));
    layout->addWidget(m_method);
    layout->addWidget(m_includeInTax);
    layout->addSpacing(4);
    m_add->setDefault(true); // Enter anywhere in the dialog adds the deposit
    layout->addWidget(m_add);
    m_amount->lineEdit()->setFocus();
}

DepositDialog::~DepositDialog()
{
    // The answer lives in the coroutine's frame, so this pointer is null once the coroutine has
    // ended.
    if (m_answer)
        m_answer->give(QVariant());
}

void DepositDialog::submit()
{
    const std::optional<double> amount = parseAmount(m_amount->text());
    if (!amount) {
        m_amount->setError(tr("Enter a valid amount"));
        return;
    }
    if (*amount <= 0)
        return;
    // Must be set before accept, which calls done, where the value is read.
    m_amountGiven = *amount;
    accept();
}

void DepositDialog::done(int result)
{
    // Accepting, Esc and the window's close button all end here, so this one override answers for
    // each of them.
    QDialog::done(result);
    if (m_answer)
        m_answer->give(result == QDialog::Accepted ? QVariant(m_amountGiven) : QVariant());
}

QCoro::Task<std::optional<double>> askDepositAmount(QWidget *parent)
{
    DialogAnswer answer;
    auto *dialog = new DepositDialog(parent);
    dialog->setAnswer(&answer);
    const QVariant amount = co_await answer.ask(dialog);
    // An invalid QVariant stands for a dismissed dialog, so no number has to be reserved for that
    // meaning.
    if (!amount.isValid())
        co_return std::nullopt;
    co_return amount.toDouble();
}

} // namespace kestrel
