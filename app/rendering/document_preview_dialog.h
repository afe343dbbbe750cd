#pragma once

#include "app/rendering/document_inputs.h"
#include "app/settings/doc_template.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QLabel;
class QMenu;
class QPdfDocument;
class QPdfView;
class QStyle;
class QToolButton;

namespace kestrel {

class KtIconButton;

// The PDF of the shown document in a template, with or without the client acceptance block.
using PreviewPdfBuild = std::function<QCoro::Task<QByteArray>(DocTemplate docTemplate, bool showAcceptance)>;
// The system print dialog for PDF bytes under a job name; completes when the user is done with it.
using PdfPrintPresenter = std::function<QCoro::Task<>(QWidget *parent, QByteArray pdf, QString jobName)>;

struct DocumentPreviewSetup {
    QString docType; // "Quote" or "Invoice"
    QString number;
    std::optional<DocTemplate> requestedTemplate;
    DocTemplate companyTemplate = DocTemplate::Corporate;
    bool autoShare = false;
    PreviewPdfBuild build;
};

// A quote or invoice as the PDF it becomes, in a modal panel over a dimmed main window: the template
// can be switched and the client acceptance hidden for this preview only, and the very bytes shown
// are shared or printed. Nothing is written anywhere.
class DocumentPreviewDialog : public QWidget {
    Q_OBJECT

public:
    // Covers `host`'s window; shown at once.
    DocumentPreviewDialog(DocumentPreviewSetup setup, QWidget *host);
    ~DocumentPreviewDialog() override;

    // Window width less 32, held between 320 and 860.
    static int panelWidth(int windowWidth);
    // "Quote_Q2025-0007.pdf": blanks of the type become "_", and characters no file system takes
    // in the number become "_".
    static QString shareFileName(const QString &docType, const QString &number);
    // "QUOTE Preview" for a sample, else "QUOTE Q2025-0007".
    static QString previewTitle(const QString &docType, const QString &number);
    static bool isSample(const QString &number);

    static void setPrintPresenter(PdfPrintPresenter presenter);
    static void restorePrintPresenter();

    DocTemplate currentTemplate() const;
    bool showsAcceptance() const { return m_showAcceptance; }
    bool isClosed() const { return m_closed; }
    QWidget *panel() const { return m_panel; }
    QPdfDocument *document() const { return m_document; }
    QMenu *templateMenu() const { return m_templateMenu; }
    // True while the shown page is being built.
    bool isBuilding() const;

    QCoro::Task<> sharePdf();
    QCoro::Task<> exportPdf();

public Q_SLOTS:
    void closePreview();
    // Builds the shown page again (the company's settings changed).
    void refresh();
    void pickTemplate(kestrel::DocTemplate docTemplate);
    void toggleAcceptance();

Q_SIGNALS:
    void closed();
    // The shown page changed: a build finished (failed builds too).
    void previewSettled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void setupPanel();
    void setupHeader(QWidget *header);
    void setupShortcuts();
    void applyStyle();
    void placePanel();
    void rebuildPreview();
    QCoro::Task<> runPreviewBuild(int generation);

    DocumentPreviewSetup m_setup;
    QPointer<QWidget> m_host;
    std::optional<DocTemplate> m_selectedTemplate;
    bool m_showAcceptance = true;
    bool m_closed = false;
    int m_generation = 0;
    bool m_building = false;

    QWidget *m_panel = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_templateButton = nullptr;
    QMenu *m_templateMenu = nullptr;
    QStyle *m_templateMenuStyle = nullptr;
    KtIconButton *m_acceptanceButton = nullptr;
    KtIconButton *m_shareButton = nullptr;
    KtIconButton *m_exportButton = nullptr;
    KtIconButton *m_closeButton = nullptr;
    QWidget *m_previewArea = nullptr;
    QPdfView *m_view = nullptr;
    QPdfDocument *m_document = nullptr;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_bytes;
    QWidget *m_spinner = nullptr;
    QLabel *m_failure = nullptr;
};

// Opens the preview over `context`'s window and completes when it closes.
QCoro::Task<> showDocumentPreview(QWidget *context, DocumentPreviewSetup setup);

// The named arguments of a preview, with their defaults.
struct DocumentPreviewOptions {
    std::optional<QString> clientVatNumber{};
    bool autoShare = false;
    double amountPaid = 0;
    std::optional<QDate> paidAt{};
    QString paymentMethod{};
    QString depositMode = QStringLiteral("percent");
    double depositAmount = 0;
    std::optional<DocTemplate> templ{};
};

// A quote or invoice as its PDF: the company's current settings and pictures, laid out in the
// template picked in the preview. A change of the settings redraws the open preview.
QCoro::Task<> showDocumentPreview(QWidget *context, QString clientAddress, QString clientEmail, QString clientName,
                                  QDate issueDate, QString number, double depositPercent, double discountPercent,
                                  QString docType, QList<DocPreviewItem> items, std::optional<QString> notes,
                                  QDate termDate, DocumentPreviewOptions options);
QCoro::Task<> showDocumentPreview(QWidget *context, QString clientAddress, QString clientEmail, QString clientName,
                                  QDate issueDate, QString number, double depositPercent, double discountPercent,
                                  QString docType, QList<DocPreviewItem> items, std::optional<QString> notes,
                                  QDate termDate);
// The PDF of the inputs with the company's current settings, after fetching their pictures.
QCoro::Task<QByteArray> buildPreviewPdf(DocumentInputs inputs, DocTemplate docTemplate, bool showAcceptance);

} // namespace kestrel
