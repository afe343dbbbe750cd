/*
 * Builds and fills the owner's dashboard page: a command bar above up to three scrolling columns.
 * The constructor builds the panels once and keeps pointers to the parts that change; setInputs
 * then writes each new set of figures into them and has fillRows reuse the activity rows.
 * resizeEvent picks a column count from the width, and arrange moves the same three boxes between
 * the columns. Whatever leads to another page passes through go(), which emits a signal and then
 * drives the router. setInputs and arrange both dereference the kept pointers, so the set-up
 * methods have to run before them.
 */
#include "app/home/dashboard/windows_dashboard_body.h"

#include "app/back_office/sars/sa_tax_service.h"
#include "app/core/money_format.h"
#include "app/sales/invoice_payment_state.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_quick_action.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/kt_text_button.h"
#include "app/ui/material_icon.h"
#include "app/ui/row_keys.h"
#include "app/ui/threshold_bar.h"
#include "platform/router/router.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Status colours and accents share these: green, for one, marks a paid invoice, an accepted quote
// and the Funds tile, so a change shows in several places.
const QColor kGreen(0x05, 0x96, 0x69);
const QColor kSky(0x0E, 0xA5, 0xE9);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xD9, 0x77, 0x06);
const QColor kSlate(0x94, 0xA3, 0xB8);
const QColor kTeal(0x0F, 0x4C, 0x4F);

// Gives `fallback` for a missing key, a null, a number, or a string of blanks only. A string that
// passes is returned as stored, with its outer spaces.
QString textOr(const QJsonObject &row, const QString &key, const QString &fallback)
{
    const QJsonValue value = row.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return fallback;
    return value.toString();
}

// Counts only a JSON number. A missing total, a null, or a number sent as text such as "120.50"
// gives 0.
double totalOf(const QJsonObject &row)
{
    const QJsonValue value = row.value(QStringLiteral("total"));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// Picks the cheapest way to colour a label: nothing for ink, a `tone` property for three known
// colours, and a style sheet of its own for the rest. A translucent white does not equal
// Qt::white, so it takes the last way.
QLabel *text(const QString &content, int size, int weight, const QColor &colour, QWidget *parent = nullptr)
{
    auto *label = new QLabel(content, parent);
    label->setFont(AppTextStyles::inter(size, weight));
    // The theme's tones where they fit: a sheet of its own is parsed anew for every label.
    if (colour == AppColors::ink())
        return label;
    const struct {
        QColor colour;
        const char *tone;
    } tones[] = {{AppColors::muted(), "muted"}, {AppColors::slate(), "slate"}, {QColor(Qt::white), "white"}};
    for (const auto &tone : tones) {
        if (colour == tone.colour) {
            // Set while the label is new, because Qt does not re-apply property selectors when a
            // property changes on a widget already styled.
            label->setProperty("tone", QLatin1String(tone.tone));
            return label;
        }
    }
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colour, colour.alphaF())));
    return label;
}

// The icon in a rounded square of its colour's tint.
QLabel *tintedIcon(const QString &icon, const QColor &colour, int side, int iconSide, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(MaterialIcon::icon(icon, colour, iconSide).pixmap(iconSide, iconSide));
    // The corner radius is a quarter of the side in whole pixels: 40 gives 10, and 36 gives 9.
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(AppColors::css(colour, 0.12)).arg(side / 4));
    return label;
}

QLabel *plainIcon(const QString &icon, const QColor &colour, int side, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(side, side);
    label->setPixmap(MaterialIcon::icon(icon, colour, side).pixmap(side, side));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QFrame *line(QWidget *parent = nullptr)
{
    auto *divider = new QFrame(parent);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::borderSubtle().name()));
    return divider;
}

// The room the shared cards keep beside their body for the shadow, so a filled card lines up with them.
constexpr int kCardSideRoom = 6;

// A card painted in one fill, for the net position and the companion promotion.
class FilledCard : public QFrame {
public:
    // The fill is a function asked at each paint rather than a stored colour, so a repaint picks
    // up whatever it gives by then.
    FilledCard(std::function<QColor()> fill, QWidget *parent = nullptr)
        : QFrame(parent)
        , m_fill(std::move(fill))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Only the sides are drawn in. The widget's own rectangle stays wider than the painted
        // card, which is why layouts inside add kCardSideRoom to their side margins.
        path.addRoundedRect(QRectF(rect()).adjusted(kCardSideRoom, 0, -kCardSideRoom, 0), 16, 16);
        painter.fillPath(path, m_fill());
    }

private:
    std::function<QColor()> m_fill;
};

// The opening-balance reminder: amber, with the card's own lift on hover.
class BalanceNudge : public KTCard {
public:
    BalanceNudge(std::function<void()> open, QWidget *parent = nullptr)
        : KTCard(nullptr, options(std::move(open)), parent)
    {
        setObjectName(QStringLiteral("balanceNudge"));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(tintedIcon(QStringLiteral("track_changes"), kAmber, 40, 22, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(QStringLiteral("Set your opening balance"), 14, 600, AppColors::ink(), this));
        auto *lineLabel = text(QStringLiteral("Record starting funds for accurate revenue tracking."), 12, 400,
                               AppColors::slate(), this);
        lineLabel->setWordWrap(true);
        texts->addWidget(lineLabel);
        row->addLayout(texts, 1);
        row->addWidget(plainIcon(QStringLiteral("arrow_forward"), kAmber, 20, this));
        body()->addLayout(row);
    }

protected:
    CardLook look() const override
    {
        CardLook look = KTCard::look();
        // Changes the fill alone; everything else in the look is what KTCard gives at that moment.
        look.fill = QColor(0xFF, 0xFB, 0xEB);
        return look;
    }

private:
    // Static because it runs while the KTCard base is still being built, when no member of this
    // object may be used yet.
    static KTCardOptions options(std::function<void()> open)
    {
        KTCardOptions options;
        options.accent = kAmber;
        options.padding = QMargins(16, 14, 16, 14);
        options.onTap = std::move(open);
        return options;
    }
};

// Hands the value label back through `value`, still blank, for setInputs to fill. The label
// belongs to the returned frame, so the pointer is good only as long as that frame lives.
QWidget *heroStat(const QString &label, const QString &icon, QLabel *&value, QWidget *parent)
{
    auto *stat = new QFrame(parent);
    stat->setObjectName(QStringLiteral("heroStat"));
    stat->setProperty("label", label);
    // The #heroStat selector keeps the background on the frame. Without it Qt would apply the rule
    // to the labels inside too, and each would paint the translucent white once more.
    stat->setStyleSheet(QStringLiteral("#heroStat { background: %1; border-radius: 12px; }").arg(AppColors::css(Qt::white, 0.14)));
    auto *layout = new QVBoxLayout(stat);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(plainIcon(icon, QColor(255, 255, 255, 210), 16, stat));
    top->addWidget(text(label, 12, 500, QColor(255, 255, 255, 210), stat), 1);
    layout->addLayout(top);
    value = text(QString(), 16, 700, Qt::white, stat);
    value->setObjectName(QStringLiteral("heroValue"));
    layout->addWidget(value);
    return stat;
}

// Works as heroStat does: the tile owns the label, and `value` lets setInputs reach it. The
// `label` property tells apart tiles that share one object name.
QWidget *kpiTile(const QString &label, const QString &icon, const QColor &colour, QLabel *&value, QWidget *parent)
{
    KTCardOptions options;
    options.padding = QMargins(14, 14, 14, 14);
    auto *tile = new KTCard(nullptr, options, parent);
    tile->setObjectName(QStringLiteral("kpiTile"));
    tile->setProperty("label", label);
    tile->body()->setSpacing(6);
    tile->body()->addWidget(tintedIcon(icon, colour, 36, 20, tile));
    value = text(QString(), 20, 700, AppColors::ink(), tile);
    value->setObjectName(QStringLiteral("kpiValue"));
    tile->body()->addWidget(value);
    tile->body()->addWidget(text(label, 12, 500, AppColors::muted(), tile));
    return tile;
}

} // namespace

// -- DashboardActivityRow ------------------------------------------------------------------------

DashboardActivityRow::DashboardActivityRow(Content content, std::function<void()> open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
    , m_client(text(QString(), 14, 600, AppColors::ink(), this))
    , m_number(text(QString(), 12, 400, AppColors::muted(), this))
    , m_amount(text(QString(), 14, 700, AppColors::ink(), this))
{
    // The three labels already exist as children from the initialiser list; the body names them,
    // lays them out and fills them at the end through setContent.
    setObjectName(QStringLiteral("activityRow"));
    setAttribute(Qt::WA_Hover);
    // Takes focus by Tab as well as by click, which keyPressEvent needs to receive anything.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_client->setObjectName(QStringLiteral("rowClient"));
    m_number->setObjectName(QStringLiteral("rowNumber"));
    m_amount->setObjectName(QStringLiteral("rowAmount"));
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *row = new QHBoxLayout(this);
    // Room on the left for the status bar painted there.
    row->setContentsMargins(32, 10, 16, 10);
    row->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(m_client);
    names->addWidget(m_number);
    row->addLayout(names, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(m_amount, 0, Qt::AlignRight);
    // Keeps the pill's line; the pill itself is painted.
    right->addSpacing(kPillHeight);
    row->addLayout(right);
    setContent(std::move(content));
}

// Also how fillRows reuses a row for another record. The labels repaint by themselves, but the
// status bar and pill are painted from m_content, hence the update().
void DashboardActivityRow::setContent(Content content)
{
    m_content = std::move(content);
    m_client->setText(m_content.clientName);
    m_number->setText(m_content.number);
    m_amount->setText(m_content.amountText);
    update();
}

// Measures the status in the font paintEvent draws it with and adds 8 pixels on either side. In a
// row 400 wide, a text of 40 gives a pill 56 wide from x = 328, ending at the right margin of 16.
// Its top follows the amount label, so the answer holds only once the layout has placed that
// label.
QRect DashboardActivityRow::pillRect() const
{
    const QFont font = AppTextStyles::inter(11, 600);
    const int width = QFontMetrics(font).horizontalAdvance(m_content.statusText) + 16;
    return QRect(this->width() - 16 - width, m_amount->geometry().bottom() + 4, width, kPillHeight);
}

void DashboardActivityRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Focus wins over hover when both hold, so the row reached by keyboard shows the stronger
    // tint.
    if (underMouse() || hasFocus()) {
        QColor tint = AppColors::primary();
        tint.setAlphaF(hasFocus() ? 0.10f : 0.06f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 10, 10);
        painter.fillPath(path, tint);
    }
    const QColor colour = m_content.statusColour;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The bar fills x 16 to 20, inside the left margin of 32 the layout leaves free. In a row 60
    // high it starts 13 from the top.
    painter.drawRoundedRect(QRectF(16, (height() - 34) / 2.0, 4, 34), 2, 2);
    // A row without a status text keeps its bar and just has no pill.
    if (m_content.statusText.isEmpty())
        return;
    const QRect pill = pillRect();
    QColor fill = colour;
    fill.setAlphaF(0.12f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(pill), 6, 6);
    painter.setPen(colour);
    // Has to stay the same font as in pillRect, or the text no longer fits the width measured
    // there.
    painter.setFont(AppTextStyles::inter(11, 600));
    painter.drawText(pill, Qt::AlignCenter, m_content.statusText);
}

// Opens on release, and only if the pointer is still inside the row, so dragging off before
// letting go cancels the press. It returns straight after m_open(), which may lead to a reload
// that takes this row off the page.
void DashboardActivityRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open) {
        m_open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Gives the keyboard the same action as a click. Other keys, and these three when there is nothing
// to open, go on to the base class.
void DashboardActivityRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_open) {
        m_open();
        return;
    }
    QWidget::keyPressEvent(event);
}

// paintEvent asks underMouse() and hasFocus() as it runs, so this override and the three after it
// request a repaint when one of those answers may have changed.
void DashboardActivityRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    update();
}

void DashboardActivityRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    update();
}

void DashboardActivityRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void DashboardActivityRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// -- WindowsDashboardBody ------------------------------------------------------------------------

WindowsDashboardBody::WindowsDashboardBody(QWidget *parent)
    : QWidget(parent)
    , m_financialBox(new QWidget)
    , m_activityBox(new QWidget)
    , m_companionBox(new QWidget)
    , m_financialHolder(new QVBoxLayout(m_financialBox))
    , m_activityHolder(new QVBoxLayout(m_activityBox))
{
    // The boxes start without a parent and get one when arrange puts them in a column. Each holder
    // is built on its box in the initialiser list, so the box members must be declared before the
    // holders.
    setObjectName(QStringLiteral("dashboardBody"));
    m_rowKeys = new RowKeys(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    setUpCommandBar(page);
    setUpColumns(page);

    for (QVBoxLayout *holder : {m_financialHolder, m_activityHolder})
        holder->setContentsMargins(0, 0, 0, 0);
    // Building a panel is also what sets the label, card and row pointers that setInputs writes
    // to.
    m_financialHolder->addWidget(financialPanel());
    m_activityHolder->addWidget(activityPanel());
    auto *companionHolder = new QVBoxLayout(m_companionBox);
    companionHolder->setContentsMargins(0, 0, 0, 0);
    companionHolder->addWidget(companionPanel());
    m_financialBox->setObjectName(QStringLiteral("financialPanel"));
    m_activityBox->setObjectName(QStringLiteral("activityPanel"));
    m_companionBox->setObjectName(QStringLiteral("companionPanel"));
    // Must follow the set-up calls and the panels, since it touches the title, badge, figures,
    // cards and rows. Empty inputs bring every part to a defined state before the first load
    // answers.
    setInputs({});
    // Gives the boxes a place to begin with; resizeEvent corrects the choice once the real width
    // is known.
    arrange(Columns::Three);
}

// Builds the bar from left to right: the titles take the spare width, and the buttons follow in
// the order of the button() calls. Title, date and badge stay blank until setInputs.
void WindowsDashboardBody::setUpCommandBar(QVBoxLayout *page)
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("commandBar"));
    bar->setFixedHeight(kCommandBarHeight);
    bar->setStyleSheet(QStringLiteral("#commandBar { background: white; border-bottom: 1px solid %1; }")
                           .arg(AppColors::borderSubtle().name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 20, 8);
    row->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = text(QString(), 17, 700, AppColors::ink(), bar);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_date = text(QString(), 12, 400, AppColors::muted(), bar);
    m_date->setObjectName(QStringLiteral("dashboardDate"));
    titles->addWidget(m_title);
    titles->addWidget(m_date);
    row->addLayout(titles, 1);

    // Adds each button to the row as a side effect and returns it for the caller to connect. It
    // captures by reference, which is sound because it is called only within this method.
    const auto button = [&](const QString &icon, const QString &label, const QString &name) {
        auto *cmd = new KtIconButton(icon, label, bar);
        cmd->setObjectName(name);
        cmd->setFixedSize(36, 36);
        cmd->setCursor(Qt::PointingHandCursor);
        cmd->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                          "QPushButton:hover { background: %3; border-color: %4; }")
                               .arg(AppColors::surfaceBg().name(), AppColors::borderSubtle().name(),
                                    AppColors::css(AppColors::primary(), 0.10), AppColors::primary().name()));
        row->addWidget(cmd);
        return cmd;
    };
    connect(button(QStringLiteral("refresh"), QStringLiteral("Refresh data"), QStringLiteral("refreshDataButton")),
            &QPushButton::clicked, this, &WindowsDashboardBody::refreshRequested);
    m_notifications = button(QStringLiteral("notifications"), QStringLiteral("Notifications"),
                             QStringLiteral("notificationsButton"));
    connect(m_notifications, &QPushButton::clicked, this, [this] { go(QStringLiteral("/notifications")); });
    connect(button(QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("settingsButton")),
            &QPushButton::clicked, this, [this] { go(QStringLiteral("/settings")); });

    // A child of the button rather than an item in a layout, so setInputs has to size and place it
    // by hand.
    m_badge = new QLabel(m_notifications);
    m_badge->setObjectName(QStringLiteral("unreadBadge"));
    m_badge->setFont(AppTextStyles::inter(9, 700));
    m_badge->setAlignment(Qt::AlignCenter);
    // Lets a click on the badge fall through to the notifications button beneath it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 0 3px;")
                               .arg(kRed.name()));
    m_badge->hide();
    page->addWidget(bar);
}

// Makes three scroll areas once, with a divider before the second and the third. m_scrolls,
// m_holders and m_dividers are filled in this order, and arrange relies on it: divider 0 goes with
// column 1, and divider 1 with column 2.
void WindowsDashboardBody::setUpColumns(QVBoxLayout *page)
{
    auto *columns = new QWidget(this);
    // The columns re-arrange to the width they get; they never hold the window wider.
    columns->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto *divider = new QFrame(columns);
            divider->setFixedWidth(1);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::borderSubtle().name()));
            m_dividers.append(divider);
            row->addWidget(divider);
        }
        auto *scroll = new QScrollArea(columns);
        scroll->setObjectName(QStringLiteral("dashboardColumn%1").arg(i + 1));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // With a resizable content widget and no horizontal bar, the content has to fit the
        // column's width; only the height scrolls.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        auto *holder = new QVBoxLayout(content);
        holder->setContentsMargins(20, 18, 20, 28);
        holder->setSpacing(22);
        // The stretch stays the last item of every holder and keeps the boxes at the top; arrange
        // counts on finding it there.
        holder->addStretch(1);
        scroll->setWidget(content);
        m_scrolls.append(scroll);
        m_holders.append(holder);
        // Only the middle column takes spare width. The outer two get their widths from arrange.
        row->addWidget(scroll, i == 1 ? 1 : 0);
    }
    page->addWidget(columns, 1);
}

// Moves the three existing boxes instead of building new ones, so their contents survive a change
// of layout. With two columns the companion box goes under the activity; with one, all three stack
// in the first column as financial, activity, companion.
void WindowsDashboardBody::arrange(Columns columns)
{
    // Takes each box out of every holder, so the previous arrangement need not be known. Removing
    // a widget from a layout that does not hold it does nothing.
    for (QVBoxLayout *holder : std::as_const(m_holders)) {
        for (QWidget *box : {m_financialBox, m_activityBox, m_companionBox})
            holder->removeWidget(box);
    }
    const auto place = [](QVBoxLayout *holder, QWidget *box) {
        // Inserts just before the closing stretch: a holder with only the stretch has a count of
        // 1, so the first box lands at 0 and the next at 1.
        holder->insertWidget(holder->count() - 1, box);
        // Qt hides a widget when its parent changes, so a box moved to another column has to be
        // shown again.
        box->show();
    };
    switch (columns) {
    case Columns::Three:
        place(m_holders[0], m_financialBox);
        place(m_holders[1], m_activityBox);
        place(m_holders[2], m_companionBox);
        break;
    case Columns::Two:
        place(m_holders[0], m_financialBox);
        place(m_holders[1], m_activityBox);
        place(m_holders[1], m_companionBox);
        break;
    case Columns::One:
        place(m_holders[0], m_financialBox);
        place(m_holders[0], m_activityBox);
        place(m_holders[0], m_companionBox);
        break;
    }
    // setFixedWidth pins both the minimum and the maximum, so a single column needs both released
    // before it can fill the page. Going back to more columns pins them again.
    if (columns == Columns::One) {
        m_scrolls[0]->setMinimumWidth(0);
        m_scrolls[0]->setMaximumWidth(QWIDGETSIZE_MAX);
        m_scrolls[0]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        m_scrolls[0]->setFixedWidth(kFinancialWidth);
    }
    m_scrolls[2]->setFixedWidth(kCompanionWidth);
    // A hidden column gives up its space together with its divider, so no stray line is left at
    // the edge.
    m_scrolls[1]->setVisible(columns != Columns::One);
    m_dividers[0]->setVisible(columns != Columns::One);
    m_scrolls[2]->setVisible(columns == Columns::Three);
    m_dividers[1]->setVisible(columns == Columns::Three);
    m_columns = columns;
    m_arranged = true;
}

// Tests the widest layout first, and both limits are inclusive: a width of exactly
// kThreeColumnsFrom gives three columns.
void WindowsDashboardBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int available = width();
    const Columns wanted = available >= kThreeColumnsFrom ? Columns::Three
                           : available >= kTwoColumnsFrom ? Columns::Two
                                                          : Columns::One;
    // Skips the work while the count stays the same, so dragging the window's edge does not take
    // the boxes out and put them back at every step.
    if (wanted != m_columns || !m_arranged)
        arrange(wanted);
}

// The signal goes out first, whether or not there is a router. A body placed outside any router
// view therefore still reports where it was asked to go, and nothing else happens.
void WindowsDashboardBody::go(const QString &location)
{
    Q_EMIT navigationRequested(location);
    if (router::Router *router = RouterView::routerFor(this))
        router->go(location);
}

void WindowsDashboardBody::setInputs(const DashboardBodyInputs &inputs)
{
    // Every part is built once; a load changes texts, visibility and the rows only, so the body is
    // ready again well within a frame or three.
    m_title->setText(commandTitle(inputs.greeting, inputs.companyName));
    // A date that is not valid leaves the line blank.
    m_date->setText(inputs.today.isValid() ? dateLine(inputs.today) : QString());
    const QString badge = DashboardFigures::badgeText(inputs.figures.unreadCount);
    m_badge->setText(badge);
    if (badge.isEmpty()) {
        m_badge->hide();
    } else {
        // The badge is at least as wide as it is high, so a short text gives a circle and a longer
        // one a pill. On a button 36 wide, a badge of 16 sits at x = 20, flush with the top right
        // corner.
        const int side = 16;
        m_badge->resize(std::max(side, m_badge->sizeHint().width()), side);
        m_badge->move(m_notifications->width() - m_badge->width(), 0);
        m_badge->show();
        m_badge->raise();
    }

    const DashboardFigures &figures = inputs.figures;
    // The net position depends on the funds, which come with the inputs and not with the figures,
    // so it is worked out here.
    m_netValue->setText(MoneyFormat::list(figures.netPosition(inputs.funds)));
    m_outstandingValue->setText(MoneyFormat::list(figures.outstanding));
    m_pipelineValue->setText(MoneyFormat::list(figures.pipeline));
    m_expensesValue->setText(MoneyFormat::list(figures.expenses));
    m_clientsValue->setText(QString::number(figures.activeClients));
    m_projectsValue->setText(QString::number(figures.activeProjects));
    m_fundsValue->setText(MoneyFormat::list(inputs.funds));
    m_vatBar->setValue(SATaxService::vatThresholdProgress(figures.revenue), vatValueText(figures.revenue));
    // A company not registered for VAT sees the card only once it has revenue; a registered one
    // sees it even at 0.
    m_vatCard->setVisible(inputs.vatRegistered || figures.revenue > 0);

    // The reminder stays until the opening balance is locked.
    m_nudge->setVisible(!inputs.initialBalanceLocked);
    QList<DashboardActivityRow::Content> quotes;
    for (const QJsonObject &row : figures.recentQuotes)
        quotes.append(quoteRow(row));
    QList<DashboardActivityRow::Content> invoices;
    for (const QJsonObject &row : figures.recentInvoices)
        invoices.append(invoiceRow(row));
    // Each section's layout goes with the same location on every call, because fillRows gives the
    // location only to rows it creates.
    fillRows(m_quoteRows, quotes, QStringLiteral("/quotes"));
    fillRows(m_invoiceRows, invoices, QStringLiteral("/invoices"));
    // Up and Down walk the rows of both sections as one list.
    m_rowKeys->clear();
    // Registered afresh after fillRows, which may have dropped rows or added some. Quotes go in
    // first, so Down leads from the last quote to the first invoice. A row opens the list it
    // belongs to, not the single record.
    for (const auto &[rows, location] : {std::pair(m_quoteRows, QStringLiteral("/quotes")),
                                         std::pair(m_invoiceRows, QStringLiteral("/invoices"))}) {
        for (int i = 0; i < rows->count(); ++i) {
            if (QWidget *row = rows->itemAt(i)->widget())
                m_rowKeys->add(row, [this, location] { go(location); }, {});
        }
    }
    // Each section disappears on its own when it has no rows; the card inviting a first quote
    // appears only when both are empty.
    m_quotesCard->setVisible(!quotes.isEmpty());
    m_invoicesCard->setVisible(!invoices.isEmpty());
    m_empty->setVisible(quotes.isEmpty() && invoices.isEmpty());
}

// Makes the layout hold one row per content, in order, reusing what is there. With three rows and
// two contents, the first two are refilled and the third is dropped; with two rows and four
// contents, two are refilled and two created. A reused row keeps the location it was created with.
void WindowsDashboardBody::fillRows(QVBoxLayout *rows, const QList<DashboardActivityRow::Content> &contents,
                                    const QString &location)
{
    qsizetype kept = 0;
    for (int i = 0; i < rows->count(); ++i) {
        auto *row = qobject_cast<DashboardActivityRow *>(rows->itemAt(i)->widget());
        // Items that are not activity rows stay where they are and use up no content.
        if (!row)
            continue;
        if (kept < contents.size()) {
            row->setContent(contents.at(kept));
            ++kept;
            continue;
        }
        rows->removeWidget(row);
        // Taking the row out moves the next item into its index, so the loop steps back to avoid
        // skipping that one.
        --i;
        row->hide();
        // Out of the tree at once; deleted later, as a press on it may be what led here.
        row->setParent(nullptr);
        row->deleteLater();
    }
    // Runs only when there were fewer rows than contents, carrying on from the first content not
    // yet shown.
    for (; kept < contents.size(); ++kept)
        rows->addWidget(new DashboardActivityRow(contents.at(kept), [this, location] { go(location); }));
}

// Builds the first column's content with blank values and stores the labels setInputs will fill.
// The panel has no parent here; the constructor puts it into its holder, which takes it over.
QWidget *WindowsDashboardBody::financialPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new KtSectionHeader(QStringLiteral("FINANCIAL OVERVIEW"), {}, panel));

    auto *net = new FilledCard([] { return AppColors::primary(); }, panel);
    net->setObjectName(QStringLiteral("netPositionCard"));
    auto *netLayout = new QVBoxLayout(net);
    // Adds the side room to the margin, so the text sits 20 pixels inside the painted edge and not
    // inside the widget's edge.
    netLayout->setContentsMargins(20 + kCardSideRoom, 18, 20 + kCardSideRoom, 18);
    netLayout->setSpacing(10);
    auto *chip = text(QStringLiteral("NET POSITION"), 10, 700, Qt::white, net);
    chip->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 2px 8px;")
                            .arg(AppColors::css(Qt::white, 0.18)));
    netLayout->addWidget(chip, 0, Qt::AlignLeft);
    m_netValue = text(QString(), 28, 800, Qt::white, net);
    m_netValue->setObjectName(QStringLiteral("netPositionValue"));
    netLayout->addWidget(m_netValue);
    auto *heroes = new QHBoxLayout;
    heroes->setSpacing(10);
    heroes->addWidget(heroStat(QStringLiteral("Outstanding"), QStringLiteral("hourglass_empty"), m_outstandingValue, net), 1);
    heroes->addWidget(heroStat(QStringLiteral("Pipeline"), QStringLiteral("trending_up"), m_pipelineValue, net), 1);
    netLayout->addLayout(heroes);
    column->addWidget(net);

    auto *kpis = new QGridLayout;
    kpis->setSpacing(12);
    kpis->addWidget(kpiTile(QStringLiteral("Expenses"), QStringLiteral("receipt_long"), QColor(0xE1, 0x1D, 0x48),
                            m_expensesValue, panel), 0, 0);
    kpis->addWidget(kpiTile(QStringLiteral("Clients"), QStringLiteral("people"), QColor(0x25, 0x63, 0xEB), m_clientsValue,
                            panel), 0, 1);
    kpis->addWidget(kpiTile(QStringLiteral("Projects"), QStringLiteral("work"), QColor(0x7C, 0x3A, 0xED),
                            m_projectsValue, panel), 1, 0);
    kpis->addWidget(kpiTile(QStringLiteral("Funds"), QStringLiteral("account_balance_wallet"), kGreen, m_fundsValue,
                            panel), 1, 1);
    column->addLayout(kpis);

    KTCardOptions options;
    options.padding = QMargins(16, 16, 16, 16);
    // Kept as a member because setInputs decides whether the card is seen; the bar starts at 0
    // until the first figures come.
    m_vatCard = new KTCard(nullptr, options, panel);
    m_vatCard->setObjectName(QStringLiteral("vatCard"));
    m_vatBar = new ThresholdBar(0, QStringLiteral("Turnover vs R2.3M VAT Limit"), vatValueText(0), m_vatCard);
    m_vatCard->body()->addWidget(m_vatBar);
    column->addWidget(m_vatCard);

    column->addWidget(new KtSectionHeader(QStringLiteral("QUICK ACTIONS"), {}, panel));
    // Plain char pointers turned into strings as Latin-1 below, so labels, icons and routes should
    // stay in ASCII.
    struct Tile {
        const char *label;
        const char *icon;
        const char *route;
        QColor colour;
    };
    const Tile tiles[] = {
        {"New Quote", "request_quote", "/quotes/create", QColor(0x25, 0x63, 0xEB)},
        {"New Invoice", "receipt", "/invoices/create", kGreen},
        {"Add Client", "person_add", "/clients/add", QColor(0x7C, 0x3A, 0xED)},
        {"Expense", "payments", "/finance/expenses/add", QColor(0xE1, 0x1D, 0x48)},
        {"Add Funds", "savings", "/finance/funds", kAmber},
        {"Project", "folder", "/projects/add", kSky},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    int index = 0;
    for (const Tile &tile : tiles) {
        // A QString of its own for the closure to copy, as the click comes long after this loop
        // and its `tile` are gone.
        const QString route = QLatin1String(tile.route);
        auto *action = new KTQuickAction(QLatin1String(tile.label), QLatin1String(tile.icon),
                                         [this, route] { go(route); }, tile.colour, panel);
        action->setObjectName(QStringLiteral("quickAction"));
        action->setProperty("route", route);
        action->setToolTip(QLatin1String(tile.label));
        // Fills three to a row: the fifth tile, index 4, goes to row 1, column 1.
        grid->addWidget(action, index / 3, index % 3);
        ++index;
    }
    column->addLayout(grid);
    return panel;
}

// Builds a titled card with a "View all" button and gives back, through `rows`, the empty layout
// that fillRows fills. The card is made without a parent, so the caller has to add it to a layout.
KTCard *WindowsDashboardBody::activitySection(const QString &title, const QString &name, const QString &icon,
                                              const QColor &colour, const QString &location, QVBoxLayout *&rows)
{
    KTCardOptions options;
    // No side padding, so the divider and the rows run the full width of the card; the header and
    // each row bring their own margins.
    options.padding = QMargins(0, 6, 0, 6);
    auto *card = new KTCard(nullptr, options);
    card->setObjectName(name);
    card->body()->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 6, 10, 8);
    header->setSpacing(10);
    header->addWidget(tintedIcon(icon, colour, 32, 18, card));
    header->addWidget(text(title, 15, 700, AppColors::ink(), card), 1);
    auto *viewAll = new KtTextButton(QStringLiteral("View all"), {.action = [this, location] { go(location); }}, card);
    viewAll->setObjectName(QStringLiteral("viewAllButton"));
    header->addWidget(viewAll);
    card->body()->addLayout(header);
    card->body()->addWidget(line(card));
    rows = new QVBoxLayout;
    rows->setSpacing(0);
    // Joining the card's body is what gives later rows a parent when they are added to this
    // layout.
    card->body()->addLayout(rows);
    return card;
}

// Creates the reminder, both sections and the empty card together, whatever data there is.
// setInputs shows or hides them, so no load has to build a card.
QWidget *WindowsDashboardBody::activityPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new KtSectionHeader(QStringLiteral("RECENT ACTIVITY"), {}, panel));
    m_nudge = new BalanceNudge([this] { go(QStringLiteral("/finance/funds")); }, panel);
    column->addWidget(m_nudge);
    m_quotesCard = activitySection(QStringLiteral("Recent Quotes"), QStringLiteral("recentQuotes"),
                                   QStringLiteral("request_quote"), AppColors::primary(), QStringLiteral("/quotes"),
                                   m_quoteRows);
    column->addWidget(m_quotesCard);
    m_invoicesCard = activitySection(QStringLiteral("Recent Invoices"), QStringLiteral("recentInvoices"),
                                     QStringLiteral("receipt_long"), kGreen, QStringLiteral("/invoices"), m_invoiceRows);
    column->addWidget(m_invoicesCard);

    KTCardOptions options;
    options.padding = QMargins(24, 32, 24, 32);
    m_empty = new KTCard(nullptr, options, panel);
    m_empty->setObjectName(QStringLiteral("emptyActivity"));
    m_empty->body()->setSpacing(10);
    auto *circle = new QLabel(m_empty);
    circle->setFixedSize(64, 64);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(MaterialIcon::icon(QStringLiteral("bar_chart"), AppColors::primary(), 30).pixmap(30, 30));
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;").arg(AppColors::css(AppColors::primary(), 0.12)));
    m_empty->body()->addWidget(circle, 0, Qt::AlignHCenter);
    m_empty->body()->addWidget(text(QStringLiteral("No activity yet"), 16, 700, AppColors::ink(), m_empty), 0,
                               Qt::AlignHCenter);
    m_empty->body()->addWidget(text(QStringLiteral("Create a quote or invoice to get started."), 13, 400,
                                    AppColors::muted(), m_empty),
                               0, Qt::AlignHCenter);
    auto *create = new KTButton(QStringLiteral("Create first quote"),
                                {.action = [this] { go(QStringLiteral("/quotes/create")); },
                                 .icon = QStringLiteral("request_quote")},
                                m_empty);
    create->setObjectName(QStringLiteral("createFirstQuote"));
    m_empty->body()->addSpacing(6);
    m_empty->body()->addWidget(create, 0, Qt::AlignHCenter);
    column->addWidget(m_empty);
    return panel;
}

// Fixed content only: it stores no member pointers and setInputs never touches it. What it needs
// is built once and then just moved between columns by arrange.
QWidget *WindowsDashboardBody::companionPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new KtSectionHeader(QStringLiteral("FIELD COMPANION"), {}, panel));

    auto *promo = new FilledCard([] { return kTeal; }, panel);
    promo->setObjectName(QStringLiteral("companionCard"));
    auto *promoLayout = new QVBoxLayout(promo);
    promoLayout->setContentsMargins(18 + kCardSideRoom, 18, 18 + kCardSideRoom, 18);
    promoLayout->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *phone = new QLabel(promo);
    phone->setFixedSize(40, 40);
    phone->setAlignment(Qt::AlignCenter);
    phone->setPixmap(MaterialIcon::icon(QStringLiteral("phone_iphone"), Qt::white, 22).pixmap(22, 22));
    // The card under this badge is already teal, so the tint is a translucent white instead of the
    // icon's own colour as in tintedIcon.
    phone->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(AppColors::css(Qt::white, 0.16)));
    top->addWidget(phone);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(text(QStringLiteral("Kestrel Companion"), 15, 700, Qt::white, promo));
    names->addWidget(text(QStringLiteral("For your field team"), 12, 400, QColor(255, 255, 255, 190), promo));
    top->addLayout(names, 1);
    auto *free = text(QStringLiteral("FREE"), 10, 800, kTeal, promo);
    free->setStyleSheet(QStringLiteral("color: %1; background: #5EEAD4; border-radius: 8px; padding: 2px 8px;")
                            .arg(kTeal.name()));
    top->addWidget(free, 0, Qt::AlignTop);
    promoLayout->addLayout(top);
    auto *pitch = text(QStringLiteral("Give your drivers, technicians, and support staff a dedicated mobile tool — no "
                                      "Kestrel account needed."),
                       13, 400, QColor(255, 255, 255, 225), promo);
    // Wrapping lets the text break to the column's width; unwrapped, this long sentence would ask
    // for far more than the column has.
    pitch->setWordWrap(true);
    promoLayout->addWidget(pitch);
    column->addWidget(promo);

    column->addWidget(new KtSectionHeader(QStringLiteral("WHAT THEY CAN DO"), {}, panel));
    KTCardOptions options;
    options.padding = QMargins(16, 6, 16, 6);
    auto *abilities = new KTCard(nullptr, options, panel);
    abilities->setObjectName(QStringLiteral("companionAbilities"));
    abilities->body()->setSpacing(0);
    // The description is read as UTF-8 below, but the icon and the title as Latin-1, so only the
    // description may hold characters outside ASCII.
    struct Ability {
        const char *icon;
        const char *title;
        const char *line;
    };
    const Ability rows[] = {
        {"person_add", "Capture clients", "Add customers on-site"},
        {"assignment", "Job cards", "Create & complete in the field"},
        {"receipt_long", "Log expenses", "Record costs anywhere"},
        {"payments", "Deposits", "Accept customer cash & card"},
        {"support_agent", "Support tickets", "Log calls & link clients"},
    };
    const int count = int(std::size(rows));
    for (int i = 0; i < count; ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 10, 0, 10);
        row->setSpacing(12);
        row->addWidget(tintedIcon(QLatin1String(rows[i].icon), kTeal, 32, 18, abilities));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(text(QLatin1String(rows[i].title), 13, 600, AppColors::ink(), abilities));
        texts->addWidget(text(QString::fromUtf8(rows[i].line), 12, 400, AppColors::muted(), abilities));
        row->addLayout(texts, 1);
        abilities->body()->addLayout(row);
        // Draws a line between rows but not after the last: five abilities get four dividers.
        if (i + 1 < count)
            abilities->body()->addWidget(line(abilities));
    }
    column->addWidget(abilities);

    column->addWidget(new KtSectionHeader(QStringLiteral("HOW TO GET STARTED"), {}, panel));
    const QString steps[] = {
        QStringLiteral("Go to Settings → Team Members"),
        QStringLiteral("Enable Companion Access for each member"),
        QStringLiteral("Share their unique Companion Code"),
        QStringLiteral("They download the app and log in with their code"),
    };
    int number = 1;
    for (const QString &step : steps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Numbers follow the order of `steps`, from 1 to 4, so a step can be added or moved
        // without renumbering.
        auto *circle = text(QString::number(number++), 12, 700, Qt::white, panel);
        circle->setObjectName(QStringLiteral("setupStepNumber"));
        circle->setFixedSize(24, 24);
        circle->setAlignment(Qt::AlignCenter);
        // A radius of half the fixed 24 pixel side makes the label a full circle.
        circle->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 12px;").arg(kTeal.name()));
        row->addWidget(circle, 0, Qt::AlignTop);
        auto *instruction = text(step, 13, 400, AppColors::slate(), panel);
        instruction->setObjectName(QStringLiteral("setupStep"));
        instruction->setWordWrap(true);
        row->addWidget(instruction, 1);
        column->addLayout(row);
    }
    auto *team = new KTButton(QStringLiteral("Set Up Team Access"),
                              {.action = [this] { go(QStringLiteral("/hr")); }, .icon = QStringLiteral("groups"),
                               .fullWidth = true},
                              panel);
    team->setObjectName(QStringLiteral("setUpTeamAccess"));
    auto *teamRow = new QHBoxLayout;
    // A button has no shadow room of its own, so the margin brings its edges in line with the
    // painted cards above.
    teamRow->setContentsMargins(kCardSideRoom, 0, kCardSideRoom, 0);
    teamRow->addWidget(team);
    column->addLayout(teamRow);
    return panel;
}

DashboardActivityRow::Content WindowsDashboardBody::quoteRow(const QJsonObject &row)
{
    const QString status = textOr(row, QStringLiteral("status"), QStringLiteral("draft"));
    DashboardActivityRow::Content content;
    content.clientName = textOr(row, QStringLiteral("client_name"), QStringLiteral("Unknown"));
    content.number = textOr(row, QStringLiteral("quote_number"), QString());
    content.amountText = MoneyFormat::list(totalOf(row));
    // Works on a copy, since replace() changes its string in place and the colour is looked up by
    // the raw status.
    content.statusText = QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
    content.statusColour = quoteColour(status);
    return content;
}

// Takes the status from InvoicePaymentState rather than straight from the row's status text. A
// result of "partly_paid" is shown as "partly paid" and coloured amber.
DashboardActivityRow::Content WindowsDashboardBody::invoiceRow(const QJsonObject &row)
{
    const QString status = InvoicePaymentState::fromRow(row).status();
    DashboardActivityRow::Content content;
    content.clientName = textOr(row, QStringLiteral("client_name"), QStringLiteral("Unknown"));
    content.number = textOr(row, QStringLiteral("invoice_number"), QString());
    // Shows the invoice's full total even when part of it has been paid.
    content.amountText = MoneyFormat::list(totalOf(row));
    content.statusText = QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
    // Needs the status with its underscore: "partly paid" would match nothing in invoiceColour and
    // turn slate.
    content.statusColour = invoiceColour(status);
    return content;
}

// Matches the stored word exactly, case included. Any other status, "draft" among them, falls to
// slate.
QColor WindowsDashboardBody::quoteColour(const QString &status)
{
    if (status == QLatin1String("accepted"))
        return kGreen;
    if (status == QLatin1String("sent"))
        return kSky;
    if (status == QLatin1String("declined"))
        return kRed;
    return kSlate;
}

// Expects the status as InvoicePaymentState gives it, underscores and all; a word not listed here
// gets slate instead of failing.
QColor WindowsDashboardBody::invoiceColour(const QString &status)
{
    if (status == QLatin1String("paid"))
        return kGreen;
    if (status == QLatin1String("partly_paid"))
        return kAmber;
    if (status == QLatin1String("overdue"))
        return kRed;
    if (status == QLatin1String("sent"))
        return kSky;
    return kSlate;
}

// A company name that is empty or only blanks gives way to the built-in one. The trimming serves
// the test alone: a real name is joined to the greeting as it was entered.
QString WindowsDashboardBody::commandTitle(const QString &greeting, const QString &companyName)
{
    const QString name = companyName.trimmed().isEmpty() ? QStringLiteral("Kestrel SA") : companyName;
    return greeting + QStringLiteral(", ") + name;
}

// Names a fixed locale, so the day and month are in English whatever language the system uses. The
// day has no leading zero, and the year has four digits.
QString WindowsDashboardBody::dateLine(const QDate &day)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(day, QStringLiteral("dddd, d MMMM yyyy"));
}

// The limit is plain text here and again in the bar's title, while the bar's fill comes from
// SATaxService, so a new limit has to be changed in each of them.
QString WindowsDashboardBody::vatValueText(double revenue)
{
    return MoneyFormat::list(revenue) + QStringLiteral(" / R2.3M");
}

} // namespace kestrel
