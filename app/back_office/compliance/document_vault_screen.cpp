/*
 * Lists the stored compliance documents as cards and runs their upload, edit, delete and download.
 * The rows shown come from the service through load(), which stores them in m_rows and lets
 * rebuild() replace the cards. A change is not applied to m_rows directly: after the service call
 * succeeds, the screen loads again. Each action runs as a detached coroutine that holds the screen
 * through a QPointer and tests it after waiting, since the user may have left meanwhile. The file
 * picker and the drop handler both lead into uploadFile(), so the two ways of adding a document
 * share one dialog.
 */
#include "app/back_office/compliance/document_vault_screen.h"

#include "app/back_office/compliance/document_size.h"
#include "app/back_office/compliance/focus_card.h"
#include "app/back_office/compliance/vault_document.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/desktop/file_share_service.h"
#include "app/settings/documents_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"
#include "app/ui/row_keys.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kestrel {

namespace {

const QString kErrorPrefix = QStringLiteral("Error: ");

// Holds the replaceable picker in a function-local static, built on first use. Returning a
// reference lets the setter and pickFile() work on the same object.
DocumentVaultScreen::FilePicker &filePicker()
{
    static DocumentVaultScreen::FilePicker picker;
    return picker;
}

// Reads the whole file into memory for both the dialog and the drop path. The result is empty if
// there is no path or the file can't be opened.
std::optional<DocumentVaultScreen::PickedFile> readFile(const QString &path)
{
    QFile file(path);
    // A cancelled system dialog returns an empty path, so cancelling ends here just like an
    // unreadable file.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Just the last path part is kept as the name: "/home/docs/tax.pdf" becomes "tax.pdf".
    return DocumentVaultScreen::PickedFile{QFileInfo(path).fileName(), file.readAll()};
}

std::optional<DocumentVaultScreen::PickedFile> pickFile(QWidget *parent)
{
    // An installed picker answers alone: if it returns nothing, that counts as a cancel and the
    // system dialog does not open.
    if (filePicker())
        return filePicker()(parent);
    return readFile(QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a document")));
}

// Matches the category key exactly; a key without its own branch gets the plain document icon.
QString iconFor(const QString &category)
{
    if (category == QLatin1String("tax_clearance"))
        return QStringLiteral("verified");
    if (category == QLatin1String("bbbee"))
        return QStringLiteral("star_border");
    if (category == QLatin1String("cipc"))
        return QStringLiteral("business");
    if (category == QLatin1String("id_document"))
        return QStringLiteral("badge");
    if (category == QLatin1String("letter_of_good_standing"))
        return QStringLiteral("handshake");
    return QStringLiteral("description");
}

// Has fewer branches than iconFor(): "id_document" and "letter_of_good_standing" have icons of
// their own but share the fallback grey here.
QColor colourFor(const QString &category)
{
    if (category == QLatin1String("tax_clearance"))
        return QColor(0xFF059669);
    if (category == QLatin1String("bbbee"))
        return QColor(0xFFFFC107);
    if (category == QLatin1String("cipc"))
        return AppColors::primary();
    return QColor(0xFF475569);
}

// The category's icon in its colour on a 12 % tint of it.
class CategoryIcon : public QWidget {
public:
    CategoryIcon(QString category, QWidget *parent)
        : QWidget(parent)
        , m_category(std::move(category))
    {
        // Matches the icon rectangle in paintEvent: 10 + 24 + 10 = 44.
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A copy, so lowering its alpha for the background leaves the icon itself at full
        // strength.
        QColor back = colourFor(m_category);
        back.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        MaterialIcon::paint(painter, QRectF(10, 10, 24, 24), iconFor(m_category), colourFor(m_category));
    }

private:
    QString m_category;
};

// Adds the caption and the field to the dialog and returns the field, so the caller can read its
// text when the dialog finishes. The dialog is its parent and deletes it.
QLineEdit *nameField(FormDialog *dialog, const QString &text)
{
    dialog->content()->addWidget(AppTextStyles::label(QStringLiteral("Document Name"), TextRole::Caption, dialog));
    auto *field = new QLineEdit(text, dialog);
    field->setObjectName(QStringLiteral("documentName"));
    field->setAccessibleName(QStringLiteral("Document Name"));
    dialog->content()->addWidget(field);
    return field;
}

QComboBox *categoryChoice(FormDialog *dialog, const QString &current)
{
    dialog->content()->addWidget(AppTextStyles::label(QStringLiteral("Type"), TextRole::Caption, dialog));
    auto *choice = new QComboBox(dialog);
    choice->setObjectName(QStringLiteral("documentType"));
    choice->setAccessibleName(QStringLiteral("Type"));
    // Items go in the order of categories(), which is why a position in that list can serve as the
    // combo box index below. The raw key travels as item data; the label is for display.
    for (const QString &category : VaultDocument::categories())
        choice->addItem(VaultDocument::categoryLabel(category), category);
    // A category the vault does not offer starts at "other", the last choice.
    const qsizetype index = VaultDocument::categories().indexOf(current);
    // indexOf() gives -1 for an unknown category. In a list of six, that would select index 5.
    choice->setCurrentIndex(int(index < 0 ? VaultDocument::categories().size() - 1 : index));
    dialog->content()->addWidget(choice);
    return choice;
}

QString idOf(const QJsonObject &row)
{
    // Going through a variant accepts numeric ids as well as strings, so 42 becomes "42". A
    // missing id gives an empty string.
    return row.value(QStringLiteral("id")).toVariant().toString();
}

QString storagePathOf(const QJsonObject &row)
{
    return row.value(QStringLiteral("storage_path")).toString();
}

// What a dialog holds when it is answered, read before it goes.
struct DialogValues {
    QString name;
    QString category;
    // Set only in the edit dialog, and only once a file has been chosen; empty means the stored
    // file is left as it is.
    std::optional<DocumentVaultScreen::PickedFile> replacement;
};

} // namespace

void DocumentVaultScreen::setFilePickerForTesting(FilePicker picker)
{
    // An empty function tests false in pickFile(), which is what brings the system dialog back.
    filePicker() = std::move(picker);
}

DocumentVaultScreen::DocumentVaultScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Document Vault"), parent)
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("documentVaultScreen"));
    // Without this the widget receives no drag or drop events, and the two handlers at the end
    // would not run.
    setAcceptDrops(true);
    addBackArrow(QStringLiteral("/compliance"));
    addRefresh([this] { return load(); });

    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, KtFloatingAddButton::kListRoom);
    m_contentLayout->setSpacing(8);
    setScrollingBody(m_content);
    // The button is a child of the screen, not of the content, so rebuild() can empty the list
    // without touching it.
    m_fab = new KtFloatingAddButton(QStringLiteral("uploadDocumentFab"), QStringLiteral("Upload document"), this);
    connect(m_fab, &QPushButton::clicked, this, [this] { uploadDocument(); });
    // Must come before load(): a coroutine may run straight through until it first suspends, and
    // load() is what switches the loading state off again.
    setLoading(true);
    detach(load(), this);
}

QCoro::Task<> DocumentVaultScreen::load()
{
    // Reading a member after the wait is valid only if the screen still exists, and this pointer
    // turns null when it is destroyed.
    QPointer<DocumentVaultScreen> self(this);
    // Keeps failure apart from an empty vault: no value means the call failed, while an empty list
    // is a valid answer.
    std::optional<QList<QJsonObject>> rows;
    QString failure;
    try {
        rows = co_await DocumentsService::getAll();
    } catch (const std::exception &error) {
        // Only stored here; it is shown at the end, once the list is settled and the loading state
        // is off.
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    if (rows)
        m_rows = *rows;
    // A failed reload keeps what was shown; a failed first load shows the empty vault.
    if (rows || !m_loaded)
        rebuild();
    // Set after a failed load too, and only after the test above has used it. A second failure in
    // a row therefore leaves the page as it is.
    m_loaded = true;
    setLoading(false);
    m_fab->raise();
    if (!rows)
        showMessage(kErrorPrefix + failure, true);
}

void DocumentVaultScreen::rebuild()
{
    // The key bindings refer to the cards removed below, so they go first and are registered again
    // with the new cards.
    m_keys->clear();
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        // Out of the tree at once, so nothing finds a row that is about to go; deleted later, as
        // the press that asked for the reload may still be running inside it.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, so it has to be deleted here. That does not delete
        // the widget, and a stretch has no widget at all.
        delete item;
    }
    if (m_rows.isEmpty()) {
        m_contentLayout->addWidget(new KtEmptyState({.icon = QStringLiteral("folder_open"),
                                                     .title = QStringLiteral("Vault is empty"),
                                                     .subtitle = QStringLiteral("Store your compliance documents securely"),
                                                     .actionLabel = QStringLiteral("Add Document"),
                                                     .action = [this] { uploadDocument(); }}),
                                   1);
        // The empty state fills the page by itself, so no key bindings are added and no trailing
        // stretch is needed.
        return;
    }
    for (const QJsonObject &row : std::as_const(m_rows)) {
        QWidget *card = rowFor(row);
        const QString id = idOf(row);
        // The handlers hold copies, so they stay valid when a reload replaces m_rows. Editing
        // takes the whole row, while deleting takes the id and looks the row up again.
        m_keys->add(card, [this, row] { editDocument(row); }, [this, id] { deleteDocument(id); });
        m_contentLayout->addWidget(card);
    }
    m_contentLayout->addStretch(1);
}

// Builds one card: icon, texts and three buttons. The buttons and the context menu call the same
// methods, so an action behaves alike from either place.
QWidget *DocumentVaultScreen::rowFor(const QJsonObject &row)
{
    const QString category = VaultDocument::categoryOf(row);
    auto *body = new QWidget;
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new CategoryIcon(category, body), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QJsonValue name = row.value(QStringLiteral("name"));
    // Only a missing or non-text name becomes "Unnamed"; an empty string is shown as it is.
    auto *title = AppTextStyles::label(name.isString() ? name.toString() : QStringLiteral("Unnamed"), TextRole::CardTitle, body);
    title->setObjectName(QStringLiteral("documentName"));
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *details = AppTextStyles::label(VaultDocument::categoryLabel(category) + QStringLiteral("  \u2022  ")
                                  + VaultDocument::formatDate(row.value(QStringLiteral("uploaded_at")).toString()),
                              TextRole::SecondaryBody, body);
    details->setObjectName(QStringLiteral("documentDetails"));
    details->setWordWrap(true);
    texts->addWidget(details);
    const QJsonValue size = row.value(QStringLiteral("size_bytes"));
    // A size that is absent or not a number is passed as 0, which documentSizeText() turns into
    // "Unknown size". A stored 2048 reads "2.0 KB".
    auto *sizeText = AppTextStyles::label(documentSizeText(size.isDouble() ? qint64(size.toDouble()) : 0), TextRole::Caption, body);
    sizeText->setObjectName(QStringLiteral("documentSize"));
    texts->addWidget(sizeText);
    layout->addLayout(texts, 1);

    auto *download = new KtIconButton(QStringLiteral("download"), QStringLiteral("Download document"), body);
    download->setObjectName(QStringLiteral("downloadDocument"));
    download->usePrimary(true);
    connect(download, &QPushButton::clicked, this, [this, row] { downloadDocument(row); });
    layout->addWidget(download);
    auto *edit = new KtIconButton(QStringLiteral("edit"), QStringLiteral("Edit / Replace document"), body);
    edit->setObjectName(QStringLiteral("editDocument"));
    connect(edit, &QPushButton::clicked, this, [this, row] { editDocument(row); });
    layout->addWidget(edit);
    auto *remove = new KtIconButton(QStringLiteral("delete"), QString(), body);
    remove->setObjectName(QStringLiteral("deleteDocument"));
    // This button is created with an empty text argument, so its accessible name is given
    // explicitly.
    remove->setAccessibleName(QStringLiteral("Delete document"));
    remove->setIconColour(AppColors::danger());
    const QString id = idOf(row);
    connect(remove, &QPushButton::clicked, this, [this, id] { deleteDocument(id); });
    layout->addWidget(remove);

    KTCardOptions options;
    options.padding = QMargins(16, 12, 12, 12);
    auto *card = new FocusCard(body, options, m_content);
    card->setObjectName(QStringLiteral("documentRow"));
    card->setProperty("documentId", id);
    card->setAccessibleName(title->text());
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    // Capturing the bare card pointer works because the card itself sends this signal and so
    // exists while the handler runs.
    connect(card, &QWidget::customContextMenuRequested, this, [this, card, row](const QPoint &position) {
        card->setFocus(Qt::MouseFocusReason);
        // The position arrives in the card's coordinates but popup() expects screen ones. popup()
        // also returns at once, so the menu has to live on the heap.
        menuFor(row)->popup(card->mapToGlobal(position));
    });
    return card;
}

QMenu *DocumentVaultScreen::menuFor(const QJsonObject &row)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("documentRowMenu"));
    // A new menu is made for each request. Without this attribute, closed menus would pile up as
    // children of the screen until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("download"), AppColors::primary(), 18),
                            QStringLiteral("Download document")),
            &QAction::triggered, this, [this, row] { downloadDocument(row); });
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("edit"), AppColors::slate(), 18),
                            QStringLiteral("Edit / Replace document")),
            &QAction::triggered, this, [this, row] { editDocument(row); });
    const QString id = idOf(row);
    connect(menu->addAction(MaterialIcon::icon(QStringLiteral("delete"), AppColors::danger(), 18), QStringLiteral("Delete")),
            &QAction::triggered, this, [this, id] { deleteDocument(id); });
    return menu;
}

void DocumentVaultScreen::uploadDocument()
{
    // Without a file there is no dialog: a cancelled picker or an unreadable file ends the upload
    // here.
    std::optional<PickedFile> file = pickFile(this);
    if (file)
        uploadFile(*file);
}

// Takes a file already in memory and asks for its name and type, with the file's own name and
// "other" filled in. Nothing is sent until the dialog is confirmed.
void DocumentVaultScreen::uploadFile(const PickedFile &file)
{
    auto *dialog = new FormDialog(QStringLiteral("Upload Document"), this);
    dialog->setObjectName(QStringLiteral("uploadDocumentDialog"));
    dialog->setMinimumWidth(420);
    QLineEdit *name = nameField(dialog, file.name);
    auto *selected = AppTextStyles::label(QStringLiteral("Selected file: ") + file.name, TextRole::SecondaryBody, dialog);
    selected->setObjectName(QStringLiteral("selectedFile"));
    selected->setWordWrap(true);
    dialog->content()->addWidget(selected);
    QComboBox *type = categoryChoice(dialog, QStringLiteral("other"));
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("Save"))->setObjectName(QStringLiteral("saveDocument"));
    // Shared between the finished handler, which writes it, and the coroutine, which reads it
    // later. That way the coroutine doesn't touch the dialog's widgets after the answer.
    auto values = std::make_shared<DialogValues>();
    // finished is emitted for cancelling as well as saving, so the values are filled in either
    // way; the answer from ask() decides whether they are used.
    connect(dialog, &QDialog::finished, this, [values, name, type] {
        values->name = name->text();
        values->category = type->currentData().toString();
    });
    // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
    // coroutine's frame, whereas captures would vanish with this temporary lambda at the first
    // suspension.
    detach(
        [](QPointer<DocumentVaultScreen> self, FormDialog *form, std::shared_ptr<DialogValues> typed,
           QByteArray bytes) -> QCoro::Task<> {
            const bool saved = co_await FormDialog::ask(form);
            // An emptied name field saves nothing; blanks alone upload an empty name.
            if (!self || !saved || typed->name.isEmpty())
                co_return;
            try {
                co_await DocumentsService::upload(bytes, typed->category, typed->name.trimmed());
            } catch (const std::exception &error) {
                if (self)
                    self->showMessage(kErrorPrefix + ErrorHelper::textOf(error), true);
                co_return;
            }
            if (!self)
                co_return;
            // The reload runs on its own, so the success message does not wait for the new list.
            detach(self->load(), self);
            self->showMessage(QStringLiteral("Document uploaded successfully."));
        }(this, dialog, values, file.bytes),
        this);
}

// Saves in up to two calls: first the replacement file, if one was chosen, then the name and type.
// The dialog starts from the row as it was when the card was built.
void DocumentVaultScreen::editDocument(const QJsonObject &row)
{
    auto *dialog = new FormDialog(QStringLiteral("Edit Document"), this);
    dialog->setObjectName(QStringLiteral("editDocumentDialog"));
    dialog->setMinimumWidth(420);
    QLineEdit *name = nameField(dialog, row.value(QStringLiteral("name")).toString());
    QComboBox *type = categoryChoice(dialog, VaultDocument::categoryOf(row));
    auto values = std::make_shared<DialogValues>();
    auto *selected = AppTextStyles::label(QStringLiteral("No replacement file selected"), TextRole::SecondaryBody, dialog);
    selected->setObjectName(QStringLiteral("replacementFile"));
    selected->setWordWrap(true);
    dialog->content()->addWidget(selected);
    QPushButton *choose = dialog->addAction(QStringLiteral("Choose file to replace"), QStringLiteral("upload_file"));
    choose->setObjectName(QStringLiteral("chooseReplacement"));
    // The dialog is the context object, so this connection ends with it and can't reach a deleted
    // label.
    connect(choose, &QPushButton::clicked, dialog, [dialog, values, selected] {
        // Cancelling the picker keeps an earlier choice, and picking again overwrites it. The file
        // is only held here; nothing is sent before Save.
        if (std::optional<PickedFile> file = pickFile(dialog)) {
            selected->setText(QStringLiteral("Selected: ") + file->name);
            // Moved last, because the label above still needs the file's name.
            values->replacement = std::move(file);
        }
    });
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("Save"))->setObjectName(QStringLiteral("saveDocument"));
    connect(dialog, &QDialog::finished, this, [values, name, type] {
        values->name = name->text();
        values->category = type->currentData().toString();
    });
    detach(
        [](QPointer<DocumentVaultScreen> self, FormDialog *form, std::shared_ptr<DialogValues> typed,
           QString id) -> QCoro::Task<> {
            const bool saved = co_await FormDialog::ask(form);
            if (!self || !saved)
                co_return;
            try {
                if (typed->replacement) {
                    const PickedFile file = *typed->replacement;
                    co_await DocumentsService::replaceDocument(file.bytes, file.name, id);
                }
                // The typed name wins over the replacement file's.
                co_await DocumentsService::updateMetadata(typed->category, id, typed->name.trimmed());
            } catch (const std::exception &error) {
                if (self) {
                    self->showMessage(kErrorPrefix + ErrorHelper::textOf(error), true);
                    detach(self->load(), self); // a replacement that went through shows
                }
                co_return;
            }
            if (!self)
                co_return;
            detach(self->load(), self);
            self->showMessage(QStringLiteral("Document updated"));
        }(this, dialog, values, idOf(row)),
        this);
}

void DocumentVaultScreen::deleteDocument(const QString &id)
{
    // Looks in the current rows, as the card or menu that asked may be older than the last reload.
    // An id that is no longer listed ends the call without a dialog.
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(), [&id](const QJsonObject &row) {
        return idOf(row) == id;
    });
    if (found == m_rows.cend())
        return;
    // The id and storage path are passed as copies. The iterator must not be used after the wait,
    // since a reload may replace m_rows while the confirmation is open.
    detach(
        [](QPointer<DocumentVaultScreen> self, QString documentId, QString storagePath) -> QCoro::Task<> {
            const bool confirmed = co_await showDeleteConfirmationDialog(self, QStringLiteral("Delete Document"),
                                                                         QStringLiteral("This action cannot be undone."));
            if (!confirmed || !self)
                co_return;
            try {
                co_await DocumentsService::delete_(documentId, storagePath);
            } catch (const std::exception &error) {
                if (self)
                    self->showMessage(kErrorPrefix + ErrorHelper::textOf(error), true);
                co_return;
            }
            // Success shows no message; the reloaded list without the row is the confirmation.
            if (self)
                detach(self->load(), self);
        }(this, id, storagePathOf(*found)),
        this);
}

void DocumentVaultScreen::downloadDocument(const QJsonObject &row)
{
    const QString path = storagePathOf(row);
    // Checked before the coroutine starts, so a row without a usable path causes no request and
    // gets a plain notice, not an error.
    if (!VaultDocument::hasDownloadableFile(path)) {
        showMessage(QStringLiteral("This document does not have a downloadable file."));
        return;
    }
    detach(
        [](QPointer<DocumentVaultScreen> self, QString storagePath, QString fileName) -> QCoro::Task<> {
            try {
                QByteArray bytes = co_await DocumentsService::downloadBytes(storagePath);
                // If the screen was closed during the download, the bytes are dropped and no
                // sharing step appears.
                if (!self)
                    co_return;
                // Awaited inside the same try block, so a failure while sharing is reported the
                // same way as a failed download.
                co_await FileShareService::shareBytes(std::move(bytes), fileName,
                                                      QStringLiteral("Document Vault download"));
            } catch (const std::exception &error) {
                if (self)
                    self->showMessage(kErrorPrefix + ErrorHelper::textOf(error), true);
            }
        }(this, path, VaultDocument::fileNameFor(row, path)),
        this);
}

void DocumentVaultScreen::resizeEvent(QResizeEvent *event)
{
    // The base class handles the new size first; the floating button is then placed again, as it
    // is not part of the scrolling layout.
    ScreenPage::resizeEvent(event);
    m_fab->place();
}

void DocumentVaultScreen::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Exactly one regular local file is accepted. Two files, a folder or a web link leave the
    // event unaccepted. The count is tested first because front() needs a non-empty list.
    if (urls.size() == 1 && urls.front().isLocalFile() && QFileInfo(urls.front().toLocalFile()).isFile())
        event->acceptProposedAction();
}

void DocumentVaultScreen::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The count and the local-file test are repeated before front() is used. Whether the file can
    // be opened is settled by readFile() below.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    std::optional<PickedFile> file = readFile(urls.front().toLocalFile());
    if (!file)
        return;
    // Accepted only after the contents have been read, so a file that couldn't be opened isn't
    // reported to the source as taken.
    event->acceptProposedAction();
    // The dialog runs after the drop has ended, so the source is not kept waiting.
    QMetaObject::invokeMethod(this, [this, dropped = *file] { uploadFile(dropped); }, Qt::QueuedConnection);
}

} // namespace kestrel
