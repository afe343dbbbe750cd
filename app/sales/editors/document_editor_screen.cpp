/*
 * Runs the form that creates or edits a quote or an invoice, one class for both with m_kind
 * choosing the differences. The constructor builds the widgets, then loads the stored document or
 * fetches a number for a new one, with the form hidden meanwhile. Changes to the lines go through
 * refreshLines, which ends in refreshTotals, so the totals follow. Saving checks the form, fills a
 * copy of the record from it and hands that to the service; runRoad adds the preview and the sent
 * question. Coroutines hold a QPointer, since the screen may be gone after an await.
 */
#include "app/sales/editors/document_editor_screen.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/core/supabase_service.h"
#include "app/rendering/document_asset_fetcher.h"
#include "app/sales/editors/line_item_sheet.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/quotes/quote_service.h"
#include "app/settings/documents_service.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/shell/document_preview.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/kt_text_button.h"
#include "app/ui/material_icon.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace kestrel {

using namespace DocumentEditorRules;

namespace {

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    AppTextStyles::apply(*label, TextRole::SectionTitle);
    return label;
}

// The caption is a separate label, so the input also gets it as its accessible name; otherwise a
// screen reader would meet an unnamed field. The layout makes the returned box the parent of the
// input.
QWidget *labelled(const QString &label, QWidget *input)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(label);
    AppTextStyles::apply(*title, TextRole::Caption);
    column->addWidget(title);
    input->setAccessibleName(label);
    column->addWidget(input);
    return box;
}

QLineEdit *numberEdit()
{
    auto *edit = new QLineEdit;
    // A hint for on-screen keyboards only: it restricts nothing, so the text still has to pass
    // through the amount parser.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

QPlainTextEdit *textArea(int lines)
{
    auto *edit = new QPlainTextEdit;
    // Tab would otherwise type a tab character and hold the keyboard focus in the text area.
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(lines * 20 + 20);
    return edit;
}

} // namespace

DocumentEditorScreen::DocumentEditorScreen(Kind kind, std::optional<QString> documentId, Prefill prefill,
                                           QWidget *parent)
    : ScreenPage(QString(), Body::Scrolling, parent)
    , m_kind(kind)
    , m_documentId(std::move(documentId))
    , m_quote(QuoteService::createBlankQuote(QString()))
{
    setObjectName(kind == Kind::Quote ? QStringLiteral("createQuoteScreen") : QStringLiteral("createInvoiceScreen"));
    // The blank quote is made for either kind, and a new invoice takes its id from there. Loading
    // a document replaces the record, id included.
    m_invoice.id = m_quote.id;
    m_invoice.createdAt = Clock::now();
    m_invoice.status = InvoiceStatus::Draft;
    m_invoice.paymentMethod = QStringLiteral("eft");
    addBackArrow(listLocation());
    const QString here = m_documentId ? listLocation() + u'/' + *m_documentId + QStringLiteral("/edit")
                                      : listLocation() + QStringLiteral("/create");
    // Refreshing goes to the screen's own location again instead of resetting the fields in place.
    // While isBusy() holds, it does nothing.
    addRefresh([self = QPointer<DocumentEditorScreen>(this), here]() -> QCoro::Task<> {
        if (self && !self->isBusy())
            self->navigate(here);
        co_return;
    });
    auto *eye = new QToolButton;
    eye->setObjectName(QStringLiteral("previewButton"));
    eye->setIcon(MaterialIcon::icon(QStringLiteral("visibility"), AppColors::slate(), 22));
    eye->setAutoRaise(true);
    eye->setToolTip(kind == Kind::Quote ? tr("Preview") : tr("Preview / Share PDF"));
    connect(eye, &QToolButton::clicked, this, &DocumentEditorScreen::preview);
    addTitleAction(eye);
    buildForm();
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
    // Goes through the button, so the shortcut has whatever action refreshBusy last gave it, which
    // is none while loading, numbering or saving.
    connect(saveShortcut, &QShortcut::activated, this, [this] { m_saveButton->click(); });

    // The prefill is used for a new document only; an existing one gets its fields from load.
    if (m_documentId) {
        detach(load(*m_documentId), this);
    } else {
        m_name->setText(prefill.name);
        m_email->setText(prefill.email);
        m_phone->setText(prefill.phone);
        m_address->setPlainText(prefill.address);
        m_quote.clientName = prefill.name.trimmed();
        detach(startNew(), this);
    }
    refreshBusy();
}

QString DocumentEditorScreen::listLocation() const
{
    return m_kind == Kind::Quote ? QStringLiteral("/quotes") : QStringLiteral("/invoices");
}

QString DocumentEditorScreen::number() const
{
    return m_kind == Kind::Quote ? m_quote.quoteNumber : m_invoice.invoiceNumber;
}

QString DocumentEditorScreen::documentId() const
{
    return m_kind == Kind::Quote ? m_quote.id : m_invoice.id;
}

bool DocumentEditorScreen::isSideBySide() const
{
    // Read from the layout itself, so no separate flag can disagree with what is shown.
    return m_split->direction() == QBoxLayout::LeftToRight;
}

void DocumentEditorScreen::buildForm()
{
    m_spinner = new QProgressBar;
    // Equal limits make Qt show a moving busy bar instead of a percentage, as the length of the
    // wait isn't known.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(220);
    column()->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_body = new QWidget;
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, m_body);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(20);
    column()->addWidget(m_body);
    column()->addStretch(1);

    auto *formCard = new KTCard;
    QVBoxLayout *form = formCard->body();
    form->setSpacing(14);
    form->addWidget(heading(tr("Client Details")));
    m_name = new QLineEdit;
    ClientAutocompleteField::Options client;
    client.label = tr("Client Name *");
    client.validator = &ClientAutocompleteField::requiredValidator;
    client.onSelected = [this](const Client &picked) { applyClient(picked); };
    client.onTyped = [this](const QString &text) {
        m_quote.clientName = text.trimmed();
        // A VAT number belongs to the client it came with: another name drops it.
        if (m_vatNumber && text.trimmed() != m_vatNumberName) {
            m_vatNumber.reset();
            m_vatNumberName.clear();
        }
    };
    m_clientField = new ClientAutocompleteField(m_name, std::move(client));
    form->addWidget(m_clientField);
    m_email = new QLineEdit;
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    form->addWidget(labelled(tr("Email"), m_email));
    m_phone = new QLineEdit;
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    if (m_kind == Kind::Quote)
        form->addWidget(labelled(tr("Phone"), m_phone));
    else
        m_phone->hide();
    m_address = textArea(m_kind == Kind::Quote ? 4 : 2);
    form->addWidget(labelled(tr("Address"), m_address));
    form->addWidget(buildVatCard());

    if (m_kind == Kind::Invoice) {
        m_paymentTerms = new KtComboBox;
        const std::pair<const char *, int> options[] = {
            {"Immediate", 0}, {"7 Days", 7}, {"14 Days", 14}, {"30 Days", 30}, {"60 Days", 60}};
        for (const auto &[label, days] : options)
            m_paymentTerms->addItem(tr(label), days);
        // The default for a new invoice; showInvoice replaces it with the option nearest to the
        // stored due date.
        m_paymentTerms->setCurrentIndex(m_paymentTerms->findData(30));
        form->addWidget(labelled(tr("Payment Terms"), m_paymentTerms));
    }

    m_discount = numberEdit();
    m_depositPercent = numberEdit();
    m_depositAmount = numberEdit();
    if (m_kind == Kind::Quote) {
        form->addWidget(labelled(tr("Discount %"), m_discount));
        form->addWidget(buildDepositTiles());
        // Both rows are kept as members so that refreshDepositTiles can hide the caption together
        // with its field.
        m_depositPercentRow = labelled(tr("Deposit %"), m_depositPercent);
        m_depositAmountRow = labelled(tr("Deposit Amount (R)"), m_depositAmount);
        form->addWidget(m_depositPercentRow);
        form->addWidget(m_depositAmountRow);
    } else {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(12);
        pair->addWidget(labelled(tr("Discount %"), m_discount));
        pair->addWidget(labelled(tr("Deposit %"), m_depositPercent));
        form->addLayout(pair);
    }
    // Connected before the totals card exists. That works because these fields get no text until
    // buildForm has finished; setting one earlier would run refreshTotals on widgets not yet made.
    for (QLineEdit *edit : {m_discount, m_depositPercent, m_depositAmount})
        connect(edit, &QLineEdit::textChanged, this, &DocumentEditorScreen::refreshTotals);

    auto *linesHead = new QHBoxLayout;
    linesHead->addWidget(heading(tr("Line Items")));
    linesHead->addStretch(1);
    auto *add = new KtTextButton(tr("Add Item"), {.action = [this] { openLineSheet(); }, .icon = QStringLiteral("add")});
    add->setObjectName(QStringLiteral("addItemButton"));
    linesHead->addWidget(add);
    form->addLayout(linesHead);
    m_linesHost = new QWidget;
    m_linesHost->setObjectName(QStringLiteral("lineRows"));
    // One sheet for every row: a sheet per row would be parsed again for each of them.
    m_linesHost->setStyleSheet(QStringLiteral("#lineRow { border: 1px solid %1; border-radius: 10px; }")
                                   .arg(AppColors::borderSubtle().name()));
    m_lineRows = new QVBoxLayout(m_linesHost);
    m_lineRows->setContentsMargins(0, 0, 0, 0);
    m_lineRows->setSpacing(8);
    form->addWidget(m_linesHost);

    form->addWidget(heading(tr("Notes")));
    m_notes = textArea(m_kind == Kind::Quote ? 6 : 3);
    m_notes->setPlaceholderText(tr("Optional notes..."));
    m_notes->setAccessibleName(tr("Notes"));
    form->addWidget(m_notes);
    auto *termsCard = new QWidget;
    auto *terms = new QVBoxLayout(termsCard);
    terms->setContentsMargins(0, 0, 0, 0);
    // Qt shows the doubled ampersand as one; a single one would mark a shortcut letter instead.
    m_includeTerms = new QCheckBox(tr("Include Terms && Conditions"));
    terms->addWidget(m_includeTerms);
    m_terms = textArea(5);
    m_terms->setPlaceholderText(m_kind == Kind::Quote ? tr("Terms (for this quote)") : tr("Terms (for this invoice)"));
    m_terms->setAccessibleName(m_terms->placeholderText());
    terms->addWidget(m_terms);
    form->addWidget(termsCard);

    auto *side = new QWidget;
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(16);
    m_totalsCard = new KTCard;
    m_totalsCard->setObjectName(QStringLiteral("totalsCard"));
    m_totalsRows = m_totalsCard->body();
    m_totalsRows->setSpacing(8);
    sideColumn->addWidget(m_totalsCard);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const bool editing = isEditing();
    const QString update = m_kind == Kind::Quote ? tr("Update Quote") : tr("Update Invoice");
    m_saveButton = new KTButton(editing ? update : tr("Save Draft"), {.outlined = true, .fullWidth = true});
    m_sendButton = new KTButton(editing ? tr("Update & Send") : tr("Save & Send"), {.fullWidth = true});
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_sendButton);
    sideColumn->addLayout(buttons);
    sideColumn->addStretch(1);

    m_split->addWidget(formCard, 3);
    m_split->addWidget(side, 2);
    // These calls come last because they need the widgets above: the tiles step also fills the VAT
    // caption, and refreshLines ends in refreshTotals, which works on the totals card.
    refreshDepositTiles();
    refreshLines();
    refreshLayout();
}

QWidget *DocumentEditorScreen::buildVatCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("vatCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(tr("VAT"));
    AppTextStyles::apply(*title, TextRole::CardTitle);
    texts->addWidget(title);
    m_vatLine = new QLabel;
    AppTextStyles::apply(*m_vatLine, TextRole::Small);
    texts->addWidget(m_vatLine);
    row->addLayout(texts, 1);
    m_vat = new QCheckBox;
    m_vat->setAccessibleName(tr("VAT"));
    m_vat->setChecked(true);
    row->addWidget(m_vat);
    card->setStyleSheet(QStringLiteral("#vatCard { background: %1; border-radius: 10px; }")
                            .arg(AppColors::primarySoft().name()));
    // Connected after the first setChecked, so building the card doesn't run setVatOn. The caption
    // is still empty then, and refreshDepositTiles fills it later.
    connect(m_vat, &QCheckBox::toggled, this, &DocumentEditorScreen::setVatOn);
    return card;
}

QWidget *DocumentEditorScreen::buildDepositTiles()
{
    auto *tiles = new QWidget;
    auto *row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_percentTile = new QPushButton(tr("Percent") + u'\n' + tr("Deposit as % of total"));
    m_amountTile = new QPushButton(tr("Amount") + u'\n' + tr("Fixed deposit amount"));
    for (QPushButton *tile : {m_percentTile, m_amountTile}) {
        tile->setCheckable(true);
        // Keeps Enter from pressing a tile if the form ever sits in a dialog, where Qt makes push
        // buttons auto-default.
        tile->setAutoDefault(false);
        tile->setMinimumHeight(56);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid %1;"
                                           " border-radius: 10px; background: white; }"
                                           "QPushButton:hover { border-color: %2; }"
                                           "QPushButton:checked { background: %3; border-color: %2; }")
                                .arg(AppColors::borderSubtle().name(), AppColors::primary().name(),
                                     AppColors::primarySoft().name()));
        row->addWidget(tile, 1);
    }
    // A click on a checkable button flips it first, so clicking the active tile would switch it
    // off. setDepositMode then sets both tiles from the mode, which puts the tick back.
    connect(m_percentTile, &QPushButton::clicked, this, [this] { setDepositMode(QStringLiteral("percent")); });
    connect(m_amountTile, &QPushButton::clicked, this, [this] { setDepositMode(QStringLiteral("amount")); });
    return tiles;
}

void DocumentEditorScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    refreshLayout();
}

void DocumentEditorScreen::refreshLayout()
{
    // The same two columns are kept at every width; only the direction of the layout changes, so
    // typed text and focus are not touched.
    const bool wide = width() >= kSideBySideWidth;
    m_split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Brings the spinner, the form, the two button actions and the title in line with the state flags.
// It has to be called after each change of m_loading, m_numbering or m_saving; otherwise the
// buttons keep the action they had.
void DocumentEditorScreen::refreshBusy()
{
    const bool busy = m_loading || m_numbering;
    m_spinner->setVisible(busy);
    m_body->setVisible(!busy);
    // Saving takes the actions away but leaves the form visible, unlike loading and numbering,
    // which hide it.
    const bool savable = !busy && !m_saving;
    m_saveButton->setAction(savable ? [this] { detach(runRoad(isEditing() ? Road::Update : Road::Draft), this); }
                                    : KTButton::Action());
    m_sendButton->setAction(savable ? [this] { detach(runRoad(Road::Send), this); } : KTButton::Action());
    refreshTitle();
}

void DocumentEditorScreen::refreshTitle()
{
    const QString base = m_kind == Kind::Quote ? (isEditing() ? tr("Edit Quote") : tr("New Quote"))
                                               : (isEditing() ? tr("Edit Invoice") : tr("New Invoice"));
    setTitle(m_loading || m_numbering ? base : base + QStringLiteral(" · ") + number());
}

// Can be called by the check box or by code. When the box disagrees with the argument it is set
// first, and the toggled signal brings the call back with both equal, so the rest runs once.
void DocumentEditorScreen::setVatOn(bool on)
{
    if (m_vat->isChecked() != on) {
        m_vat->setChecked(on); // comes back here through toggled
        return;
    }
    m_vatLine->setText(on ? tr("Apply 15% VAT to all line items")
                          : (m_kind == Kind::Quote ? tr("Create this quote without VAT")
                                                   : tr("Create this invoice without VAT")));
    bool changed = false;
    for (LineItem &line : m_lines) {
        const double rate = on ? 0.15 : 0;
        // Compared before the new rate is written, so the rows are rebuilt only when a rate
        // differs. A call that merely fills the caption, or one without lines, stops after the
        // loop.
        changed = changed || line.vatRate != rate;
        line.vatRate = rate;
    }
    if (changed)
        refreshLines();
}

void DocumentEditorScreen::setDepositMode(const QString &mode)
{
    // The texts of both deposit fields stay as they are; the mode decides which of them counts, so
    // switching back finds the earlier entry.
    m_depositMode = mode;
    refreshDepositTiles();
    refreshTotals();
}

void DocumentEditorScreen::refreshDepositTiles()
{
    // An empty caption means setVatOn hasn't run since the form was built or a document was shown.
    // It is called directly because the box may already have the wanted tick, in which case no
    // toggled signal would come.
    if (m_vatLine->text().isEmpty())
        setVatOn(m_vat->isChecked());
    // The tiles and the two deposit rows are built for quotes only.
    if (m_kind != Kind::Quote)
        return;
    const bool amount = m_depositMode == QLatin1String("amount");
    m_percentTile->setChecked(!amount);
    m_amountTile->setChecked(amount);
    m_depositPercentRow->setVisible(!amount);
    m_depositAmountRow->setVisible(amount);
}

void DocumentEditorScreen::applyClient(const Client &client)
{
    m_quote.clientName = client.name;
    m_vatNumber = client.vatNumber;
    // Set before the name field changes. Should that change be reported as typing, the name has to
    // match m_vatNumberName already, or the VAT number just taken over would be dropped.
    m_vatNumberName = client.name.trimmed();
    m_name->setText(client.name);
    m_email->setText(client.email);
    m_address->setPlainText(client.address);
    // Only the quote form has a phone row.
    if (m_kind == Kind::Quote)
        m_phone->setText(client.phone);
}

void DocumentEditorScreen::setLines(QList<LineItem> lines)
{
    m_lines = std::move(lines);
    refreshLines();
}

void DocumentEditorScreen::addLine(const LineItem &line)
{
    m_lines.append(line);
    refreshLines();
}

void DocumentEditorScreen::removeLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    refreshLines();
}

void DocumentEditorScreen::openLineSheet()
{
    // Everything the coroutine needs is passed as parameters, which are copied into its frame.
    // Captures would live in the lambda object, which is gone at the end of this statement while
    // the sheet is still open.
    detach([](QPointer<DocumentEditorScreen> self, LineItemSheet::Copy copy, bool vatOn) -> QCoro::Task<> {
        const std::optional<LineItem> line = co_await LineItemSheet::ask(self, copy, vatOn);
        // The sheet can be cancelled, which gives no line, and the screen can be closed while the
        // sheet is open.
        if (self && line)
            self->addLine(*line);
    }(QPointer<DocumentEditorScreen>(this),
      m_kind == Kind::Quote ? LineItemSheet::Copy::Quote : LineItemSheet::Copy::Invoice, m_vat->isChecked()),
           this);
}

// Rebuilds every row from m_lines instead of patching single ones, so rows and list can't drift
// apart. Any change to the order or number of lines has to end here.
void DocumentEditorScreen::refreshLines()
{
    // Painting is held back while the rows are replaced, so no half-built list shows. It has to be
    // switched on again before the method ends, or the list would stay frozen.
    m_linesHost->setUpdatesEnabled(false);
    while (QLayoutItem *item = m_lineRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_lines.isEmpty()) {
        auto *empty = new QLabel(tr("No items added yet"));
        empty->setObjectName(QStringLiteral("noItemsBox"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(64);
        empty->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; color: %2;")
                                 .arg(AppColors::surfaceBg().name(), AppColors::muted().name()));
        m_lineRows->addWidget(empty);
    }
    // Made once and shared by the rows, rather than drawn again for each of them.
    const QIcon closeMark = MaterialIcon::icon(QStringLiteral("close"), AppColors::danger(), 20);
    for (int index = 0; index < m_lines.size(); ++index) {
        const LineItem &line = m_lines.at(index);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("lineRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 4, 6);
        layout->setSpacing(10);
        if (line.imagePath && !line.imagePath->isEmpty()) {
            auto *thumb = new QLabel;
            thumb->setObjectName(QStringLiteral("lineThumbnail"));
            thumb->setFixedSize(40, 40);
            thumb->setAlignment(Qt::AlignCenter);
            // value() gives a null image for an unknown path too, so not asked, under way and
            // failed all look the same here; fetchThumbnail tells them apart by whether the path
            // is in the map.
            const QImage image = m_thumbnails.value(*line.imagePath);
            if (image.isNull()) {
                thumb->setPixmap(MaterialIcon::icon(QStringLiteral("hourglass_top"), AppColors::muted(), 18).pixmap(18));
                fetchThumbnail(*line.imagePath);
            } else {
                // Scaling by expanding fills the square and the copy cuts off the overhang: an 80
                // by 40 picture stays 80 wide and keeps its left 40 pixels.
                thumb->setPixmap(QPixmap::fromImage(
                    image.scaled(40, 40, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 40, 40)));
            }
            layout->addWidget(thumb);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *description = new QLabel(line.description);
        AppTextStyles::apply(*description, TextRole::Body);
        texts->addWidget(description);
        auto *detail = new QLabel(quantityText(line.quantity) + QStringLiteral(" × ") +
                                  MoneyFormat::document(line.unitPrice) + QStringLiteral(" · ") +
                                  (line.vatRate > 0 ? tr("VAT 15%") : tr("VAT Off")));
        AppTextStyles::apply(*detail, TextRole::Small);
        texts->addWidget(detail);
        layout->addLayout(texts, 1);
        auto *total = new QLabel(MoneyFormat::document(line.lineTotalInclVat()));
        AppTextStyles::apply(*total, TextRole::Body);
        layout->addWidget(total);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeLineButton"));
        remove->setAutoRaise(true);
        remove->setToolTip(tr("Remove"));
        remove->setIcon(closeMark);
        // The index is fixed when the row is built. It stays right because adding or removing a
        // line rebuilds all rows with new indexes.
        connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
        layout->addWidget(remove);
        m_lineRows->addWidget(row);
    }
    m_linesHost->setUpdatesEnabled(true);
    refreshTotals();
}

// Fetches a line picture in two steps, a signed link for the storage path and then the download,
// and redraws the rows once it is there. Lines that share a path share the one fetch.
void DocumentEditorScreen::fetchThumbnail(const QString &path)
{
    if (m_thumbnails.contains(path))
        return;
    m_thumbnails.insert(path, QImage()); // asked once per path
    detach([](QPointer<DocumentEditorScreen> self, QString storagePath) -> QCoro::Task<> {
        QImage image;
        try {
            const QString link = co_await DocumentsService::getSignedUrl(storagePath);
            if (!link.isEmpty())
                image = co_await DocumentAssetFetcher::download(link, DocumentAssetFetcher::Options());
        } catch (const std::exception &) {
            // The ring stays.
        }
        // After a failure the null image stays in the map, so the rows keep their placeholder and
        // the path isn't asked for again. Redrawing in that case would change nothing.
        if (!self || image.isNull())
            co_return;
        self->m_thumbnails.insert(storagePath, image);
        self->refreshLines();
    }(QPointer<DocumentEditorScreen>(this), path),
           this);
}

double DocumentEditorScreen::discountPercent() const
{
    return m_keptDiscount.valueFor(m_discount->text());
}

double DocumentEditorScreen::currentTotal() const
{
    // The total with VAT doesn't depend on the deposit, so the deposit arguments are left neutral.
    // This also lets the deposit be worked out from the total without a circle.
    return DocumentTotals::compute(m_lines, discountPercent(), QStringLiteral("percent"), 0, 0).totalInclVat;
}

double DocumentEditorScreen::depositAmountValue() const
{
    return m_keptDepositAmount.valueFor(m_depositAmount->text());
}

double DocumentEditorScreen::depositPercentValue(double total) const
{
    // In amount mode the percent is derived: 250 on a total of 1000 gives 25. A total of 0 or less
    // gives 0, which avoids the division.
    if (m_kind == Kind::Quote && m_depositMode == QLatin1String("amount"))
        return total > 0 ? depositAmountValue() / total * 100 : 0;
    return m_keptDepositPercent.valueFor(m_depositPercent->text());
}

// Reads the rows back from the widgets as "label: value" texts, so it tells what the card holds
// rather than computing it anew. The object name filters out the divider.
QStringList DocumentEditorScreen::totalsRows() const
{
    QStringList rows;
    for (int i = 0; i < m_totalsRows->count(); ++i) {
        QWidget *row = m_totalsRows->itemAt(i)->widget();
        if (!row || row->objectName() != QLatin1String("totalsRow"))
            continue;
        // The labels come in the order they were added, caption first and value second;
        // refreshTotals has to keep that order.
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        if (labels.size() == 2)
            rows.append(labels.at(0)->text() + QStringLiteral(": ") + labels.at(1)->text());
    }
    return rows;
}

void DocumentEditorScreen::refreshTotals()
{
    m_totalsCard->setVisible(!m_lines.isEmpty());
    // Without lines the card is hidden and its rows are not rebuilt.
    if (m_lines.isEmpty())
        return;
    while (QLayoutItem *item = m_totalsRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const double discount = discountPercent();
    // Only the subtotal, discount, VAT and total are taken from here. The deposit is worked out
    // below from the fields, because compute gets neutral deposit arguments.
    const DocumentTotals totals = DocumentTotals::compute(m_lines, discount, QStringLiteral("percent"), 0, 0);
    const double total = totals.totalInclVat;
    const double depositPercent = depositPercentValue(total);
    const bool amountMode = m_kind == Kind::Quote && m_depositMode == QLatin1String("amount");
    // In amount mode the typed amount is used as it is, not taken back through the percent, which
    // could shift it by a rounding error.
    const double deposit = amountMode ? depositAmountValue() : total * depositPercent / 100;
    const auto addRow = [this](const QString &label, const QString &value, bool bold) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("totalsRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *left = new QLabel(label);
        auto *right = new QLabel(value);
        for (QLabel *text : {left, right}) {
            AppTextStyles::apply(*text, bold ? TextRole::CardTitle : TextRole::Body);
            layout->addWidget(text);
        }
        // Put between the two labels, so the value sits at the right edge.
        layout->insertStretch(1, 1);
        m_totalsRows->addWidget(row);
    };
    addRow(tr("Subtotal"), MoneyFormat::document(totals.subtotal), false);
    if (discount > 0)
        addRow(tr("Discount (") + wholePercent(discount) + tr("%)"),
               QStringLiteral("- ") + MoneyFormat::document(totals.discountAmount), false);
    addRow(tr("VAT"), MoneyFormat::document(totals.totalVat), false);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::borderSubtle().name()));
    m_totalsRows->addWidget(divider);
    addRow(tr("Total"), MoneyFormat::document(total), true);
    // One test serves both modes, since an amount has already been turned into a percent. With a
    // total of 1150 and 50%, the rows show 575 as deposit and 575 as balance.
    if (depositPercent > 0) {
        addRow(amountMode ? tr("Deposit") : tr("Deposit (") + wholePercent(depositPercent) + tr("%)"),
               MoneyFormat::document(deposit), false);
        addRow(tr("Balance after deposit"), MoneyFormat::document(total - deposit), true);
    }
}

// Gives the sentence that refuses the deposit, or nothing when it is acceptable. The total is
// passed in so that a caller can check against the same figure it works with.
std::optional<QString> DocumentEditorScreen::validateDeposit(double total) const
{
    if (m_kind == Kind::Quote && m_depositMode == QLatin1String("amount")) {
        const double amount = depositAmountValue();
        if (amount < 0)
            return tr("Deposit amount must be zero or greater.");
        if (total <= 0)
            return tr("Add items before entering a deposit amount.");
        // Totals aren't rounded, but the owner sees and types two decimals. A total of 43.478 is
        // shown as 43.48, and the half cent lets exactly that be typed as the full deposit.
        if (amount > total + 0.005)
            return tr("Deposit cannot exceed the quote total.");
        return std::nullopt;
    }
    const double percent = depositPercentValue(total);
    if (percent < 0 || percent > 100)
        return tr("Deposit % must be between 0 and 100.");
    return std::nullopt;
}

std::optional<QString> DocumentEditorScreen::finalNotes() const
{
    return composeNotes(m_notes->toPlainText(), m_terms->toPlainText(), m_includeTerms->isChecked());
}

// For invoices only: the payment-terms box it reads is built for no other kind.
QDateTime DocumentEditorScreen::dueDate() const
{
    const int days = m_paymentTerms->currentIndex() < 0 ? 30 : m_paymentTerms->currentData().toInt();
    // The stored due date stays while the terms are the ones it was opened with.
    if (m_loadedTerms && *m_loadedTerms == days && m_storedDueDate.isValid())
        return m_storedDueDate;
    return m_invoice.createdAt.addDays(days);
}

// Writes what the form holds into the given record and leaves its other fields alone, such as id,
// number, dates and status. Callers set the due date, phone and status themselves.
void DocumentEditorScreen::copyFormInto(SalesDocument &document) const
{
    const double total = currentTotal();
    document.clientName = m_name->text().trimmed();
    document.clientEmail = m_email->text().trimmed();
    document.clientAddress = m_address->toPlainText().trimmed();
    // There is no field for it: it comes from the picked client or the loaded document and is
    // dropped when the name changes.
    document.clientVatNumber = m_vatNumber;
    document.items = m_lines;
    document.notes = finalNotes();
    document.discountPercent = discountPercent();
    document.currency = QStringLiteral("ZAR");
    if (m_kind == Kind::Quote) {
        document.depositMode = m_depositMode;
        document.depositPercent = depositPercentValue(total);
        // Zero in percent mode, so an amount left over in the hidden field isn't stored.
        document.fixedDepositAmount = m_depositMode == QLatin1String("amount") ? depositAmountValue() : 0;
    } else if (m_keptFixedDeposit && m_depositPercent->text().trimmed() == m_keptDepositPercent.shown) {
        // An invoice has a percent field only. While its text is the one it was filled with, the
        // fixed amount is written back exactly; going through the percent could change it by a
        // fraction. Any other text turns the deposit into a percent one.
        document.depositMode = QStringLiteral("amount");
        document.depositPercent = m_invoice.depositPercent;
        document.fixedDepositAmount = *m_keptFixedDeposit;
    } else {
        document.depositMode = QStringLiteral("percent");
        document.depositPercent = depositPercentValue(total);
        document.fixedDepositAmount = 0;
    }
}

QCoro::Task<> DocumentEditorScreen::startNew()
{
    // Taken before the first await: afterwards this may point to a deleted screen, and only the
    // QPointer can tell.
    QPointer<DocumentEditorScreen> self(this);
    m_numbering = true;
    refreshBusy();
    // A copy taken before the request, so number and terms come from the same settings even if
    // these change meanwhile.
    const CompanySettings settings = settingsProvider().state();
    QString number;
    try {
        if (m_kind == Kind::Quote)
            number = co_await QuoteService::nextQuoteNumber(settings.quotePrefix);
        else
            number = co_await InvoiceService::nextInvoiceNumber(settings.invoicePrefix);
    } catch (const std::exception &) {
        // Saved without a number, the service numbers it then.
    }
    if (!self)
        co_return;
    // Both records get the number, so number() works without asking which kind was meant.
    m_quote.quoteNumber = number;
    m_invoice.invoiceNumber = number;
    m_numbering = false;
    m_includeTerms->setChecked(settings.includeDefaultTerms);
    // The terms can be set without overwriting anything typed, because the form is still hidden
    // until the refreshBusy below.
    m_terms->setPlainText(settings.defaultTerms);
    refreshBusy();
}

// Fetches the stored document and fills the form. A missing document and a failed request end the
// same way, with a message and a return to the list, so the empty form is never offered for
// editing.
QCoro::Task<> DocumentEditorScreen::load(QString id)
{
    QPointer<DocumentEditorScreen> self(this);
    m_loading = true;
    refreshBusy();
    std::optional<Quote> quote;
    std::optional<Invoice> invoice;
    QString failure;
    try {
        // Only the optional of the screen's own kind is filled; the choice between showQuote and
        // showInvoice further down rests on that.
        if (m_kind == Kind::Quote) {
            quote = co_await QuoteService::getById(id);
            if (!quote)
                failure = tr("Quote not found");
        } else {
            invoice = co_await InvoiceService::getById(id);
            if (!invoice)
                failure = tr("Invoice not found");
        }
    } catch (const std::exception &error) {
        failure = m_kind == Kind::Quote ? ErrorHelper::message(error) : tr("Error: ") + ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    m_loading = false;
    if (!failure.isEmpty()) {
        // Gives the not-found text of an invoice the prefix that the handler has already put
        // before an exception's text, without doubling it there.
        if (m_kind == Kind::Invoice && !failure.startsWith(tr("Error: ")))
            failure = tr("Error: ") + failure;
        showMessage(failure, true);
        navigate(listLocation());
        co_return;
    }
    if (quote)
        showQuote(*quote);
    else
        showInvoice(*invoice);
    refreshBusy();
}

void DocumentEditorScreen::showQuote(const Quote &quote)
{
    // The whole record is kept, because save starts from it: what the form has no field for goes
    // back unchanged.
    m_quote = quote;
    m_lines = quote.items;
    m_vatNumber = quote.clientVatNumber;
    m_vatNumberName = quote.clientName.trimmed();
    m_name->setText(quote.clientName);
    m_email->setText(quote.clientEmail);
    m_phone->setText(quote.clientPhone);
    m_address->setPlainText(quote.clientAddress);
    m_notes->setPlainText(quote.notes.value_or(QString()));
    m_depositMode = quote.depositMode == QLatin1String("amount") ? QStringLiteral("amount") : QStringLiteral("percent");
    const bool percentMode = m_depositMode == QLatin1String("percent");
    // The kept value is set before the field, since setText can run refreshTotals at once and that
    // reads the kept value. In amount mode the field is left empty.
    m_keptDepositPercent = {percentMode ? fieldText(quote.depositPercent) : QString(), quote.depositPercent};
    m_depositPercent->setText(m_keptDepositPercent.shown);
    const double total = quote.totalInclVat();
    double amount = 0;
    // The amount field is filled in percent mode too, so switching the tile starts from the same
    // deposit: 30% of 1000 gives 300.00.
    if (!percentMode && quote.fixedDepositAmount > 0)
        amount = quote.fixedDepositAmount;
    else if (percentMode && quote.depositPercent > 0)
        amount = total * quote.depositPercent / 100;
    const QString amountText = amount > 0 ? QString::number(amount, 'f', 2) : QString();
    // In percent mode no shown text is kept, so after a switch the amount counts as typed, with
    // its two decimals.
    m_keptDepositAmount = {percentMode ? QString() : amountText, amount};
    m_depositAmount->setText(amountText);
    m_keptDiscount = {fieldText(quote.discountPercent), quote.discountPercent};
    m_discount->setText(m_keptDiscount.shown);
    const CompanySettings settings = settingsProvider().state();
    m_terms->setPlainText(settings.defaultTerms);
    const QString notes = quote.notes.value_or(QString());
    // Ticked when the notes already contain the default terms. The next save then finds them
    // there, and composeNotes doesn't add them a second time.
    m_includeTerms->setChecked(!notes.isEmpty() && !settings.defaultTerms.trimmed().isEmpty() &&
                               notes.contains(settings.defaultTerms.trimmed()));
    // A document without lines starts with VAT on; otherwise one line with a rate above 0 is
    // enough for the tick.
    bool vat = m_lines.isEmpty();
    for (const LineItem &line : std::as_const(m_lines))
        vat = vat || line.vatRate > 0;
    // Blocked so that toggled doesn't run setVatOn in the middle of filling the form. Clearing the
    // caption makes refreshDepositTiles run it once, whether or not the tick has changed.
    m_vat->blockSignals(true);
    m_vat->setChecked(vat);
    m_vat->blockSignals(false);
    m_vatLine->clear();
    refreshDepositTiles();
    refreshLines();
}

void DocumentEditorScreen::showInvoice(const Invoice &invoice)
{
    m_invoice = invoice;
    m_lines = invoice.items;
    m_vatNumber = invoice.clientVatNumber;
    m_vatNumberName = invoice.clientName.trimmed();
    m_storedDueDate = invoice.dueDate;
    // The option is remembered next to the stored date, so that dueDate can tell whether the owner
    // has picked other terms.
    m_loadedTerms = paymentTermsFor(invoice.createdAt, invoice.dueDate);
    // The lookup can't miss: paymentTermsFor answers with one of the five values the box was
    // filled with.
    m_paymentTerms->setCurrentIndex(m_paymentTerms->findData(*m_loadedTerms));
    m_name->setText(invoice.clientName);
    m_email->setText(invoice.clientEmail);
    m_address->setPlainText(invoice.clientAddress);
    m_notes->setPlainText(invoice.notes.value_or(QString()));
    m_keptDiscount = {fieldText(invoice.discountPercent), invoice.discountPercent};
    m_discount->setText(m_keptDiscount.shown);
    const double total = invoice.totalInclVat();
    double percent = invoice.depositPercent;
    // A fixed deposit without a percent is shown as one: 250 on a total of 1000 fills the field
    // with 25. Without a total above 0 there is nothing to relate it to, and the field stays
    // empty.
    if (!(percent > 0) && invoice.fixedDepositAmount > 0 && total > 0)
        percent = invoice.fixedDepositAmount / total * 100;
    m_keptDepositPercent = {fieldText(percent), percent};
    // Remembered apart from the percent shown, so that copyFormInto can store the fixed amount
    // again while the field is untouched.
    if (invoice.depositMode == QLatin1String("amount") && invoice.fixedDepositAmount > 0)
        m_keptFixedDeposit = invoice.fixedDepositAmount;
    m_depositPercent->setText(m_keptDepositPercent.shown);
    const CompanySettings settings = settingsProvider().state();
    m_terms->setPlainText(settings.defaultTerms);
    const QString notes = invoice.notes.value_or(QString());
    m_includeTerms->setChecked(!notes.isEmpty() && !settings.defaultTerms.trimmed().isEmpty() &&
                               notes.contains(settings.defaultTerms.trimmed()));
    bool vat = m_lines.isEmpty();
    for (const LineItem &line : std::as_const(m_lines))
        vat = vat || line.vatRate > 0;
    // Blocked for the same reason as in showQuote: the cleared caption leads to one call of
    // setVatOn from refreshDepositTiles.
    m_vat->blockSignals(true);
    m_vat->setChecked(vat);
    m_vat->blockSignals(false);
    m_vatLine->clear();
    refreshDepositTiles();
    refreshLines();
}

// Checks the form, stores the document and shows the outcome. The answer is true once the service
// has stored it; an empty status keeps the one the record has. Callers need to test for a deleted
// screen themselves, as true is given in that case too.
QCoro::Task<bool> DocumentEditorScreen::save(std::optional<QString> status)
{
    QPointer<DocumentEditorScreen> self(this);
    // The checks run before m_saving is set, so a refusal can return at once with the buttons
    // still working.
    if (m_name->text().trimmed().isEmpty()) {
        m_clientField->validate();
        showMessage(tr("Client name is required"), true);
        co_return false;
    }
    const double total = currentTotal();
    if (const std::optional<QString> refusal = checkDiscount(discountPercent())) {
        showMessage(*refusal, true);
        co_return false;
    }
    if (const std::optional<QString> refusal = validateDeposit(total)) {
        showMessage(*refusal, true);
        co_return false;
    }
    m_saving = true;
    refreshBusy();
    QString failure;
    try {
        const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
        if (!self)
            co_return false;
        // Thrown rather than returned, so that it passes through the same handler as a service
        // failure and m_saving is reset in one place.
        if (!companyId)
            throw AppException(m_kind == Kind::Quote ? tr("No company found") : tr("No company"));
        if (m_kind == Kind::Quote) {
            // The form goes into a copy, and m_quote takes it over only after the service has
            // stored it. A failed save therefore leaves the held record as it was.
            Quote quote = m_quote;
            copyFormInto(quote);
            quote.companyId = *companyId;
            quote.clientPhone = m_phone->text().trimmed();
            if (status)
                quote.status = QuoteStatuses::fromWire(*status);
            const QString stored = co_await QuoteService::save(quote);
            // The document is stored even though the screen has gone, so the answer is still true.
            if (!self)
                co_return true;
            m_quote = quote;
            // The number stored can differ from the one proposed when another document took that
            // first. Taking it over makes the title, the message and the preview show the number
            // in use.
            if (!stored.isEmpty())
                m_quote.quoteNumber = stored;
        } else {
            // Quotes may be saved without lines, invoices may not.
            if (m_lines.isEmpty())
                throw AppException(InvoiceService::kNoItemsMessage);
            Invoice invoice = m_invoice;
            copyFormInto(invoice);
            invoice.dueDate = dueDate();
            if (status)
                invoice.status = InvoiceStatuses::fromWire(*status);
            const QString stored = co_await InvoiceService::save(invoice);
            if (!self)
                co_return true;
            m_invoice = invoice;
            if (!stored.isEmpty())
                m_invoice.invoiceNumber = stored;
        }
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (!self)
        co_return false;
    // Reset on success and failure alike; without it the buttons would stay without an action.
    m_saving = false;
    refreshBusy();
    if (!failure.isEmpty()) {
        showMessage(failure, true);
        co_return false;
    }
    const QString what = m_kind == Kind::Quote ? tr("Quote ") : tr("Invoice ");
    showMessage(what + number() + (isEditing() ? tr(" updated") : tr(" saved")));
    co_return true;
}

// The way a save button takes: store, preview and, for a send, ask whether it went out, then
// return to the list. A failed save stops it with the form still open, so the entries can be
// corrected.
QCoro::Task<> DocumentEditorScreen::runRoad(Road road)
{
    QPointer<DocumentEditorScreen> self(this);
    if (isBusy())
        co_return;
    const bool send = road == Road::Send;
    std::optional<QString> status;
    // An invoiced quote has its invoice: no road takes that back.
    const bool invoicedQuote = m_kind == Kind::Quote && m_quote.status == QuoteStatus::Invoiced;
    // An update leaves the status empty, which keeps the present one. A send is stored as a draft
    // first and becomes Sent only after the question below is confirmed, so giving up at the
    // preview doesn't mark it as sent.
    if (invoicedQuote)
        status = std::nullopt;
    else if (road == Road::Draft || send)
        status = QStringLiteral("draft");
    const bool saved = co_await save(status);
    if (!self || !saved)
        co_return;
    if (m_kind == Kind::Quote) {
        if (const std::optional<QString> refusal = validateDeposit(currentTotal())) {
            showMessage(*refusal, true);
            co_return;
        }
    }
    // The preview reads the record as well as the form, so it comes after the save, which has put
    // the stored values and number into the record.
    co_await showPreview(send);
    if (!self)
        co_return;
    // An invoiced quote can be shared again but isn't asked about: confirming would replace
    // Invoiced with Sent.
    if (send && !invoicedQuote) {
        const bool quote = m_kind == Kind::Quote;
        auto *dialog = new FormDialog(quote ? tr("Quote sent?") : tr("Invoice sent?"), this);
        dialog->setObjectName(QStringLiteral("sentQuestion"));
        auto *text = new QLabel((quote ? tr("Was this quote successfully sent to the client?")
                                       : tr("Was this invoice successfully sent to the client?")) +
                                QStringLiteral("\n\n") +
                                tr("Tap Confirm to mark it as Sent, or Cancel to keep it as a Draft."));
        text->setWordWrap(true);
        dialog->content()->addWidget(text);
        dialog->addCancel(tr("Keep as Draft"));
        dialog->addConfirm(tr("Confirm Sent"));
        const bool confirmed = co_await FormDialog::ask(dialog);
        if (!self)
            co_return;
        if (confirmed) {
            try {
                // Changes the status alone, by id, without sending the form again.
                if (quote)
                    co_await QuoteService::updateStatus(documentId(), QuoteStatus::Sent);
                else
                    co_await InvoiceService::updateStatus(documentId(), InvoiceStatus::Sent);
            } catch (const std::exception &) {
                // It stays as saved.
            }
            if (!self)
                co_return;
        }
    }
    navigate(listLocation());
}

// Shows the form as it stands without storing it. The form has to be copied into the held record
// first, because showPreview takes the deposit figures from there.
void DocumentEditorScreen::preview()
{
    if (m_kind == Kind::Quote)
        copyFormInto(m_quote);
    else
        copyFormInto(m_invoice);
    detach(showPreview(false), this);
}

// Gathers the preview's input from two sources: client, lines, notes and discount from the form,
// dates, deposit and payment details mainly from the record. Callers must therefore have brought
// the record up to date.
QCoro::Task<> DocumentEditorScreen::showPreview(bool autoShare)
{
    const bool quote = m_kind == Kind::Quote;
    // The cast names the shared base for both arms, so the reference binds to the held record and
    // copies nothing.
    const SalesDocument &document = quote ? static_cast<const SalesDocument &>(m_quote) : m_invoice;
    DocumentInputs inputs;
    inputs.docType = quote ? QStringLiteral("Quote") : QStringLiteral("Invoice");
    inputs.number = number();
    inputs.clientName = m_name->text().trimmed();
    inputs.clientEmail = m_email->text().trimmed();
    inputs.clientAddress = m_address->toPlainText().trimmed();
    inputs.clientVatNumber = m_vatNumber;
    // Converted before the time is cut off: 22:30 UTC is already the next day in a zone two hours
    // ahead.
    inputs.issueDate = document.createdAt.toTimeZone(Clock::localZone()).date();
    inputs.termDate = quote ? m_quote.validUntil.toTimeZone(Clock::localZone()).date()
                            : dueDate().toTimeZone(Clock::localZone()).date();
    for (const LineItem &line : std::as_const(m_lines)) {
        DocPreviewItem item;
        item.description = line.description;
        item.quantity = line.quantity;
        item.unitPrice = line.unitPrice;
        item.vatRate = line.vatRate;
        item.imagePath = line.imagePath;
        inputs.items.append(item);
    }
    inputs.notes = finalNotes();
    inputs.discountPercent = discountPercent();
    inputs.depositPercent = document.depositPercent;
    // A record without a mode counts as a percent deposit.
    inputs.depositMode = document.depositMode.isEmpty() ? QStringLiteral("percent") : document.depositMode;
    inputs.depositAmount = document.depositAmount();
    if (!quote) {
        // Payment details exist for invoices only; for a quote these inputs keep their defaults.
        inputs.amountPaid = m_invoice.amountPaid;
        if (m_invoice.paidAt)
            inputs.paidAt = m_invoice.paidAt->toTimeZone(Clock::localZone()).date();
        inputs.paymentMethod = m_invoice.paymentMethod;
    }
    co_await openDocumentPreview(this, std::move(inputs), autoShare);
}

} // namespace kestrel
