#pragma once

#include "app/customers/clients/client.h"
#include "app/customers/clients/client_suggestions.h"

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

class QToolButton;

namespace kestrel {

// The shared client-name field: the owner types a name freely or picks one of the company's saved
// clients from the suggestions under the field (arrow keys move, Enter picks, Esc closes). The
// saved clients are read once, when the field is first shown.
class ClientAutocompleteField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopupMaxWidth = 560;
    static constexpr int kPopupMaxHeight = 260;

    struct Options {
        QString label;
        QString caption = QStringLiteral("Suggestions use saved clients");
        // A sentence for a text that may not be kept; empty when it may.
        std::function<QString(const QString &)> validator = {};
        std::function<void(const Client &)> onSelected = {};
        std::function<void(const QString &)> onTyped = {};
    };

    // `edit` is the form's own name input; the field places and edits it but does not own its text.
    ClientAutocompleteField(QLineEdit *edit, Options options, QWidget *parent = nullptr);
    ~ClientAutocompleteField() override;

    // "Required" for a missing or blank text.
    static QString requiredValidator(const QString &text);

    QLineEdit *lineEdit() const { return m_edit; }
    QListWidget *popup() const { return m_popup; }
    // The suggestion list is open: Enter and Esc are its own.
    bool isSuggesting() const { return m_popup && m_popup->isVisible(); }
    bool isLoading() const { return m_loading; }
    // Runs the validator and shows its sentence under the field; true when the text may be kept.
    bool validate();
    // Replaces the saved clients without asking the backend (the list is read only once anyway).
    void setClients(QList<Client> clients);
    // The clients of the open suggestions, in order.
    QList<Client> shownSuggestions() const;
    void pick(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void refreshSuggestions();
    void placePopup();
    void hidePopup();

    QLineEdit *m_edit;
    Options m_options;
    QLabel *m_caption;
    QLabel *m_error;
    QToolButton *m_arrow;
    QLabel *m_ring;
    QPointer<QListWidget> m_popup;
    ClientSuggestions m_suggestions;
    QList<int> m_shown;
    bool m_loading = true;
    bool m_loadStarted = false;
};

} // namespace kestrel
