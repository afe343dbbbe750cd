#pragma once

#include "app/sales/editors/document_editor_rules.h"
#include "app/sales/invoices/invoice.h"
#include "app/sales/line_item.h"
#include "app/sales/quotes/quote.h"
#include "app/shell/screen_page.h"

#include <QHash>
#include <QImage>

#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kestrel {

class ClientAutocompleteField;
class KTButton;
class KTCard;
struct Client;

// The editor of one quote or invoice: client, VAT, discount, deposit, lines, notes and terms, with
// the totals beside the form on a wide window and under it on a narrow one. Saves through the
// document's service, shows the document in the preview, and returns to the document's list.
class DocumentEditorScreen : public ScreenPage {
    Q_OBJECT
public:
    enum class Kind { Quote, Invoice };
    // Client texts a new document starts with.
    struct Prefill {
        QString name;
        QString email;
        QString phone;
        QString address;
    };
    // The four ways a document is saved from its buttons.
    enum class Road { Draft, Update, Send };

    // From this width on the totals stand beside the form.
    static constexpr int kSideBySideWidth = 1100;

    DocumentEditorScreen(Kind kind, std::optional<QString> documentId, Prefill prefill, QWidget *parent = nullptr);

    bool isEditing() const { return m_documentId.has_value(); }
    bool isBusy() const { return m_loading || m_numbering || m_saving; }
    bool isSaving() const { return m_saving; }
    bool isSideBySide() const;
    QString number() const;
    QString documentId() const;
    QList<LineItem> lines() const { return m_lines; }
    std::optional<QString> clientVatNumber() const { return m_vatNumber; }
    QString depositMode() const { return m_depositMode; }

    ClientAutocompleteField *clientField() const { return m_clientField; }
    QLineEdit *clientNameEdit() const { return m_name; }
    QLineEdit *emailEdit() const { return m_email; }
    QLineEdit *phoneEdit() const { return m_phone; }
    QPlainTextEdit *addressEdit() const { return m_address; }
    QCheckBox *vatSwitch() const { return m_vat; }
    QLineEdit *discountEdit() const { return m_discount; }
    QLineEdit *depositPercentEdit() const { return m_depositPercent; }
    QLineEdit *depositAmountEdit() const { return m_depositAmount; }
    QComboBox *paymentTermsBox() const { return m_paymentTerms; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QPlainTextEdit *termsEdit() const { return m_terms; }
    QCheckBox *includeTermsSwitch() const { return m_includeTerms; }
    KTButton *saveButton() const { return m_saveButton; }
    KTButton *sendButton() const { return m_sendButton; }
    // "Label: value" per row of the totals card, in order; empty without lines.
    QStringList totalsRows() const;

    // The lines as a load puts them on screen: drawn once.
    void setLines(QList<LineItem> lines);
    void addLine(const LineItem &line);
    void removeLine(int index);
    void setVatOn(bool on);
    void setDepositMode(const QString &mode);
    void openLineSheet();
    void preview();
    // Runs one save road to its end (save, preview, question, back to the list).
    QCoro::Task<> runRoad(Road road);
    // One save; true when stored. `status` is the stored text to request, none to keep the current one.
    QCoro::Task<bool> save(std::optional<QString> status);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    QWidget *buildVatCard();
    QWidget *buildDepositTiles();
    void refreshBusy();
    void refreshTitle();
    void refreshLines();
    void refreshTotals();
    void refreshDepositTiles();
    void refreshLayout();
    void applyClient(const Client &client);
    QCoro::Task<> startNew();
    QCoro::Task<> load(QString id);
    void showQuote(const Quote &quote);
    void showInvoice(const Invoice &invoice);
    void fetchThumbnail(const QString &path);

    double discountPercent() const;
    double depositPercentValue(double total) const;
    double depositAmountValue() const;
    double currentTotal() const;
    std::optional<QString> validateDeposit(double total) const;
    std::optional<QString> finalNotes() const;
    QDateTime dueDate() const;
    // The document's fields from the form, as a save and the preview take them.
    void copyFormInto(SalesDocument &document) const;
    QCoro::Task<> showPreview(bool autoShare);
    QString listLocation() const;

    Kind m_kind;
    std::optional<QString> m_documentId;
    Quote m_quote;
    Invoice m_invoice;
    QList<LineItem> m_lines;
    std::optional<QString> m_vatNumber;
    // The client name the VAT number belongs to; another name drops it.
    QString m_vatNumberName;
    QString m_depositMode = QStringLiteral("percent");
    DocumentEditorRules::KeptNumber m_keptDiscount;
    DocumentEditorRules::KeptNumber m_keptDepositPercent;
    DocumentEditorRules::KeptNumber m_keptDepositAmount;
    // An invoice stored with a fixed deposit keeps it while its deposit field is untouched.
    std::optional<double> m_keptFixedDeposit;
    std::optional<int> m_loadedTerms;
    QDateTime m_storedDueDate;
    QHash<QString, QImage> m_thumbnails;
    bool m_loading = false;
    bool m_numbering = false;
    bool m_saving = false;

    QProgressBar *m_spinner = nullptr;
    QWidget *m_body = nullptr;
    QBoxLayout *m_split = nullptr;
    QLineEdit *m_name = nullptr;
    ClientAutocompleteField *m_clientField = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QCheckBox *m_vat = nullptr;
    QLabel *m_vatLine = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_depositPercent = nullptr;
    QLineEdit *m_depositAmount = nullptr;
    QWidget *m_depositPercentRow = nullptr;
    QWidget *m_depositAmountRow = nullptr;
    QPushButton *m_percentTile = nullptr;
    QPushButton *m_amountTile = nullptr;
    QComboBox *m_paymentTerms = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    QWidget *m_linesHost = nullptr;
    KTCard *m_totalsCard = nullptr;
    QVBoxLayout *m_totalsRows = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPlainTextEdit *m_terms = nullptr;
    QCheckBox *m_includeTerms = nullptr;
    KTButton *m_saveButton = nullptr;
    KTButton *m_sendButton = nullptr;
};

// `/quotes/create` and `/quotes/:quoteId/edit`.
class CreateQuoteScreen : public DocumentEditorScreen {
    Q_OBJECT
public:
    explicit CreateQuoteScreen(std::optional<QString> quoteId, Prefill prefill = {}, QWidget *parent = nullptr)
        : DocumentEditorScreen(Kind::Quote, std::move(quoteId), std::move(prefill), parent)
    {
    }
};

// `/invoices/create` and `/invoices/:invoiceId/edit`.
class CreateInvoiceScreen : public DocumentEditorScreen {
    Q_OBJECT
public:
    explicit CreateInvoiceScreen(std::optional<QString> invoiceId, Prefill prefill = {}, QWidget *parent = nullptr)
        : DocumentEditorScreen(Kind::Invoice, std::move(invoiceId), std::move(prefill), parent)
    {
    }
};

} // namespace kestrel
