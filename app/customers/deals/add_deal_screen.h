#pragma once

#include "app/customers/deals/deal.h"
#include "app/shell/screen_page.h"

#include <QSlider>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace kestrel {

class ClientAutocompleteField;
class KTButton;
class LabelledField;
struct Client;

// A probability slider from 0 to 100 that moves in steps of 5, by keyboard and by hand, yet shows a
// stored value between the steps (33) as it is until it is moved.
class ProbabilitySlider : public QSlider {
    Q_OBJECT
public:
    explicit ProbabilitySlider(QWidget *parent = nullptr);

private:
    void snap(int action);
};

// The deal form: a new deal ("/deals/add", optionally for a client) or a stored one
// ("/deals/:dealId/edit"). Saving goes back to the pipeline; a deal that cannot be read shows
// "Deal not found" and offers no save.
class AddDealScreen : public ScreenPage {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> dealId;
        std::optional<QString> clientId;
        std::optional<QString> clientName;
    };
    explicit AddDealScreen(Options options = {}, QWidget *parent = nullptr);

    // The stored value as the field shows it: 1500 as "1500", 1500.75 as "1500.75".

    bool isEditing() const { return m_options.dealId.has_value(); }
    bool isSaving() const { return m_saving; }
    bool isNotFound() const { return m_notFound; }
    std::optional<QString> clientId() const { return m_clientId; }
    int probability() const;
    // "title", "client", "value", "stage", "probability", "notes", "save".
    QWidget *field(const QString &name) const;
    QLabel *titleError() const { return m_titleError; }
    ClientAutocompleteField *clientField() const { return m_client; }

    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildForm();
    QCoro::Task<> loadExisting();
    void clientTyped(const QString &text);
    void clientPicked(const Client &client);
    void showProbability();
    QCoro::Task<> store();

    Options m_options;
    std::optional<Deal> m_loaded;
    std::optional<QString> m_clientId;
    bool m_saving = false;
    bool m_notFound = false;

    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_titleError = nullptr;
    QLineEdit *m_clientName = nullptr;
    ClientAutocompleteField *m_client = nullptr;
    LabelledField *m_value = nullptr;
    QComboBox *m_stage = nullptr;
    QLabel *m_probabilityCaption = nullptr;
    ProbabilitySlider *m_probability = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    KTButton *m_saveButton = nullptr;
};

} // namespace kestrel
