#pragma once

#include "app/shell/screen_page.h"

class QLabel;

namespace kestrel {

class KTButton;
class LabelledField;

// The opening balance, saved once and then locked, and the cash and direct deposits paid in since,
// with their sum as the funds available. The figures are the company settings' and follow them.
class FundsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit FundsScreen(QWidget *parent = nullptr);

    LabelledField *openingBalanceField() const { return m_opening; }
    KTButton *saveButton() const { return m_save; }
    KTButton *depositButton() const { return m_deposit; }
    QLabel *totalLabel() const { return m_total; }
    QLabel *depositedLabel() const { return m_deposited; }
    bool isSaving() const { return m_saving; }

    QCoro::Task<> refresh();
    void saveOpeningBalance();
    void addDeposit();

private:
    QWidget *setupNotice();
    QWidget *setupBalanceCard();
    QWidget *setupOpeningCard();
    QWidget *setupDepositCard();
    // The figures and the locked or open look, from the settings as they stand.
    void showSettings();
    void fillOpeningBalance();

    bool m_saving = false;
    QWidget *m_notice = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_openingValue = nullptr;
    QLabel *m_depositsValue = nullptr;
    QLabel *m_openingText = nullptr;
    LabelledField *m_opening = nullptr;
    KTButton *m_save = nullptr;
    QLabel *m_deposited = nullptr;
    KTButton *m_deposit = nullptr;
    QLabel *m_depositHint = nullptr;
};

} // namespace kestrel
