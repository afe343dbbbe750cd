/*
 * Shows the register of shareholders with their total ownership and documents, and handles adding,
 * uploading, downloading and deleting. `load` fetches rows and documents into `m_rows` and
 * `m_documents`, and `rebuild` redraws everything from those two. Successful changes go to the
 * services and are followed by a fresh `load`, so the lists are not edited in place. The dialog
 * flows run as detached coroutines that hold the screen in a `QPointer` and test it before
 * touching the screen after a wait, since the user may have left by then.
 */
#include "app/back_office/compliance/bo_register_screen.h"

#include "app/back_office/compliance/document_size.h"
#include "app/back_office/compliance/shareholders_service.h"
#include "app/ui/form_dialog.h"
#include "app/ui/row_keys.h"
#include "app/core/app_exception.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/settings/documents_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QString kCategory = QStringLiteral("bo_register");

// One picker for the whole process, created on first use. Returning a reference lets the setter
// below replace it; while it is empty, `pickFile` opens the desktop's file dialog.
BORegisterScreen::FilePicker &filePicker()
{
    static BORegisterScreen::FilePicker picker;
    return picker;
}

// No value means either that nothing was chosen or that the file could not be opened;
// `uploadDocument` stops on both. The content is read into memory whole.
std::optional<BORegisterScreen::PickedFile> pickFile(QWidget *parent)
{
    if (filePicker())
        return filePicker()(parent);
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a document"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return BORegisterScreen::PickedFile{QFileInfo(path).fileName(), file.readAll()};
}

// One fixed decimal, so 33.333 reads "33.3%" and 50 reads "50.0%".
QString percentText(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral("%");
}

// Adds a caption and its field to the dialog, which owns both. The caption is a separate widget,
// so the field needs the accessible name to be announced with its meaning.
QLineEdit *dialogField(FormDialog *dialog, const QString &label, const QString &name)
{
    dialog->content()->addWidget(AppTextStyles::label(label, TextRole::Caption, dialog));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(name);
    field->setAccessibleName(label);
    dialog->content()->addWidget(field);
    return field;
}

} // namespace

// The replacement holds for every screen of this class until it is set again; passing an empty
// function brings the file dialog back.
void BORegisterScreen::setFilePickerForTesting(FilePicker picker)
{
    filePicker() = std::move(picker);
}

BORegisterScreen::BORegisterScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("BO Register"), parent)
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("boRegisterScreen"));
    addBackArrow(QStringLiteral("/compliance"));
    addRefresh([this] { return load(); });
    auto *add = new KTButton(QStringLiteral("Add Shareholder"),
                             {.action = [this] { addShareholder(); }, .icon = QStringLiteral("person_add")});
    add->setObjectName(QStringLiteral("addShareholder"));
    addTitleAction(add);

    // The content and its layout must exist before the `load` call below: a QCoro task starts
    // running at once, not when the event loop next turns.
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 24);
    m_contentLayout->setSpacing(10);
    setScrollingBody(m_content);
    setLoading(true);
    detach(load(), this);
}

QCoro::Task<> BORegisterScreen::load()
{
    // The screen can be destroyed during any of the waits below. Until the check after the try
    // block, the code works on local values only.
    QPointer<BORegisterScreen> self(this);
    std::optional<QList<Shareholder>> rows;
    QHash<QString, QList<QJsonObject>> documents;
    try {
        QList<Shareholder> found = co_await ShareholdersService::getAll();
        // Documents are fetched one shareholder after another, so five shareholders take six calls
        // in sequence. `rows` is filled only after the last one, so a failure halfway leaves the
        // old rows and documents in place together.
        for (const Shareholder &shareholder : std::as_const(found))
            documents.insert(shareholder.id, co_await DocumentsService::getForShareholder(shareholder.id));
        rows = std::move(found);
    } catch (const std::exception &) {
        rows.reset(); // silent: what was shown stays
    }
    if (!self)
        co_return;
    if (rows) {
        m_rows = *rows;
        m_documents = documents;
        rebuild();
    } else if (!m_total && m_rows.isEmpty()) {
        // A failed load redraws only while no summary or cards are up; otherwise the list on
        // screen is left alone.
        rebuild();
    }
    setLoading(false);
}

void BORegisterScreen::rebuild()
{
    // The key handling refers to the cards, so it is cleared before they go. `m_total` is reset
    // for the same reason: its label is deleted along with the summary row.
    m_keys->clear();
    m_total = nullptr;
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        // `takeAt` hands over the layout item but not its widget, so the two are freed separately;
        // the stretch at the end has no widget. `deleteLater` lets a card finish handling an event
        // that is still in progress.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Without rows there is no summary either, so `m_total` stays null here, which `load` relies
    // on.
    if (m_rows.isEmpty()) {
        m_contentLayout->addWidget(new KtEmptyState({.icon = QStringLiteral("people"),
                                                     .title = QStringLiteral("No shareholders registered"),
                                                     .subtitle = QStringLiteral("CIPC requires a Beneficial Ownership register"),
                                                     .actionLabel = QStringLiteral("Add Shareholder"),
                                                     .action = [this] { addShareholder(); }}),
                                   1);
        return;
    }
    const double total = Ownership::total(m_rows);
    auto *summary = new QWidget(m_content);
    auto *summaryLayout = new QHBoxLayout(summary);
    summaryLayout->setContentsMargins(4, 0, 4, 4);
    summaryLayout->addWidget(AppTextStyles::label(QStringLiteral("Total Ownership"), TextRole::CardTitle, summary));
    summaryLayout->addStretch();
    m_total = AppTextStyles::label(Ownership::label(total), TextRole::CardTitle, summary);
    m_total->setObjectName(QStringLiteral("totalOwnership"));
    const QColor totalColour = Ownership::isComplete(total) ? AppColors::success() : AppColors::warning();
    m_total->setStyleSheet(QStringLiteral("color: %1;").arg(totalColour.name()));
    // Keeps the same verdict as the colour in a form that code can read.
    m_total->setProperty("complete", Ownership::isComplete(total));
    summaryLayout->addWidget(m_total);
    m_contentLayout->addWidget(summary);
    for (const Shareholder &shareholder : std::as_const(m_rows)) {
        QWidget *card = cardFor(shareholder);
        // The lambda copies the shareholder, because the next load replaces `m_rows` and a
        // reference into it would dangle.
        m_keys->add(card, [this, shareholder] { showDocuments(shareholder); }, {});
        m_contentLayout->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_contentLayout->addStretch(1);
}

QWidget *BORegisterScreen::cardFor(const Shareholder &shareholder)
{
    auto *body = new QWidget;
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    const QString name = shareholder.fullName.trimmed();
    // The initial comes from the trimmed name, so "  anna" gives "A"; a blank name gives "?".
    auto *avatar = AppTextStyles::label(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), TextRole::SectionTitle, body);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(44, 44);
    // The radius is half of the 44-pixel side, which makes the square a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 22px;")
                              .arg(AppColors::primarySoft().name(), AppColors::primary().name()));
    layout->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AppTextStyles::label(shareholder.fullName, TextRole::CardTitle, body));
    texts->addWidget(AppTextStyles::label(QStringLiteral("ID: ") + shareholder.idNumber.value_or(QStringLiteral("N/A")),
                               TextRole::SecondaryBody, body));
    // `value` returns an empty list for an id it does not hold, so the count reads 0 and nothing
    // is inserted.
    auto *count = AppTextStyles::label(QString::number(m_documents.value(shareholder.id).size()) + QStringLiteral(" document(s)"),
                            TextRole::Caption, body);
    count->setObjectName(QStringLiteral("documentCount"));
    texts->addWidget(count);
    layout->addLayout(texts, 1);

    auto *upload = new KtIconButton(QStringLiteral("upload_file"), QStringLiteral("Upload BO document"), body);
    upload->setObjectName(QStringLiteral("uploadDocument"));
    upload->usePrimary(true);
    connect(upload, &QPushButton::clicked, this, [this, shareholder] { uploadDocument(shareholder); });
    layout->addWidget(upload);
    auto *folder = new KtIconButton(QStringLiteral("folder_open"), QStringLiteral("View documents"), body);
    folder->setObjectName(QStringLiteral("viewDocuments"));
    connect(folder, &QPushButton::clicked, this, [this, shareholder] { showDocuments(shareholder); });
    layout->addWidget(folder);
    // A shareholder without a recorded share shows as "0.0%".
    auto *percent = AppTextStyles::label(percentText(shareholder.percentage.value_or(0)), TextRole::SectionTitle, body);
    percent->setMinimumWidth(72);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(percent);

    KTCardOptions options;
    options.padding = QMargins(18, 14, 18, 14);
    auto *card = new KTCard(body, options, m_content);
    card->setObjectName(QStringLiteral("shareholderCard"));
    card->setProperty("shareholderId", shareholder.id);
    return card;
}

void BORegisterScreen::addShareholder()
{
    auto *dialog = new FormDialog(QStringLiteral("Add Shareholder"), this);
    dialog->setObjectName(QStringLiteral("addShareholderDialog"));
    QLineEdit *name = dialogField(dialog, QStringLiteral("Full Name"), QStringLiteral("fullName"));
    QLineEdit *idNumber = dialogField(dialog, QStringLiteral("ID / Passport Number"), QStringLiteral("idNumber"));
    QLineEdit *percent = dialogField(dialog, QStringLiteral("Ownership %"), QStringLiteral("percentage"));
    QLineEdit *address = dialogField(dialog, QStringLiteral("Residential Address"), QStringLiteral("address"));
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("Add"))->setObjectName(QStringLiteral("confirmAdd"));
    // The texts are read when the dialog is answered, before it goes.
    auto texts = std::make_shared<QStringList>();
    // The slot and the coroutine below share this list. It stays empty until the dialog finishes,
    // and the coroutine does not touch the line edits, which belong to the dialog.
    connect(dialog, &QDialog::finished, this, [texts, name, idNumber, percent, address] {
        *texts = {name->text(), idNumber->text(), percent->text(), address->text()};
    });
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda, which is gone
    // after this statement, long before the dialog is answered. The other flows here follow the
    // same pattern.
    detach(
        [](QPointer<BORegisterScreen> self, FormDialog *form, std::shared_ptr<QStringList> values) -> QCoro::Task<> {
            const bool added = co_await FormDialog::ask(form);
            // The size test guards the four `at` calls below, which need all the texts present. An
            // empty full name ends the flow without a message.
            if (!self || !added || values->size() != 4 || values->at(0).isEmpty())
                co_return;
            // The share is parsed before anything is sent, so text that is not accepted as a share
            // adds no row.
            const std::optional<double> share = Ownership::parse(values->at(2).trimmed());
            if (!share) {
                self->showMessage(Ownership::kInvalidMessage, true);
                co_return;
            }
            try {
                co_await ShareholdersService::add(values->at(0), values->at(1), *share, values->at(3));
            } catch (const AppException &error) {
                // An `AppException` carries a sentence meant for the user and is shown as it is;
                // the general handler below adds the "Error: " prefix. This handler must stay
                // first, or the general one would take these too.
                if (self)
                    self->showMessage(error.message(), true);
                co_return;
            } catch (const std::exception &error) {
                if (self)
                    self->showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
                co_return;
            }
            if (self)
                detach(self->load(), self);
        }(this, dialog, texts),
        this);
}

void BORegisterScreen::uploadDocument(const Shareholder &shareholder)
{
    // The file is chosen before the naming dialog opens, so cancelling the choice leaves nothing
    // to close.
    std::optional<PickedFile> file = pickFile(this);
    if (!file)
        return;
    auto *dialog = new FormDialog(QStringLiteral("Upload BO Document"), this);
    dialog->setObjectName(QStringLiteral("uploadDocumentDialog"));
    QLineEdit *name = dialogField(dialog, QStringLiteral("Document Name"), QStringLiteral("documentName"));
    // Suggests the file's own name; the user can change it, but clearing it ends the upload.
    name->setText(file->name);
    auto *selected = AppTextStyles::label(QStringLiteral("Selected file: ") + file->name, TextRole::SecondaryBody, dialog);
    selected->setWordWrap(true);
    dialog->content()->addWidget(selected);
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("Upload"))->setObjectName(QStringLiteral("confirmUpload"));
    auto documentName = std::make_shared<QString>();
    connect(dialog, &QDialog::finished, this, [documentName, name] { *documentName = name->text().trimmed(); });
    // The id and the bytes are passed by value because `shareholder` is only a reference and the
    // dialog outlasts this call. Copying a `QByteArray` shares its data, so the file is not
    // duplicated.
    detach(
        [](QPointer<BORegisterScreen> self, FormDialog *form, std::shared_ptr<QString> typedName, QByteArray bytes,
           QString shareholderId) -> QCoro::Task<> {
            const bool confirmed = co_await FormDialog::ask(form);
            if (!self || !confirmed || typedName->isEmpty())
                co_return;
            try {
                co_await DocumentsService::upload(bytes, kCategory, *typedName, shareholderId);
                if (!self)
                    co_return;
                // Waits for the reload, so the new document count is normally on the card when the
                // message appears. `load` handles its own fetch failures, so a failed refresh is
                // not reported as a failed upload.
                co_await self->load();
                if (self)
                    self->showMessage(QStringLiteral("BO document uploaded successfully."));
            } catch (const std::exception &error) {
                if (self)
                    self->showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
            }
        }(this, dialog, documentName, file->bytes, shareholder.id),
        this);
}

void BORegisterScreen::showDocuments(const Shareholder &shareholder)
{
    auto *dialog = new FormDialog(shareholder.fullName + QStringLiteral(" Documents"), this);
    dialog->setObjectName(QStringLiteral("shareholderDocumentsDialog"));
    dialog->setMinimumWidth(520);
    // The sheet lists what the last load stored and does not follow later changes. That is why
    // deleting and uploading close it first, while a download, which changes nothing, leaves it
    // open.
    const QList<QJsonObject> documents = m_documents.value(shareholder.id);
    if (documents.isEmpty())
        dialog->content()->addWidget(
            AppTextStyles::label(QStringLiteral("No documents uploaded yet."), TextRole::SecondaryBody, dialog));
    for (const QJsonObject &document : documents) {
        auto *line = new QWidget(dialog);
        line->setObjectName(QStringLiteral("documentLine"));
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(line);
        icon->setPixmap(MaterialIcon::icon(QStringLiteral("description"), AppColors::primary(), 22).pixmap(22, 22));
        lineLayout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString name = document.value(QStringLiteral("name")).toString();
        texts->addWidget(AppTextStyles::label(name.isEmpty() ? QStringLiteral("Unnamed") : name, TextRole::Body, line));
        // JSON numbers are read as doubles, hence the cast to whole bytes; a missing size counts
        // as 0.
        texts->addWidget(AppTextStyles::label(documentSizeText(qint64(document.value(QStringLiteral("size_bytes")).toDouble())),
                                   TextRole::Caption, line));
        lineLayout->addLayout(texts, 1);
        auto *download = new KtIconButton(QStringLiteral("download"), QStringLiteral("Download"), line);
        download->setObjectName(QStringLiteral("downloadDocument"));
        connect(download, &QPushButton::clicked, this, [this, document] { downloadDocument(document); });
        lineLayout->addWidget(download);
        auto *remove = new KtIconButton(QStringLiteral("delete"), QStringLiteral("Delete"), line);
        remove->setObjectName(QStringLiteral("deleteDocument"));
        remove->setIconColour(AppColors::danger());
        connect(remove, &QPushButton::clicked, this, [this, dialog, document] {
            dialog->reject();
            deleteDocument(document);
        });
        lineLayout->addWidget(remove);
        dialog->content()->addWidget(line);
    }
    auto *upload = new KTButton(QStringLiteral("Upload Document"), {.icon = QStringLiteral("upload"), .fullWidth = true},
                                dialog);
    upload->setObjectName(QStringLiteral("uploadFromSheet"));
    // Set after construction because the handler closes the sheet before the file choice begins,
    // so the two do not stack.
    upload->setAction([this, dialog, shareholder] {
        dialog->reject();
        uploadDocument(shareholder);
    });
    dialog->content()->addWidget(upload);
    dialog->addCancel(QStringLiteral("Close"));
    // The answer is not used: the sheet only offers Close, and its other buttons act through their
    // own handlers.
    detach(FormDialog::ask(dialog), this);
}

void BORegisterScreen::downloadDocument(const QJsonObject &document)
{
    const QString path = document.value(QStringLiteral("storage_path")).toString();
    // Entries without a path, or with one such as "manual/123", have no stored file behind them,
    // so no link is requested.
    if (path.isEmpty() || path.startsWith(QStringLiteral("manual/"))) {
        showMessage(QStringLiteral("This document does not have a downloadable file."));
        return;
    }
    detach(
        [](QPointer<BORegisterScreen> self, QString storagePath) -> QCoro::Task<> {
            try {
                const QString link = co_await DocumentsService::getSignedUrl(storagePath);
                // A link the desktop refuses to open is turned into an exception, so it reaches
                // the user through the same handler as a failed request for the link.
                if (!QDesktopServices::openUrl(QUrl(link)))
                    throw AppException(QStringLiteral("Could not open download link"));
            } catch (const std::exception &error) {
                if (self)
                    self->showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
            }
        }(this, path),
        this);
}

// Both values are taken out of the document before the coroutine starts. The id goes through
// `toVariant` because it may be a number or a string in the JSON; `toString` alone would turn a
// number into an empty string.
void BORegisterScreen::deleteDocument(const QJsonObject &document)
{
    detach(
        [](QPointer<BORegisterScreen> self, QString id, QString storagePath) -> QCoro::Task<> {
            const bool confirmed = co_await showDeleteConfirmationDialog(self, QStringLiteral("Delete Document"),
                                                                         QStringLiteral("This action cannot be undone."));
            // The confirmation can stay open for a long time, so the screen is tested as well as
            // the answer before anything is deleted.
            if (!confirmed || !self)
                co_return;
            try {
                co_await DocumentsService::delete_(id, storagePath);
            } catch (const std::exception &) {
                co_return; // not reported
            }
            // Reached only after a successful delete; the reload refreshes the counts on the cards
            // and the lists the sheets are built from.
            if (self)
                co_await self->load();
        }(this, document.value(QStringLiteral("id")).toVariant().toString(),
          document.value(QStringLiteral("storage_path")).toString()),
        this);
}

} // namespace kestrel
