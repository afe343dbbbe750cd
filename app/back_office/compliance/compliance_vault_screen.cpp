/*
 * Builds a static menu page: the constructor walks a local table of four entries and turns each
 * into a tappable card with an icon, two texts and a chevron. An entry's route goes to two places,
 * the card's tap handler and a property on the card. Tapping does nothing but navigate, and no
 * document data is fetched or kept. The handlers hold the screen through a QPointer, so a late
 * call after the screen is gone has no effect.
 */
#include "app/back_office/compliance/compliance_vault_screen.h"

#include "app/back_office/compliance/focus_card.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QString kHere = QStringLiteral("/compliance");

// The tile's icon on a soft primary square; painted, so a changed preset shows at once.
class TileIcon : public QWidget {
public:
    TileIcon(QString icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
    {
        // The size and the icon rectangle in paintEvent belong together: 12 of margin, 24 of icon
        // and 12 of margin make 48. Change one and the icon is no longer centred.
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::primarySoft());
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        MaterialIcon::paint(painter, QRectF(12, 12, 24, 24), m_icon, AppColors::primary());
    }

private:
    QString m_icon;
};

struct Tile {
    const char *name;
    QString icon;
    QString title;
    QString subtitle;
    QString route;
};

} // namespace

ComplianceVaultScreen::ComplianceVaultScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Compliance Vault"), Body::Scrolling, parent)
{
    setObjectName(QStringLiteral("complianceVaultScreen"));
    // Nothing to load: a refresh only opens the page again.
    addRefresh([self = QPointer<ComplianceVaultScreen>(this)]() -> QCoro::Task<> {
        if (self)
            self->navigate(kHere);
        // This makes the lambda a coroutine, which is how it yields the task its return type
        // promises without awaiting anything.
        co_return;
    });

    QVBoxLayout *page = column();
    page->setSpacing(12);
    auto *heading = AppTextStyles::label(QStringLiteral("CIPC & Compliance"), TextRole::SectionTitle, this);
    heading->setObjectName(QStringLiteral("complianceHeading"));
    page->addWidget(heading);
    auto *lead = AppTextStyles::label(QStringLiteral("Manage your company compliance documents and registers"),
                           TextRole::SecondaryBody, this);
    lead->setWordWrap(true);
    page->addWidget(lead);
    page->addSpacing(8);

    // The order here is the order on the page. The name becomes the card's object name, so it must
    // stay distinct per tile.
    const Tile tiles[] = {
        {"boRegisterTile", QStringLiteral("people_outline"), QStringLiteral("Beneficial Ownership Register"),
         QStringLiteral("CIPC BO Register \u2013 shareholders & directors"), QStringLiteral("/compliance/bo-register")},
        {"documentVaultTile", QStringLiteral("folder_open"), QStringLiteral("Document Vault"),
         QStringLiteral("Upload and manage compliance documents"), QStringLiteral("/compliance/documents")},
        {"sarsReportingTile", QStringLiteral("assessment"), QStringLiteral("SARS Reporting"),
         QStringLiteral("Tax calculations, VAT thresholds & reporting"), QStringLiteral("/sars")},
        {"taxCalculatorTile", QStringLiteral("calculate"), QStringLiteral("Tax Calculator"),
         QStringLiteral("Auto-calculate SARS payable & what's spendable"), QStringLiteral("/sars/calculator")},
    };
    for (const Tile &tile : tiles) {
        auto *body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(new TileIcon(tile.icon, body));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = AppTextStyles::label(tile.title, TextRole::CardTitle, body);
        title->setObjectName(QStringLiteral("tileTitle"));
        texts->addWidget(title);
        auto *subtitle = AppTextStyles::label(tile.subtitle, TextRole::SecondaryBody, body);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        // The stretch factor gives the texts the spare width, which holds the chevron at the right
        // edge and lets a long subtitle wrap.
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(body);
        chevron->setPixmap(MaterialIcon::icon(QStringLiteral("chevron_right"), AppColors::muted(), 24).pixmap(24, 24));
        row->addWidget(chevron);

        KTCardOptions options;
        options.padding = QMargins(18, 16, 18, 16);
        options.radius = 16;
        // A tile replaces the page; the next screen's back arrow leads here again.
        options.onTap = [self = QPointer<ComplianceVaultScreen>(this), route = tile.route] {
            // The route was copied into the lambda because the table is local to the constructor
            // and no longer exists when a tile is tapped.
            if (self)
                self->navigate(route);
        };
        auto *card = new FocusCard(body, options, this);
        card->setObjectName(QLatin1String(tile.name));
        card->setAccessibleName(tile.title);
        // Keeps the destination readable on the card itself, without having to trigger the tap.
        card->setProperty("route", tile.route);
        page->addWidget(card);
    }
    // Takes up leftover height below the last tile, so the cards stay together at the top.
    page->addStretch(1);
}

} // namespace kestrel
