/*
 * Paints a label in a coloured pill and maps stored status texts to labels and colours. A badge
 * made with an explicit colour keeps it, whereas one made by fromStatus remembers the status and
 * looks its colour up again at each paint. The size hint and the painting share one font and one
 * set of measures, so the pill fits its text.
 */
#include "app/ui/kt_status_badge.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace kestrel {

namespace {

QFont badgeFont()
{
    return AppTextStyles::inter(10, 700, 0.4);
}

constexpr int kPadX = 9;
constexpr int kHeight = 20;

} // namespace

KtStatusBadge::KtStatusBadge(const QString &label, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_colour(colour)
{
    // Fixed in both directions, so a layout keeps the badge at its size hint instead of stretching
    // the pill.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

KtStatusBadge *KtStatusBadge::fromStatus(const QString &status, QWidget *parent)
{
    auto *badge = new KtStatusBadge(labelFor(status), colourFor(status), parent);
    // Once this is set, colour() ignores the colour passed to the constructor and asks the table
    // instead.
    badge->m_status = status;
    return badge;
}

QString KtStatusBadge::labelFor(const QString &status)
{
    // replace() edits in place, so it works on a copy: "on_hold" becomes "on hold" and then "ON
    // HOLD".
    return QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

QColor KtStatusBadge::colourFor(const QString &status)
{
    // Built on the first call and shared by later ones. The values are in 0xAARRGGBB form, and the
    // leading FF makes them opaque.
    static const QHash<QString, QRgb> table{
        {QStringLiteral("draft"), 0xFF94A3B8},     {QStringLiteral("sent"), 0xFF0EA5E9},
        {QStringLiteral("accepted"), 0xFF059669},  {QStringLiteral("declined"), 0xFFDC2626},
        {QStringLiteral("paid"), 0xFF059669},      {QStringLiteral("overdue"), 0xFFDC2626},
        {QStringLiteral("cancelled"), 0xFF94A3B8}, {QStringLiteral("partly_paid"), 0xFFD97706},
        {QStringLiteral("active"), 0xFF059669},    {QStringLiteral("inactive"), 0xFF94A3B8},
        {QStringLiteral("lead"), 0xFF7C3AED},      {QStringLiteral("prospect"), 0xFF2563EB},
        {QStringLiteral("planning"), 0xFF0EA5E9},  {QStringLiteral("on_hold"), 0xFFD97706},
        {QStringLiteral("completed"), 0xFF059669}, {QStringLiteral("open"), 0xFF0EA5E9},
        {QStringLiteral("in_progress"), 0xFFD97706}, {QStringLiteral("resolved"), 0xFF059669},
        {QStringLiteral("closed"), 0xFF94A3B8},    {QStringLiteral("won"), 0xFF059669},
        {QStringLiteral("lost"), 0xFF94A3B8},      {QStringLiteral("qualified"), 0xFF2563EB},
        {QStringLiteral("proposal"), 0xFFD97706},  {QStringLiteral("negotiation"), 0xFFDC2626},
    };
    // "invoiced" is the preset's accent, so it is read now rather than kept in the table.
    if (status == QLatin1String("invoiced"))
        return AppColors::accent();
    // The lookup is case-sensitive: "paid" is found, but "Paid" gets the muted colour.
    const auto found = table.constFind(status);
    return found == table.constEnd() ? AppColors::muted() : QColor::fromRgb(*found);
}

QColor KtStatusBadge::colour() const
{
    return m_status ? colourFor(*m_status) : m_colour;
}

QSize KtStatusBadge::sizeHint() const
{
    // Must measure with the font that paintEvent uses, or the text could outgrow the pill. A text
    // 40 pixels wide gives 58 by 20.
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(m_label) + 2 * kPadX, kHeight};
}

void KtStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill keeps its height of 20 and is centred if the widget is taller: at a height of 28 it
    // starts 4 pixels down.
    const QRectF pill = QRectF(0, 0, width(), kHeight).translated(0, (height() - kHeight) / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawRoundedRect(pill, kHeight / 2.0, kHeight / 2.0);
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, m_label);
}

} // namespace kestrel
