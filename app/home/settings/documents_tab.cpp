/*
 * Builds the settings page for number prefixes, payment terms and the look of new quotes and
 * invoices, and paints the template cards on it. The input fields, the save button and the pending
 * values come from the shared SettingsForm; the page itself keeps only pointers to its widgets. A
 * click or key on a card asks the form to store that template, and refresh() later reads the
 * pending choice back and marks the matching card. A Preview press opens a sample quote and leaves
 * the form alone. The switch and the cards must exist before the first refresh(), which uses both.
 */
#include "app/home/settings/documents_tab.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/home/settings/settings_form.h"
#include "app/rendering/document_preview_dialog.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/kt_text_button.h"
#include "app/ui/material_icon.h"
#include "app/ui/ui_timing.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The cards are fixed to this width and their common height is measured at it, so both uses must
// share one value.
constexpr int kCardWidth = 220;

QString iconOf(DocTemplate docTemplate)
{
    switch (docTemplate) {
    case DocTemplate::Corporate:
        return QStringLiteral("workspace_premium");
    case DocTemplate::ExecutiveNavy:
        return QStringLiteral("terminal");
    case DocTemplate::PlatinumLedger:
        return QStringLiteral("construction");
    case DocTemplate::EmeraldBrief:
        return QStringLiteral("location_on");
    case DocTemplate::BurgundyCounsel:
        return QStringLiteral("account_balance_wallet");
    case DocTemplate::MidnightBlueprint:
        return QStringLiteral("eco");
    case DocTemplate::GraphiteEdge:
        return QStringLiteral("bolt");
    case DocTemplate::SlateMinimal:
        return QStringLiteral("grid_view");
    }
    // Reached only by a value that matches no case. The switch has no default label, so a compiler
    // can still warn when a new template is left out.
    return QStringLiteral("description");
}

// The on/off switch of a row: a rounded track with a round knob.
class Switch : public QAbstractButton {
public:
    explicit Switch(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        // Being checkable lets QAbstractButton flip the state on a click or the space bar and emit
        // toggled, which termsBox() listens to.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(46, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel off each side leaves a track of 44 by 24, and a radius of half its height, 12,
        // makes the ends fully round.
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? AppColors::primary() : AppColors::borderMedium());
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // Three pixels stay free around the knob: a track 24 high gives a knob of 18, drawn at x =
        // 4 when off and at 45 - 3 - 18 = 24 when on.
        const qreal knob = track.height() - 6;
        const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(AppColors::ink(), 1, Qt::DotLine));
            // The half-pixel inset puts the one-pixel pen on pixel centres, so the dotted focus
            // line stays inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
        }
    }
};

// The border and fill are tied to the object name, so frames nested inside do not pick them up;
// the name must therefore work as a style sheet selector. The frame starts without a parent and
// gets one when the caller's layout takes it in.
QFrame *box(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }"
                                        "QFrame#%1 QLabel { border: none; background: transparent; }")
                             .arg(name, AppColors::borderSubtle().name()));
    return frame;
}

// Wrapping makes the label's height depend on its width, which is why templatesBox() measures the
// cards at a given width.
QLabel *hint(const QString &text)
{
    QLabel *label = AppTextStyles::label(text, TextRole::Small);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Name, description and Preview button are child widgets in a layout; the card body, icon, check
// mark and focus line are painted by paintEvent() behind them. The two halves share no layout, so
// their measurements have to be changed together.
TemplateCard::TemplateCard(DocTemplate docTemplate, QWidget *parent)
    : QWidget(parent)
    , m_template(docTemplate)
    , m_colour(QColor::fromRgb(DocTemplates::info(docTemplate).accentRgb))
    , m_animation(new QVariantAnimation(this))
{
    const DocTemplateInfo &info = DocTemplates::info(docTemplate);
    setObjectName(QStringLiteral("templateCard_") + info.id);
    setFixedWidth(kCardWidth);
    setCursor(Qt::PointingHandCursor);
    // Lets the card take the focus by Tab as well as by click; without it keyPressEvent() would
    // get no keys to choose a template with.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(info.displayName);
    setToolTip(QStringLiteral("Use %1 for new quotes and invoices").arg(info.displayName));

    auto *column = new QVBoxLayout(this);
    // The 62 pixels at the top keep the text clear of the painted icon tile, which reaches from y
    // = 14 to y = 52.
    column->setContentsMargins(16, 62, 16, 8);
    column->setSpacing(4);
    QLabel *name = AppTextStyles::label(info.displayName, TextRole::CardTitle);
    name->setObjectName(QStringLiteral("templateName"));
    column->addWidget(name);
    QLabel *description = hint(info.description);
    column->addWidget(description);
    // Takes up the spare room when the card is stretched to the common height, so the Preview
    // button stays at the bottom under a short description too.
    column->addStretch(1);
    // Preview has a signal of its own, apart from chosen(), so the owner can show a sample without
    // changing the stored template.
    auto *preview = new KtTextButton(QStringLiteral("Preview"), {.action = [this] { Q_EMIT previewRequested(); },
                                                                 .icon = QStringLiteral("visibility")});
    preview->setObjectName(QStringLiteral("templatePreview"));
    preview->setToolTip(QStringLiteral("Preview a sample quote in %1").arg(info.displayName));
    m_preview = preview;
    column->addWidget(preview, 0, Qt::AlignLeft);

    // m_shown is the one value paintEvent() reads for the selected look, so a step of the
    // animation needs no more than this copy and a repaint.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toReal();
        update();
    });
}

void TemplateCard::setSelected(bool selected)
{
    // refresh() calls this on each card after any change of the form; leaving early keeps an
    // unchanged card from restarting an animation that is still running.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    const int duration = UiTiming::scaled(160);
    // With the duration scaled down to nothing, or while the card is not on screen, the final look
    // is set at once. The first refresh() from the DocumentsTab constructor takes this path, so
    // the page opens with its selection already drawn.
    if (duration <= 0 || !isVisible()) {
        m_shown = selected ? 1 : 0;
        update();
        return;
    }
    m_animation->setDuration(duration);
    // Starting from the look now on screen avoids a jump when the choice changes in mid-run: a
    // card deselected at 0.4 fades from 0.4 to 0.
    m_animation->setStartValue(m_shown);
    // Both ends must hold the same type for QVariantAnimation to interpolate, so these are doubles
    // like m_shown and not the integers 1 and 0.
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

// Paints from back to front: shadow, card body, icon tile, icon, check mark, focus line. The white
// body covers the middle of the shadow, so moving the shadow after it would tint the card itself.
void TemplateCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The body is kept smaller than the widget because painting is clipped to the widget. The
    // widest shadow ring reaches 3 pixels beyond the body at the sides, within the 4 left free
    // there.
    const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -6);
    // The soft shadow of the selected card, in its own colour.
    if (m_shown > 0) {
        QColor glow = m_colour;
        // The five shapes overlap and each adds up to 5 percent of colour, so the tint is densest
        // near the card and thins out outwards. Adding 3 to both the top and the bottom edge moves
        // the shadow down by 3 pixels.
        for (int ring = 5; ring >= 1; --ring) {
            glow.setAlphaF(0.05 * m_shown);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(card.adjusted(-ring + 2, -ring + 3, ring - 2, ring + 3), 14 + ring, 14 + ring);
        }
    }
    // Hovering changes only the plain end of the blend below, so its effect fades as m_shown rises
    // and is gone on a fully selected card.
    const QColor plainBorder = m_hovered ? AppColors::borderMedium() : AppColors::borderSubtle();
    const auto blend = [](const QColor &from, const QColor &to, qreal t) {
        return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                from.greenF() + (to.greenF() - from.greenF()) * t,
                                from.blueF() + (to.blueF() - from.blueF()) * t);
    };
    const qreal borderWidth = 1 + m_shown;
    painter.setPen(QPen(blend(plainBorder, m_colour, m_shown), borderWidth));
    painter.setBrush(Qt::white);
    // A pen is centred on its path. Moving the path inwards by half the pen's width keeps the
    // outer edge still while the border grows from 1 to 2 pixels.
    painter.drawRoundedRect(card.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 14, 14);

    // The icon in a small rounded square; faded on the cards not chosen.
    const QRectF tile(card.left() + 12, card.top() + 12, 38, 38);
    QColor tileFill = m_colour;
    // The tile goes from 10 to 16 percent opacity and the icon below from 45 to 100 percent as
    // m_shown runs from 0 to 1.
    tileFill.setAlphaF(0.10 + 0.06 * m_shown);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileFill);
    painter.drawRoundedRect(tile, 10, 10);
    QColor iconColour = m_colour;
    iconColour.setAlphaF(0.45 + 0.55 * m_shown);
    // Eight pixels off each side of the 38 pixel tile leave 22 by 22 for the icon, the same size
    // as the check mark.
    MaterialIcon::paint(painter, tile.adjusted(8, 8, -8, -8), iconOf(m_template), iconColour);
    if (m_shown > 0) {
        QColor check = m_colour;
        check.setAlphaF(m_shown);
        MaterialIcon::paint(painter, QRectF(card.right() - 36, card.top() + 16, 22, 22), QStringLiteral("check_circle"),
                            check);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppColors::ink(), 1, Qt::DotLine));
        painter.drawRoundedRect(card.adjusted(3, 3, -3, -3), 12, 12);
    }
}

void TemplateCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void TemplateCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void TemplateCard::mousePressEvent(QMouseEvent *event)
{
    // A plain QWidget ignores a press and passes it to its parent. Accepting it here makes the
    // card receive the matching release, even when the pointer has left it by then.
    event->accept();
}

void TemplateCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Choosing on release, and only inside the card, lets the user press, drag off and let go
    // without changing anything.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT chosen();
}

void TemplateCard::keyPressEvent(QKeyEvent *event)
{
    // A handled key returns before the base call, which would ignore the event and pass it on to
    // the parent. Other keys take that way, so Tab and shortcuts keep working.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT chosen();
        return;
    }
    QWidget::keyPressEvent(event);
}

DocumentsTab::DocumentsTab(SettingsForm &form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("documentsTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 32);
    column->setSpacing(12);

    column->addWidget(new KtSectionHeader(QStringLiteral("DOCUMENTS")));
    auto *prefixes = new QHBoxLayout;
    prefixes->setSpacing(12);
    prefixes->addWidget(form.field(QStringLiteral("quote_prefix")), 1);
    prefixes->addWidget(form.field(QStringLiteral("invoice_prefix")), 1);
    column->addLayout(prefixes);
    column->addWidget(form.field(QStringLiteral("payment_terms_days")));
    column->addWidget(form.field(QStringLiteral("payment_notes")));
    column->addWidget(termsBox());
    column->addWidget(templatesBox());
    column->addSpacing(8);
    column->addWidget(form.makeSaveButton(this));
    column->addStretch(1);

    // The form may already hold values when the page is built, so the first refresh() is made by
    // hand and later ones follow the signal.
    connect(&form, &SettingsForm::valuesChanged, this, &DocumentsTab::refresh);
    refresh();
}

// Sets m_switch, which refresh() uses without a null check, so this has to run before the
// constructor's first refresh().
QWidget *DocumentsTab::termsBox()
{
    QFrame *frame = box(QStringLiteral("termsBox"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    QLabel *title = AppTextStyles::label(QStringLiteral("Include Terms on new documents"), TextRole::CardTitle);
    row->addWidget(title, 1);
    auto *toggle = new Switch;
    toggle->setObjectName(QStringLiteral("includeTermsSwitch"));
    toggle->setAccessibleName(title->text());
    m_switch = toggle;
    // Passes on the user's flips only, since refresh() sets the switch with its signals blocked.
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { m_form.setIncludeTerms(on); });
    row->addWidget(toggle);
    column->addLayout(row);
    column->addWidget(hint(QStringLiteral("When enabled, the company default Terms & Conditions are appended to new "
                                          "quotes and invoices. Edit the default text below.")));
    column->addWidget(m_form.field(QStringLiteral("default_terms")));
    return frame;
}

QWidget *DocumentsTab::templatesBox()
{
    QFrame *frame = box(QStringLiteral("templatesBox"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    column->addWidget(AppTextStyles::label(QStringLiteral("Default Document Template"), TextRole::CardTitle));
    column->addWidget(hint(QStringLiteral(
        "Choose the professional template used by all quote previews, invoice previews, shared PDFs, and document "
        "exports. Your selection saves immediately and stays active until you change it.")));
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("templateCards"));
    auto *flow = new FlowLayout(cards, 12);
    flow->setContentsMargins(0, 8, 0, 0);
    for (const DocTemplateInfo &info : DocTemplates::all()) {
        auto *card = new TemplateCard(info.value, cards);
        // The lambdas run long after this loop has ended, so they capture these copies and not the
        // loop's reference.
        const QString id = info.id;
        const DocTemplate value = info.value;
        // The card is not marked here. The mark moves in refresh(), so it follows what the form
        // holds and not the click itself.
        connect(card, &TemplateCard::chosen, this, [this, id] { detach(m_form.chooseTemplate(id), this); });
        connect(card, &TemplateCard::previewRequested, this, [this, value] { detach(previewTemplate(value), this); });
        flow->addWidget(card);
        m_cards << card;
    }
    // One height for all, tall enough for the longest description at the card's width.
    int height = 0;
    // std::as_const keeps the loop from detaching the list, which a range loop over a non-const
    // QList may do.
    for (TemplateCard *card : std::as_const(m_cards))
        height = std::max(height, card->layout()->totalHeightForWidth(kCardWidth));
    // Needs a second pass because the maximum is known only after the last card was measured:
    // heights of 190, 214 and 202 make all three 214.
    for (TemplateCard *card : std::as_const(m_cards))
        card->setFixedHeight(height);
    column->addWidget(cards);
    return frame;
}

void DocumentsTab::refresh()
{
    {
        // Without the blocker setChecked() would emit toggled, and a value just read from the form
        // would be written back through setIncludeTerms(). The inner braces end the blocking
        // before the cards are updated.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(m_form.includeTerms());
    }
    // The id is turned into a template once, and each card is then told whether it matches, so the
    // former choice is cleared in the same pass that marks the new one.
    const DocTemplate chosen = DocTemplates::fromId(m_form.pendingTemplateId());
    for (TemplateCard *card : std::as_const(m_cards))
        card->setSelected(card->docTemplate() == chosen);
}

QString DocumentsTab::sampleNote(DocTemplate docTemplate)
{
    switch (docTemplate) {
    case DocTemplate::Corporate:
        return QStringLiteral("Work proceeds on written approval. Standard delivery, revision, and payment terms apply. "
                              "This quote is prepared for formal review and contract conversion.");
    case DocTemplate::ExecutiveNavy:
        return QStringLiteral("Built for busy stakeholders: total cost, scope coverage, and timeline can be assessed in "
                              "one scan before deeper review.");
    case DocTemplate::PlatinumLedger:
        return QStringLiteral("High-visibility layout keeps the job-site version readable. Pricing and validity are "
                              "intentionally prominent to speed approval.");
    case DocTemplate::EmeraldBrief:
        return QStringLiteral("Add a referral perk, neighbour rate, or repeat-customer saving here to strengthen local "
                              "word-of-mouth and loyalty.");
    case DocTemplate::BurgundyCounsel:
        return QStringLiteral("This format emphasizes aligned figures, secure presentation, and frictionless settlement "
                              "for high-trust financial engagements.");
    case DocTemplate::MidnightBlueprint:
        return QStringLiteral("This digital quote reduces paper use and supports transparent sourcing, service, or "
                              "material choices aligned with sustainability goals.");
    case DocTemplate::GraphiteEdge:
        return QStringLiteral("Designed for urgent decisions: the total is dominant, included services are obvious, and "
                              "the acceptance area is highlighted to keep momentum.");
    case DocTemplate::SlateMinimal:
        return QStringLiteral(
            "A clean, modern layout that keeps focus on numbers and terms with calm blue accents.");
    }
    // A value that matches no case gets a null string, so its preview is opened with no note text.
    return {};
}

QCoro::Task<> DocumentsTab::previewTemplate(DocTemplate docTemplate)
{
    // The clock is read once for both dates, so they stay a week apart even when midnight passes
    // during the call: 604800 seconds are seven times 86400.
    const QDateTime now = Clock::now();
    // Made-up lines with the VAT rate as a fraction, 0.15 for 15 percent. They add up to 18500 +
    // 4200 + 2500 = 25200 before VAT.
    const QList<DocPreviewItem> items{
        {.description = QStringLiteral("Primary service scope"), .quantity = 1, .unitPrice = 18500, .vatRate = 0.15},
        {.description = QStringLiteral("Support or delivery package"), .quantity = 1, .unitPrice = 4200, .vatRate = 0.15},
        {.description = QStringLiteral("Optional add-on"), .quantity = 1, .unitPrice = 2500, .vatRate = 0.15},
    };
    DocumentPreviewOptions options;
    options.templ = docTemplate;
    const QString note = sampleNote(docTemplate);
    // The items, the note and the options live in the coroutine's frame, so they last until the
    // awaited preview is done.
    co_await showDocumentPreview(this, QStringLiteral("14 Market Street, Johannesburg"),
                                 QStringLiteral("accounts@northridge.example"), QStringLiteral("North Ridge Client"),
                                 now.date(), QStringLiteral("PREVIEW"), 25, 10, QStringLiteral("Quote"), items, note,
                                 now.addSecs(604800).date(), options);
}

} // namespace kestrel
