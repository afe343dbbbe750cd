/*
 * Fills a KTCard with one row of leading widget or icon, two elided text lines, trailing content
 * and a chevron, and adds a long press to the card's tap. A left press starts m_pressTimer; if it
 * fires, longPress() runs the action and sets m_longPressed, which makes the release end there. An
 * earlier release stops the timer and goes on to KTCard as a possible tap. The full texts stay in
 * m_title and m_subtitle, as the labels may hold shortened ones.
 */
#include "app/ui/kt_list_card.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_mark.h"
#include "app/ui/kt_icon_tile.h"
#include "app/ui/ui_timing.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

KTCardOptions cardOptions(const KtListCardOptions &options)
{
    KTCardOptions card;
    card.accent = options.accent;
    // An accented card gets 2 more pixels on the left, where its strip runs.
    card.padding = QMargins(options.accent ? 16 : 14, 12, 12, 12);
    card.onTap = options.onTap;
    card.radius = 12;
    return card;
}

} // namespace

KtListCard::KtListCard(const QString &title, const QString &subtitle, KtListCardOptions options, QWidget *parent)
    : KTCard(nullptr, cardOptions(options), parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_titleLabel(new QLabel(this))
    , m_subtitleLabel(new QLabel(this))
    , m_onLongPress(std::move(options.onLongPress))
    , m_pressTimer(new QTimer(this))
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    body()->addLayout(row);

    if (options.leading)
        row->addWidget(options.leading);
    if (!options.icon.isEmpty())
        row->addWidget(new KtIconTile(options.icon, {.fill = options.accent, .side = 40}, this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_titleLabel->setFont(AppTextStyles::inter(14, 600));
    m_titleLabel->setProperty("textRole", QStringLiteral("listTitle"));
    AppTextStyles::apply(*m_subtitleLabel, TextRole::Caption);
    m_subtitleLabel->setFont(AppTextStyles::inter(13));
    for (QLabel *label : {m_titleLabel, m_subtitleLabel}) {
        // An ignored width keeps a long text from widening the card; the labels take what the row
        // leaves and elide() cuts to that.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Text that looks like markup is shown literally.
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    m_subtitleLabel->setVisible(!subtitle.isEmpty());
    row->addLayout(texts, 1);

    // A trailing widget takes precedence; trailingText is then not shown.
    if (options.trailing) {
        row->addWidget(options.trailing);
    } else if (!options.trailingText.isEmpty()) {
        auto *trailing = new QLabel(options.trailingText, this);
        trailing->setObjectName(QStringLiteral("ktListCardTrailing"));
        trailing->setFont(AppTextStyles::inter(14, 700));
        trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(trailing);
    }
    row->addWidget(new KtIconMark(QStringLiteral("chevron_right"), &AppColors::muted, 20, this));

    m_pressTimer->setSingleShot(true);
    connect(m_pressTimer, &QTimer::timeout, this, &KtListCard::longPress);
    elide();
}

void KtListCard::longPress()
{
    // Set before the action runs, so a release that arrives during it already counts as the end of
    // a long press.
    m_longPressed = true;
    if (const auto action = m_onLongPress)
        action();
}

void KtListCard::mousePressEvent(QMouseEvent *event)
{
    // Clears a flag left over when the last long press never got its release, which would
    // otherwise swallow this press's tap.
    m_longPressed = false;
    if (event->button() == Qt::LeftButton && m_onLongPress) {
        m_pressTimer->start(UiTiming::scaled(kLongPressMs));
        // Accepted even without a tap action, so that the release comes back here and stops the
        // timer.
        event->accept();
        return;
    }
    KTCard::mousePressEvent(event);
}

void KtListCard::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressTimer->stop();
    // A press held long enough was a long press, not a tap.
    if (m_longPressed) {
        m_longPressed = false;
        event->accept();
        return;
    }
    KTCard::mouseReleaseEvent(event);
}

void KtListCard::contextMenuEvent(QContextMenuEvent *event)
{
    // A context menu request, such as a right click, runs the long press action at once, without
    // the timer.
    if (m_onLongPress) {
        event->accept();
        m_onLongPress();
        return;
    }
    KTCard::contextMenuEvent(event);
}

void KtListCard::resizeEvent(QResizeEvent *event)
{
    KTCard::resizeEvent(event);
    elide();
}

// Cuts from the stored full texts, so a card that grows wider gets its words back. The tooltip
// carries the full text only while the label is shortened.
void KtListCard::elide()
{
    const auto cut = [](QLabel *label, const QString &text) {
        const int width = qMax(0, label->width());
        label->setText(width > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
        label->setToolTip(label->text() == text ? QString() : text);
    };
    cut(m_titleLabel, m_title);
    cut(m_subtitleLabel, m_subtitle);
}

} // namespace kestrel
