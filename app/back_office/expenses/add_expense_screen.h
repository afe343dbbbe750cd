#pragma once

#include "app/back_office/expenses/expense.h"
#include "app/shell/screen_page.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace kestrel {

class KTButton;
class LabelledField;

// The form of one expense: adds a new one, or edits the stored one whose id it is given. A receipt
// photo is uploaded as soon as it is picked; an upload the expense never keeps is removed again.
class AddExpenseScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit AddExpenseScreen(std::optional<QString> expenseId = std::nullopt, QWidget *parent = nullptr);
    ~AddExpenseScreen() override;

    LabelledField *descriptionField() const { return m_description; }
    LabelledField *amountField() const { return m_amount; }
    QComboBox *categoryBox() const { return m_category; }
    QCheckBox *vatClaimableBox() const { return m_vatClaimable; }
    KTButton *dateButton() const { return m_dateButton; }
    KTButton *uploadButton() const { return m_upload; }
    KTButton *saveButton() const { return m_save; }
    std::optional<QString> receiptPath() const { return m_receiptPath; }
    QDateTime date() const { return m_date; }
    bool isLoading() const { return m_loading; }
    bool isUploading() const { return m_uploading; }
    bool isSaving() const { return m_saving; }
    // The sentence under the title when the stored expense could not be read; empty otherwise.
    QString loadError() const;

    void pickDate();
    void pickAndUpload();
    void removeReceipt();
    void save();

private:
    void setupForm();
    void setupReceiptArea(QWidget *host);
    QCoro::Task<> load(QString id);
    QCoro::Task<> upload(QString fileName);
    void openReceipt();
    void refreshReceiptArea();
    void refreshButtons();
    void setDate(const QDateTime &date);
    void resetForm();
    // The field messages; true when the form may be saved.
    bool validate();
    // Removes the object of an upload that no saved expense refers to.
    void discardUnsavedUpload();

    std::optional<QString> m_expenseId;
    std::optional<Expense> m_loaded;
    std::optional<QString> m_receiptPath;
    std::optional<QString> m_unsavedUpload;
    QByteArray m_previewBytes;
    QDateTime m_date;
    bool m_loading = false;
    bool m_uploading = false;
    bool m_saving = false;
    bool m_loadFailed = false;

    QProgressBar *m_spinner = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_loadError = nullptr;
    LabelledField *m_description = nullptr;
    LabelledField *m_amount = nullptr;
    QComboBox *m_category = nullptr;
    KTButton *m_dateButton = nullptr;
    QCheckBox *m_vatClaimable = nullptr;
    QLabel *m_preview = nullptr;
    QWidget *m_pickedActions = nullptr;
    KTButton *m_pickedDownload = nullptr;
    QWidget *m_storedActions = nullptr;
    KTButton *m_upload = nullptr;
    KTButton *m_save = nullptr;
};

} // namespace kestrel
