/*
 * Lays out one row: a small painted bar, the title, a stretch and, if a label was given, a
 * link-style button. The optional action is moved out of the options into the button's click
 * connection, so the header itself stores nothing.
 */
#include "app/ui/kt_section_header.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kestrel {

namespace {

// Reads the primary colour each time it paints, so it holds no copy that could go stale.
class PrimaryBar : public QWidget {
public:
    explicit PrimaryBar(QWidget *parent)
        : QWidget(parent)
    {
        // With a width of 3, the corner radius of 1.5 used below rounds both ends fully.
        setFixedSize(3, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::primary());
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }
};

} // namespace

KtSectionHeader::KtSectionHeader(const QString &title, KtSectionHeaderOptions options, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 4);
    row->setSpacing(8);
    row->addWidget(new PrimaryBar(this));
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("ktSectionTitle"));
    AppTextStyles::apply(*titleLabel, TextRole::Overline);
    row->addWidget(titleLabel);
    // The stretch takes up the spare width and so pushes the button to the far end.
    row->addStretch();
    // The label decides whether there is a button. An action without a label is dropped, while a
    // label without an action gives a button with the plain arrow cursor and no connection.
    if (!options.actionLabel.isEmpty()) {
        auto *button = new QPushButton(options.actionLabel, this);
        button->setObjectName(QStringLiteral("ktSectionAction"));
        button->setProperty("ktVariant", QStringLiteral("link"));
        button->setCursor(options.action ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The move empties options.action, so the cursor has to be chosen before this point.
        if (options.action)
            connect(button, &QPushButton::clicked, this, [action = std::move(options.action)] { action(); });
        row->addWidget(button);
    }
}

} // namespace kestrel
