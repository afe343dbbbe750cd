/*
 * Shows one job card as a scrolling column of cards, exports it through the PDF service and
 * deletes it after a confirmation. The constructor builds the fixed frame and starts load(), which
 * stores either a card or an error text and then calls rebuild(), the step that fills the page
 * from m_card, m_error and m_exporting. The frame has to exist before rebuild() runs, because it
 * writes into m_content, m_message and m_pages. Loading, export and deletion are coroutines that
 * hold the screen through a QPointer, since it can be destroyed while they wait, and they test
 * that pointer before touching members again.
 */
#include "app/customers/work/job_card_detail_screen.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/jobcards/job_cards_service.h"
#include "app/customers/work/work_parts.h"
#include "app/rendering/job_card_pdf_service.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_section_header.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values double as indexes into m_pages, so the constructor inserts the pages in this same
// order.
enum Page { ContentPage, MessagePage };

constexpr int kBodyMaxWidth = 880;
// Tallest a signature is drawn, in pixels; rebuild() shrinks taller images to it and leaves
// shorter ones at their own size.
constexpr int kSignatureHeight = 120;
// The cards below keep this much room at their sides for their shadow; the header lines up with them.
constexpr int kCardRoom = 6;

// The card's heading on the app's hero gradient.
class HeroHeader : public QWidget {
public:
    // The side margins add kCardRoom to the inner padding because paintEvent() leaves that strip
    // unpainted: 22 + 6 = 28 from the widget's edge puts the text 22 inside the coloured area.
    HeroHeader(const QString &title, const QString &subtitle)
    {
        setObjectName(QStringLiteral("jobCardHeader"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(22 + kCardRoom, 20, 22 + kCardRoom, 20);
        layout->setSpacing(6);
        auto *big = new QLabel(title, this);
        big->setObjectName(QStringLiteral("headerTitle"));
        big->setWordWrap(true);
        QFont font = big->font();
        font.setPointSizeF(20);
        font.setWeight(QFont::DemiBold);
        big->setFont(font);
        big->setStyleSheet(QStringLiteral("color: white;"));
        layout->addWidget(big);
        auto *small = new QLabel(subtitle, this);
        small->setObjectName(QStringLiteral("headerSubtitle"));
        small->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 220);"));
        layout->addWidget(small);
    }

protected:
    // Fills a rounded rectangle that stops kCardRoom short of the widget on the left and right, so
    // a header 880 wide is painted 868 wide. The strips at the sides keep the page background.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient = AppColors::heroGradient();
        // In bounding-box mode the gradient's points are fractions of the filled shape, so (0, 0)
        // to (1, 1) runs from its top left to its bottom right at whatever size the header has.
        // Without this mode the same points would span a single pixel.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setStart(0, 0);
        gradient.setFinalStop(1, 1);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect().adjusted(kCardRoom, 0, -kCardRoom, 0)), 16, 16);
        painter.fillPath(path, gradient);
    }
};

// A card around wrapped text that can be selected with the mouse for copying. The object name goes
// on the label and not on the card, so a lookup by that name finds the text itself.
QWidget *textCard(const QString &text, const QString &name)
{
    QLabel *label = AppTextStyles::label(text, TextRole::Body);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KTCardOptions options;
    options.padding = QMargins(18, 14, 18, 14);
    return new KTCard(label, options);
}

// The calendar day of the job in the local zone. The conversion must come before date(): a job
// stored as 22:30 UTC on 3 March falls on 4 March in a zone two hours ahead.
QDate dayOf(const JobCard &card)
{
    return card.jobDate.toTimeZone(Clock::localZone()).date();
}

} // namespace

JobCardDetailScreen::JobCardDetailScreen(QString jobCardId, QWidget *parent)
    : ScreenPage(QStringLiteral("Job Card"), parent)
    , m_id(std::move(jobCardId))
{
    setObjectName(QStringLiteral("jobCardDetailScreen"));
    addBackArrow(QStringLiteral("/jobcards"));
    // The refresh callback holds a QPointer rather than a bare this, so calling it after the
    // screen is gone does nothing.
    addRefresh([self = QPointer<JobCardDetailScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *remove = new KtIconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete job card"));
    remove->setObjectName(QStringLiteral("deleteJobCard"));
    remove->setIconColour(QColor(0xDC, 0x26, 0x26));
    connect(remove, &QPushButton::clicked, this, [this] { confirmDelete(); });
    addTitleAction(remove);
    // Kept as a member so that rebuild() can hide the button whenever no card is on show.
    m_delete = remove;

    m_pages = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("jobCardBody"));
    column->setMaximumWidth(kBodyMaxWidth);
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(0, 0, 0, 24);
    m_content->setSpacing(12);
    // The column's large stretch factor lets it take the width up to kBodyMaxWidth; the spacers on
    // both sides share what is left. In a viewport 1080 wide the column gets 880 and about 100
    // stays free on either side.
    centre->addStretch();
    centre->addWidget(column, 100);
    centre->addStretch();
    scroll->setWidget(page);
    m_pages->insertWidget(ContentPage, scroll);
    m_message = AppTextStyles::label(QString(), TextRole::SecondaryBody);
    m_message->setObjectName(QStringLiteral("jobCardMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_pages->insertWidget(MessagePage, m_message);
    setBody(m_pages);
    detach(load(), this);
}

// Reads the card again and redraws the page, both for the first display and for a refresh. The
// result is gathered in locals and copied to members after the wait, once the screen is known to
// exist still.
QCoro::Task<> JobCardDetailScreen::load()
{
    QPointer<JobCardDetailScreen> self(this);
    setLoading(true);
    m_error.clear();
    std::optional<JobCard> card;
    QString failure;
    try {
        card = co_await JobCardsService::getById(m_id);
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    // A failed read leaves the previous card in m_card, while a successful read that finds nothing
    // empties it. That is how rebuild() tells "Job card not found" from a loading error.
    if (failure.isEmpty())
        m_card = std::move(card);
    m_error = failure;
    setLoading(false);
    rebuild();
}

// Throws away the column's widgets and builds them anew from the current state. It ends early on
// the message page when there is an error or no card, so the export buttons exist just while a
// card is shown.
void JobCardDetailScreen::rebuild()
{
    WorkParts::clearLayout(m_content);
    // The old buttons go with the cleared layout, so both pointers are reset before any early
    // return. A running export checks them for null when it finishes.
    m_download = nullptr;
    m_send = nullptr;
    const bool shown = m_error.isEmpty() && m_card;
    m_delete->setVisible(shown);
    // The error is tested ahead of the card because m_card may still hold the result of an earlier
    // load.
    if (!m_error.isEmpty()) {
        setTitle(QStringLiteral("Job Card"));
        m_message->setText(QStringLiteral("Error loading job card: ") + m_error);
        m_pages->setCurrentIndex(MessagePage);
        return;
    }
    if (!m_card) {
        setTitle(QStringLiteral("Job Card"));
        m_message->setText(QStringLiteral("Job card not found"));
        m_pages->setCurrentIndex(MessagePage);
        return;
    }
    const JobCard &card = *m_card;
    setTitle(card.workerName);
    m_pages->setCurrentIndex(ContentPage);

    m_content->addWidget(new HeroHeader(card.projectName.value_or(QStringLiteral("Job Card Project")),
                                        WorkParts::dayMonthYear(dayOf(card)) + QStringLiteral(" \u00b7 ")
                                            + card.timeRangeLabel()));
    m_content->addWidget(infoCard(card));

    m_content->addWidget(new KtSectionHeader(QStringLiteral("WORK DONE")));
    m_content->addWidget(textCard(card.workDescription, QStringLiteral("workDone")));
    if (!card.notes.trimmed().isEmpty()) {
        m_content->addWidget(new KtSectionHeader(QStringLiteral("NOTES")));
        m_content->addWidget(textCard(card.notes, QStringLiteral("notes")));
    }

    m_content->addWidget(new KtSectionHeader(QStringLiteral("DIGITAL SIGNATURE")));
    // The pixmap stays null both when the card has no signature bytes and when the bytes do not
    // decode as PNG, so the two cases share the "No signature captured" caption.
    QPixmap signature;
    if (const std::optional<QByteArray> bytes = card.signatureBytes())
        signature.loadFromData(*bytes, "PNG");
    QLabel *picture = nullptr;
    if (!signature.isNull()) {
        picture = new QLabel;
        picture->setObjectName(QStringLiteral("signatureImage"));
        picture->setAlignment(Qt::AlignCenter);
        // Scaling to a height keeps the proportions: a 400 by 240 signature becomes 200 by 120,
        // while one of 300 by 90 is shown as it is rather than enlarged and blurred.
        const QPixmap fitted = signature.height() > kSignatureHeight
                                   ? signature.scaledToHeight(kSignatureHeight, Qt::SmoothTransformation)
                                   : signature;
        picture->setPixmap(fitted);
    } else {
        picture = AppTextStyles::label(QStringLiteral("No signature captured"), TextRole::Caption);
        picture->setObjectName(QStringLiteral("noSignature"));
    }
    KTCardOptions options;
    options.padding = QMargins(18, 14, 18, 14);
    m_content->addWidget(new KTCard(picture, options));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // The same side room as the cards have for their shadow, so the buttons line up with the
    // visible card edges.
    buttons->setContentsMargins(kCardRoom, 0, kCardRoom, 0);
    m_download = new KTButton(QStringLiteral("Download / Print"),
                              {.action = [this] { exportPdf(Export::PrintOrDownload); },
                               .icon = QStringLiteral("picture_as_pdf")});
    m_download->setObjectName(QStringLiteral("downloadPdf"));
    m_send = new KTButton(QStringLiteral("Send"), {.action = [this] { exportPdf(Export::Share); },
                                                   .icon = QStringLiteral("send"),
                                                   .outlined = true});
    m_send->setObjectName(QStringLiteral("sendPdf"));
    // A refresh can rebuild the page while an export is still running. The new buttons take their
    // state from m_exporting, otherwise they would look ready while exportPdf() ignores the click.
    m_download->setEnabled(!m_exporting);
    m_send->setEnabled(!m_exporting);
    for (KTButton *button : {m_download, m_send})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(m_download, 1);
    buttons->addWidget(m_send, 1);
    m_content->addSpacing(6);
    m_content->addLayout(buttons);
    m_content->addStretch(1);
}

// Lays out the card's facts as label and value pairs in a two-column grid. Client and Duration are
// left out when missing or empty.
QWidget *JobCardDetailScreen::infoCard(const JobCard &card)
{
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // The row counter is captured by reference and moves on only when a pair is added, so an
    // omitted entry leaves no gap: without a client, Date sits in row 2 instead of row 3. The
    // label also forms the value's object name, as in "info_Worker".
    auto add = [&](const QString &label, const QString &value) {
        QLabel *name = AppTextStyles::label(label, TextRole::Caption);
        name->setFixedWidth(80);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        QLabel *text = AppTextStyles::label(value, TextRole::Body);
        text->setObjectName(QStringLiteral("info_") + label);
        text->setWordWrap(true);
        grid->addWidget(text, row, 1);
        ++row;
    };
    add(QStringLiteral("Worker"), card.workerName);
    add(QStringLiteral("Project"), card.projectName.value_or(QStringLiteral("Auto-created project")));
    if (card.projectClientName && !card.projectClientName->isEmpty())
        add(QStringLiteral("Client"), *card.projectClientName);
    add(QStringLiteral("Date"), WorkParts::dayMonthYear(dayOf(card)));
    add(QStringLiteral("Time"), card.timeRangeLabel());
    if (const std::optional<QString> duration = card.durationLabel(); duration && !duration->isEmpty())
        add(QStringLiteral("Duration"), *duration);
    KTCardOptions options;
    options.padding = QMargins(18, 14, 18, 14);
    auto *cardWidget = new KTCard(body, options);
    cardWidget->setObjectName(QStringLiteral("jobCardInfo"));
    return cardWidget;
}

// Starts one export at a time; a call without a card or during a running export returns at once.
// m_exporting is set before the coroutine starts and cleared when it ends, whether the service
// succeeded or threw.
void JobCardDetailScreen::exportPdf(Export kind)
{
    if (!m_card || m_exporting)
        return;
    CompanySettings settings = settingsProvider().state();
    m_exporting = true;
    m_download->setEnabled(false);
    m_send->setEnabled(false);
    // The lambda captures nothing and receives its data as parameters, because parameters are kept
    // in the coroutine's frame while captures would die with the temporary lambda. The card is
    // passed by value, so a refresh that replaces m_card during the export does not change what is
    // exported.
    detach([](QPointer<JobCardDetailScreen> self, CompanySettings company, JobCard card, Export how) -> QCoro::Task<> {
        QString failure;
        try {
            if (how == Export::Share)
                co_await JobCardPdfService::share(company, card);
            else
                co_await JobCardPdfService::printOrDownload(company, card);
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        if (!self)
            co_return;
        self->m_exporting = false;
        // The pointers are read again here, since a rebuild during the wait may have made new
        // buttons or, on the message page, none.
        if (self->m_download)
            self->m_download->setEnabled(true);
        if (self->m_send)
            self->m_send->setEnabled(true);
        // A failed export is said, not swallowed: the owner would otherwise wait for a file.
        if (!failure.isEmpty())
            self->showMessage(QStringLiteral("Error: ") + failure, true);
    }(QPointer<JobCardDetailScreen>(this), settings, *m_card, kind),
           this);
}

// Asks first, then deletes by id. The id is handed over as a copy so that the coroutine can use it
// without reading the screen's members.
void JobCardDetailScreen::confirmDelete()
{
    detach([](QPointer<JobCardDetailScreen> self, QString id) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete job card?"),
            QStringLiteral("This will permanently delete this job card. It cannot be undone."));
        // The screen may have been closed while the dialog was open, in which case nothing is
        // deleted even if the answer was yes.
        if (!self || !confirmed)
            co_return;
        QString failure;
        try {
            co_await JobCardsService::delete_(id);
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            self->showMessage(QStringLiteral("Delete failed: ") + failure, true);
            co_return;
        }
        // The card this screen describes no longer exists, so it goes back to the list instead of
        // reloading. After a failure it stays, with the card still on show.
        self->navigate(QStringLiteral("/jobcards"));
    }(QPointer<JobCardDetailScreen>(this), m_id),
           this);
}

} // namespace kestrel
