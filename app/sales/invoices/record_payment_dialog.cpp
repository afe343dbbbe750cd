/*
 * Shows what is owed on an invoice and collects how much was paid and by which method. Both ways
 * of confirming, as well as cancelling, end in done(), which copies the widgets' state into the
 * shared answer before the dialog closes. The typed amount is passed on as raw text; judging it is
 * left to the caller.
 */
#include "app/sales/invoices/record_payment_dialog.h"

#include "app/core/money_format.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/labelled_field.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

RecordPaymentDialog::RecordPaymentDialog(double total, double paid, double balance, QWidget *parent)
    : FormDialog(QStringLiteral("Record Payment"), parent)
{
    setObjectName(QStringLiteral("recordPaymentDialog"));
    setMinimumWidth(420);
    auto *box = new QLabel;
    box->setObjectName(QStringLiteral("paymentSummary"));
    QString summary = QStringLiteral("Total: ") + MoneyFormat::list(total);
    // The line is left out when nothing has been paid yet. The tags in this text make QLabel
    // render it as rich text.
    if (paid > 0)
        summary += QStringLiteral("<br>Already paid: ") + MoneyFormat::list(paid);
    summary += QStringLiteral("<br><b>Balance due: ") + MoneyFormat::list(balance) + QStringLiteral("</b>");
    box->setText(summary);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 12px; }")
                           .arg(AppColors::primarySoft().name()));
    content()->addWidget(box);

    const QColor green(0xFF059669);
    auto *full = new QPushButton(MaterialIcon::icon(QStringLiteral("check"), green, 18),
                                 QStringLiteral("Pay Full Balance (") + MoneyFormat::list(balance) + QLatin1Char(')'));
    full->setObjectName(QStringLiteral("payFullBalance"));
    // Buttons in a QDialog are auto-default, so without this Enter in the amount field could press
    // this one and pay the whole balance.
    full->setAutoDefault(false);
    full->setCursor(Qt::PointingHandCursor);
    full->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 10px; padding: 8px; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(green.name(), AppColors::primarySoft().name()));
    connect(full, &QPushButton::clicked, this, [this] {
        // Must come before accept(), because done() reads the flag to tell a full payment from a
        // partial one.
        m_full = true;
        accept();
    });
    content()->addWidget(full);

    auto *divider = new QLabel(QStringLiteral("or enter partial amount"));
    divider->setAlignment(Qt::AlignCenter);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    content()->addWidget(divider);

    auto *amount = new LabelledField(QStringLiteral("Amount (R)"));
    m_amount = amount->lineEdit();
    m_amount->setObjectName(QStringLiteral("paymentAmount"));
    // Only a hint, such as "600.00" for a balance of 600; if nothing is typed, the amount text
    // stays empty.
    m_amount->setPlaceholderText(QString::number(balance, 'f', 2));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    content()->addWidget(amount);

    auto *methodLabel = new QLabel(QStringLiteral("Method"));
    content()->addWidget(methodLabel);
    m_method = new KtComboBox;
    m_method->setObjectName(QStringLiteral("paymentMethod"));
    // The entry shows "EFT" while its data keeps "eft", the form that done() hands out.
    for (const char *method : {"eft", "cash", "card", "other"})
        m_method->addItem(QString::fromLatin1(method).toUpper(), QString::fromLatin1(method));
    content()->addWidget(m_method);

    addCancel(QStringLiteral("Cancel"));
    addConfirm(QStringLiteral("Apply Partial"))->setObjectName(QStringLiteral("applyPartial"));
    m_amount->setFocus();
}

void RecordPaymentDialog::done(int result)
{
    // Any other result leaves the choice at None, which the caller takes as cancelled.
    if (result == QDialog::Accepted)
        m_answer->choice = m_full ? Choice::Full : Choice::Partial;
    // The widgets are read before the base class closes the dialog, while they surely still exist.
    m_answer->amountText = m_amount->text();
    m_answer->method = m_method->currentData().toString();
    FormDialog::done(result);
}

} // namespace kestrel
