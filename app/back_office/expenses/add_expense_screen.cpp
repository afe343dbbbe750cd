/*
 * Shows the form that adds an expense or, given an id, loads and edits one. Backend calls run as
 * detached coroutines that hold the screen by QPointer and check it after each wait, since the
 * user may leave meanwhile. m_loading, m_saving, m_uploading and m_loadFailed decide what the user
 * may do, and refreshButtons has to follow a change to them. A receipt is uploaded as soon as it
 * is picked, long before the expense is saved, so m_unsavedUpload records the file this screen
 * still has to remove if no save takes it. m_receiptPath is the receipt the form currently stands
 * for, whether stored earlier or just uploaded.
 */
#include "app/back_office/expenses/add_expense_screen.h"

#include "app/back_office/expenses/expenses_service.h"
#include "app/ui/image_file_dialog.h"
#include "app/ui/labelled_field.h"
#include "app/core/amount_parser.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/date_picker_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QString kListLocation = QStringLiteral("/finance/expenses");
// Used both for the label's fixed height and for the crop in refreshReceiptArea, so the picture
// fills the label from top to bottom.
constexpr int kPreviewHeight = 160;

} // namespace

AddExpenseScreen::AddExpenseScreen(std::optional<QString> expenseId, QWidget *parent)
    : ScreenPage(expenseId ? tr("Edit Expense") : tr("Add Expense"), Body::Scrolling, parent)
    , m_expenseId(std::move(expenseId))
    , m_date(Clock::now())
{
    setObjectName(QStringLiteral("addExpenseScreen"));
    addBackArrow(kListLocation);
    // The form starts again, as a newly opened one: defaults, then the stored expense.
    addRefresh([self = QPointer<AddExpenseScreen>(this)]() -> QCoro::Task<> {
        // A refresh during a load would start a second one, and during a save it would clear the
        // receipt fields that the save compares when it ends.
        if (!self || self->m_loading || self->m_saving)
            co_return;
        self->resetForm();
        if (self->m_expenseId)
            co_await self->load(*self->m_expenseId);
    });
    setupForm();
    // Needs the date button, so it comes after setupForm.
    setDate(m_date);
    if (m_expenseId)
        detach(load(*m_expenseId), this);
}

// Removes an upload that no save took over. A running save has already emptied m_unsavedUpload,
// and an upload still under way cleans up after itself in upload().
AddExpenseScreen::~AddExpenseScreen()
{
    discardUnsavedUpload();
}

// isVisible is also false while a parent is hidden, so this gives an empty string during a load,
// when refreshButtons hides the whole form.
QString AddExpenseScreen::loadError() const
{
    return m_loadError->isVisible() ? m_loadError->text() : QString();
}

// Builds the widgets once. Upload and Save are created without an action and get theirs from
// refreshButtons, so the two refresh calls stand at the end, when every widget they touch exists.
void AddExpenseScreen::setupForm()
{
    m_spinner = new QProgressBar;
    // A range of 0 to 0 makes Qt show a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(220);
    m_spinner->hide();
    column()->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_form = new KTCard;
    m_form->setMaximumWidth(720);
    QVBoxLayout *form = static_cast<KTCard *>(m_form)->body();
    form->setSpacing(16);

    m_loadError = new QLabel;
    m_loadError->setObjectName(QStringLiteral("expenseLoadError"));
    m_loadError->setWordWrap(true);
    m_loadError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_loadError->hide();
    form->addWidget(m_loadError);

    m_description = new LabelledField(tr("Description *"));
    form->addWidget(m_description);
    m_amount = new LabelledField(tr("Amount (R) *"));
    // Only a hint for on-screen keyboards; other text can still be typed or pasted, and validate
    // checks it.
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addWidget(m_amount);

    auto *categoryLabel = new QLabel(tr("Category"));
    AppTextStyles::apply(*categoryLabel, TextRole::Caption);
    form->addWidget(categoryLabel);
    m_category = new KtComboBox;
    // The label is what the user sees; the key travels as item data, which load searches and save
    // reads.
    for (const QString &key : Expense::categories())
        m_category->addItem(Expense::categoryLabel(key), key);
    form->addWidget(m_category);

    m_dateButton = new KTButton({}, {.action = [this] { pickDate(); }, .icon = QStringLiteral("calendar_today"),
                                     .outlined = true, .fullWidth = true});
    form->addWidget(m_dateButton);

    m_vatClaimable = new QCheckBox(tr("VAT Claimable"));
    form->addWidget(m_vatClaimable);
    auto *vatHint = new QLabel(tr("Include in VAT return"));
    AppTextStyles::apply(*vatHint, TextRole::Small);
    form->addWidget(vatHint);

    setupReceiptArea(m_form);

    m_upload = new KTButton(tr("Upload Receipt"), {.icon = QStringLiteral("upload"), .outlined = true});
    form->addWidget(m_upload);
    m_save = new KTButton(m_expenseId ? tr("Update Expense") : tr("Add Expense"), {.fullWidth = true});
    form->addWidget(m_save);
    // Return calls save directly and so bypasses the button's action, which is why save checks the
    // busy flags itself.
    connect(m_description->lineEdit(), &QLineEdit::returnPressed, this, &AddExpenseScreen::save);
    connect(m_amount->lineEdit(), &QLineEdit::returnPressed, this, &AddExpenseScreen::save);

    // As wide as the window allows, up to a comfortable form width.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // With 100 parts against 1 on each side, the card takes nearly all the width until it reaches
    // its 720 maximum; the rest is then shared by the two sides.
    centred->addWidget(m_form, 100);
    centred->addStretch(1);
    column()->addLayout(centred);
    column()->addStretch(1);
    refreshReceiptArea();
    refreshButtons();
}

// Creates the preview and two rows of buttons, one for a photo picked now and one for a receipt
// known only by its path. refreshReceiptArea shows at most one of the rows.
void AddExpenseScreen::setupReceiptArea(QWidget *host)
{
    QVBoxLayout *form = static_cast<KTCard *>(host)->body();
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("receiptPreview"));
    m_preview->setFixedHeight(kPreviewHeight);
    // Together with the Ignored policy below, this keeps the pixmap's width from widening the form
    // or stopping it from shrinking.
    m_preview->setMinimumWidth(1);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    form->addWidget(m_preview);

    m_pickedActions = new QWidget;
    auto *picked = new QHBoxLayout(m_pickedActions);
    picked->setContentsMargins(0, 0, 0, 0);
    picked->addWidget(new KTButton(tr("Remove"), {.action = [this] { removeReceipt(); }, .icon = QStringLiteral("delete"),
                                                  .outlined = true}));
    m_pickedDownload = new KTButton(tr("Download"), {.action = [this] { openReceipt(); },
                                                     .icon = QStringLiteral("download"), .outlined = true});
    picked->addWidget(m_pickedDownload);
    picked->addStretch(1);
    form->addWidget(m_pickedActions);

    m_storedActions = new QWidget;
    auto *stored = new QHBoxLayout(m_storedActions);
    stored->setContentsMargins(0, 0, 0, 0);
    stored->addWidget(new KTButton(tr("Download Receipt"), {.action = [this] { openReceipt(); },
                                                            .icon = QStringLiteral("download"), .outlined = true}));
    stored->addWidget(new KTButton(tr("Remove"), {.action = [this] { removeReceipt(); }, .icon = QStringLiteral("delete"),
                                                  .outlined = true}));
    stored->addStretch(1);
    form->addWidget(m_storedActions);
}

// Picked bytes win over a stored path. Bytes with a path show the preview, Remove and Download;
// bytes without one, as during a first upload, show no Download; a path alone shows the stored
// row; with neither, the area is empty.
void AddExpenseScreen::refreshReceiptArea()
{
    const bool picked = !m_previewBytes.isEmpty();
    if (picked) {
        QPixmap image;
        image.loadFromData(m_previewBytes);
        // The label may not be laid out yet, so 320 is the least width used. The photo is scaled
        // to cover the area and cut from its top left corner: at width 320, a 400 by 800 photo
        // becomes 320 by 640 and keeps its top 160 rows, while 1600 by 400 becomes 640 by 160 and
        // keeps its left half. Bytes that are no readable image give a blank preview.
        const int width = qMax(m_preview->width(), 320);
        m_preview->setPixmap(image.isNull() ? QPixmap()
                                            : image.scaled(width, kPreviewHeight, Qt::KeepAspectRatioByExpanding,
                                                           Qt::SmoothTransformation)
                                                  .copy(0, 0, width, kPreviewHeight));
    }
    m_preview->setVisible(picked);
    m_pickedActions->setVisible(picked);
    m_pickedDownload->setVisible(m_receiptPath.has_value());
    m_storedActions->setVisible(!picked && m_receiptPath.has_value());
}

// Brings the spinner, the form and both buttons in line with the state flags. A button that may
// not be used gets an empty action.
void AddExpenseScreen::refreshButtons()
{
    m_spinner->setVisible(m_loading);
    m_form->setVisible(!m_loading);
    m_upload->setIconName(m_uploading ? QStringLiteral("hourglass_top") : QStringLiteral("upload"));
    m_upload->setLabel(m_uploading ? tr("Uploading…") : tr("Upload Receipt"));
    const bool uploadable = !m_uploading && !m_loading && !m_loadFailed;
    m_upload->setAction(uploadable ? [this] { pickAndUpload(); } : KTButton::Action());
    // A record that could not be read is never saved over, nor added a second time.
    const bool savable = !m_saving && !m_loading && !m_loadFailed;
    m_save->setAction(savable ? [this] { save(); } : KTButton::Action());
}

// Leaves m_loadFailed alone: it can only be set on a screen with an id, and there the refresh
// calls load next, which sets it anew.
void AddExpenseScreen::resetForm()
{
    // The upload goes before the fields are cleared, as no field would name it afterwards.
    discardUnsavedUpload();
    m_loaded.reset();
    m_receiptPath.reset();
    m_previewBytes.clear();
    m_preview->clear();
    m_description->lineEdit()->clear();
    m_description->setError({});
    m_amount->lineEdit()->clear();
    m_amount->setError({});
    m_category->setCurrentIndex(0);
    m_vatClaimable->setChecked(false);
    setDate(Clock::now());
    refreshReceiptArea();
}

// The one place that changes the date after construction, so the button and m_date agree. 7 March
// 2025 shows as 7/3/2025.
void AddExpenseScreen::setDate(const QDateTime &date)
{
    m_date = date;
    m_dateButton->setLabel(date.date().toString(QStringLiteral("d/M/yyyy")));
}

// A missing expense and a thrown error end the same way: the text is shown and m_loadFailed blocks
// both saving and uploading. The id is taken by value because the coroutine outlives the call.
QCoro::Task<> AddExpenseScreen::load(QString id)
{
    QPointer<AddExpenseScreen> self(this);
    m_loading = true;
    refreshButtons();
    std::optional<Expense> found;
    QString failure;
    try {
        found = co_await ExpensesService::getById(id);
        if (!found)
            failure = tr("Expense not found");
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    // The screen may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        co_return;
    m_loading = false;
    m_loadFailed = found.has_value() == false;
    m_loadError->setText(failure.isEmpty() ? QString() : tr("Error: ") + failure);
    m_loadError->setVisible(!failure.isEmpty());
    if (found) {
        // The whole record is kept, so that save can start from it and replace only what the form
        // edits.
        m_loaded = found;
        m_description->lineEdit()->setText(found->description);
        // Two decimals with a point, whatever the system locale: 1234.5 becomes "1234.50".
        m_amount->lineEdit()->setText(QString::number(found->amount, 'f', 2));
        // findData gives -1 for a key the list lacks; qMax turns that into 0, the first category,
        // so the box still has a selection.
        m_category->setCurrentIndex(qMax(0, m_category->findData(found->category)));
        m_vatClaimable->setChecked(found->vatClaimable);
        setDate(found->date);
        // An empty text counts as no receipt, so no download is offered for it.
        if (found->receiptUrl && !found->receiptUrl->isEmpty())
            m_receiptPath = found->receiptUrl;
        refreshReceiptArea();
    }
    refreshButtons();
}

void AddExpenseScreen::pickDate()
{
    QPointer<AddExpenseScreen> self(this);
    // The lambda captures nothing and gets its values as parameters. A coroutine copies its
    // parameters into its own frame, while captures would die with the temporary lambda at the
    // first wait. The coroutines in openReceipt and save are built the same way.
    detach([](QPointer<AddExpenseScreen> screen, QDate initial) -> QCoro::Task<> {
        const std::optional<QDate> picked = co_await DatePickerDialog::pick(screen, QStringLiteral("Select date"), QDate(2020, 1, 1),
                                                                            initial, QDate(2030, 1, 1));
        // A cancelled dialog leaves the date as it was; a chosen day is stored as its first moment
        // in the app's local zone.
        if (screen && picked)
            screen->setDate(picked->startOfDay(Clock::localZone()));
    }(self, m_date.date()),
           this);
}

void AddExpenseScreen::pickAndUpload()
{
    if (m_uploading || m_loading || m_loadFailed)
        return;
    const std::optional<QString> fileName = ImageFileDialog::getOpenFileName(this, tr("Choose a receipt photo"));
    if (!fileName)
        return;
    detach(upload(*fileName), this);
}

QCoro::Task<> AddExpenseScreen::upload(QString fileName)
{
    QFile file(fileName);
    // A file that cannot be read counts as no choice, as a cancelled picker does.
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    // Set before the upload starts, so the user sees the photo at once. m_receiptPath follows only
    // when the upload has succeeded.
    m_previewBytes = bytes;
    m_uploading = true;
    refreshReceiptArea();
    refreshButtons();

    QPointer<AddExpenseScreen> self(this);
    QString path;
    QString failure;
    try {
        path = co_await ExpensesService::uploadReceipt(bytes, QFileInfo(fileName).fileName());
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self) {
        // Left before the upload ended: nothing will ever keep it.
        if (!path.isEmpty())
            co_await ExpensesService::discardReceipt(path);
        co_return;
    }
    m_uploading = false;
    if (failure.isEmpty()) {
        // Must run before the new path is stored, or it would remove the file just uploaded. It
        // touches only an earlier upload of this visit; the loaded expense's own photo stays until
        // a save has replaced it.
        discardUnsavedUpload(); // replaced by this pick
        m_unsavedUpload = path;
        m_receiptPath = path;
        showMessage(tr("Receipt uploaded"));
    } else {
        showMessage(tr("Upload failed: ") + failure, true);
    }
    refreshReceiptArea();
    refreshButtons();
}

void AddExpenseScreen::removeReceipt()
{
    // An upload of this visit goes at once; a stored receipt is cleared when the expense is saved.
    discardUnsavedUpload();
    m_previewBytes.clear();
    m_preview->clear();
    m_receiptPath.reset();
    refreshReceiptArea();
}

// The exchange empties the member before the removal starts, so a second call finds nothing to do.
// No screen is passed to detach, because the destructor calls this too.
void AddExpenseScreen::discardUnsavedUpload()
{
    if (const std::optional<QString> path = std::exchange(m_unsavedUpload, std::nullopt))
        detach(ExpensesService::discardReceipt(*path), nullptr);
}

// The form holds a path and not an address, so a link is requested on each click and handed to the
// system to open. The path is copied, so removing the receipt meanwhile does not disturb the call.
void AddExpenseScreen::openReceipt()
{
    if (!m_receiptPath)
        return;
    detach([](QPointer<AddExpenseScreen> screen, QString path) -> QCoro::Task<> {
        QString failure;
        QString link;
        try {
            link = co_await ExpensesService::receiptLink(path);
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        if (!screen)
            co_return;
        if (!failure.isEmpty())
            screen->showMessage(tr("Cannot download receipt: ") + failure, true);
        else if (!link.isEmpty())
            QDesktopServices::openUrl(QUrl(link));
    }(QPointer<AddExpenseScreen>(this), *m_receiptPath),
           this);
}

// Sets both fields' errors on each call, so that an old message disappears and two mistakes show
// together. An amount of blanks counts as missing, not as invalid.
bool AddExpenseScreen::validate()
{
    m_description->setError(m_description->text().isEmpty() ? tr("Required") : QString());
    const QString amount = m_amount->text();
    if (amount.trimmed().isEmpty())
        m_amount->setError(tr("Required"));
    else
        m_amount->setError(parseAmount(amount) ? QString() : tr("Enter a valid amount"));
    return m_description->error().isEmpty() && m_amount->error().isEmpty();
}

void AddExpenseScreen::save()
{
    // validate comes last, so a busy screen does not change its error texts. Passing it also
    // guarantees that parseAmount has a value where it is dereferenced below.
    if (m_saving || m_loading || m_loadFailed || !validate())
        return;
    // Set before the coroutine starts, so a second Return or click during the save is turned away
    // by the check above.
    m_saving = true;
    refreshButtons();
    // The receipt as it is at this moment; the form may change while the save runs, and the end of
    // the save compares against this copy.
    const std::optional<QString> formReceipt = m_receiptPath;
    // The save takes the upload over: leaving the screen meanwhile must not remove what it stores.
    const bool takesUpload = m_unsavedUpload && m_unsavedUpload == formReceipt;
    if (takesUpload)
        m_unsavedUpload.reset();
    detach([](QPointer<AddExpenseScreen> self, std::optional<Expense> loaded, QString category, QString description,
              double amount, bool vatClaimable, QDateTime date, std::optional<QString> receipt,
              bool savesUpload) -> QCoro::Task<> {
        const double vat = Expense::vatFor(amount, vatClaimable);
        QString failure;
        try {
            // The loaded record decides between adding and updating. An edit screen cannot get
            // here without one, since save stops while loading and after a failed load.
            if (!loaded) {
                co_await ExpensesService::add(category, date, description, receipt, vatClaimable, amount, vat);
            } else {
                const std::optional<QString> stored = loaded->receiptUrl;
                // Starting from the loaded record keeps its id and the fields the form does not
                // show.
                Expense edited = *loaded;
                edited.category = category;
                edited.description = description;
                edited.amount = amount;
                edited.vatClaimable = vatClaimable;
                edited.vatAmount = vat;
                edited.date = date;
                edited.receiptUrl = receipt;
                co_await ExpensesService::update(edited);
                // With "a" stored, an empty receipt clears the column and discards "a"; a receipt
                // "b" only discards "a"; an unchanged "a" does neither. Both steps wait for the
                // update, so when that throws, the stored photo is left alone.
                if (!receipt && stored)
                    co_await ExpensesService::clearReceipt(edited.id);
                // The stored photo nobody keeps any more (removed, or replaced by a new one).
                if (stored && stored != receipt)
                    detach(ExpensesService::discardReceipt(*stored), nullptr);
            }
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        // True while the screen exists, still shows this receipt and has no newer upload.
        // Otherwise the user left, removed the photo or picked another, and after a failed save
        // nothing would refer to the file.
        const bool keepsUpload = self && !self->m_unsavedUpload && self->m_receiptPath == receipt;
        // savesUpload implies that `receipt` has a value, as it was compared with an existing
        // upload. After a successful save m_unsavedUpload is not restored, so closing the screen
        // leaves the saved photo in place.
        if (!failure.isEmpty() && savesUpload) {
            if (keepsUpload)
                self->m_unsavedUpload = receipt; // still the form's, for the next try
            else
                detach(ExpensesService::discardReceipt(*receipt), nullptr);
        }
        // Stands after the upload's clean-up, which is needed even when the screen is gone.
        if (!self)
            co_return;
        self->m_saving = false;
        // A failed save keeps the screen open with its entries and gives Save its action back, so
        // the user can try again.
        if (!failure.isEmpty()) {
            self->showMessage(tr("Error: ") + failure, true);
            self->refreshButtons();
            co_return;
        }
        self->showMessage(self->m_expenseId ? tr("Expense updated") : tr("Expense added"));
        self->refreshButtons();
        self->navigate(kListLocation);
    }(QPointer<AddExpenseScreen>(this), m_loaded, m_category->currentData().toString(), m_description->text().trimmed(),
      *parseAmount(m_amount->text()), m_vatClaimable->isChecked(), m_date, formReceipt, takesUpload),
           this);
}

} // namespace kestrel
