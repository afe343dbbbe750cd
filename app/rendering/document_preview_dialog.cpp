/*
 * Lays a dimmed overlay with a panel over the host window, renders a generated PDF in it and hands
 * freshly built PDFs to sharing or printing. The constructor makes the widgets, styles and shows
 * them, then starts the first build; later template, acceptance or settings changes run applyStyle
 * and start another through rebuildPreview. Builds are coroutines, so m_generation and m_closed
 * decide after each wait whether a result still counts. The showDocumentPreview functions create
 * the dialog and wait in untilClosed, while the dialog deletes itself.
 */
#include "app/rendering/document_preview_dialog.h"

#include "app/core/detach.h"
#include "app/desktop/file_share_service.h"
#include "app/rendering/doc_style.h"
#include "app/rendering/document_pdf.h"
#include "app/rendering/pdf_print.h"
#include "app/settings/settings_provider.h"
#include "app/ui/busy_ring.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfView>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <utility>

namespace kestrel {

namespace {

constexpr int kEdge = 16;

// The presenter is one static shared by all dialogs. It is returned by reference so that
// setPrintPresenter and restorePrintPresenter can assign through it.
PdfPrintPresenter &printPresenter()
{
    static PdfPrintPresenter presenter = &PdfPrint::showPrintDialog;
    return presenter;
}

QString templateIcon(DocTemplate docTemplate)
{
    switch (docTemplate) {
    case DocTemplate::Corporate: return QStringLiteral("workspace_premium");
    case DocTemplate::ExecutiveNavy: return QStringLiteral("terminal");
    case DocTemplate::PlatinumLedger: return QStringLiteral("construction");
    case DocTemplate::EmeraldBrief: return QStringLiteral("place");
    case DocTemplate::BurgundyCounsel: return QStringLiteral("account_balance_wallet");
    case DocTemplate::MidnightBlueprint: return QStringLiteral("eco");
    case DocTemplate::GraphiteEdge: return QStringLiteral("bolt");
    case DocTemplate::SlateMinimal: return QStringLiteral("grid_view");
    }
    // Reached by a value that matches no enumerator, which the cast from the action's int in
    // applyStyle would let through.
    return QStringLiteral("workspace_premium");
}

// A turning arc while the page builds.
class BuildSpinner : public QWidget {
public:
    explicit BuildSpinner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(48, 48);
        // The spinner lies over the PDF view, so clicks and wheel turns have to pass through it to
        // the page below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A step of 30 every 50 ms makes a full turn in 12 ticks, or 600 ms; 330 + 30 wraps to
            // 0.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void setColour(const QColor &colour) { m_colour = colour; }

protected:
    // The timer follows visibility, so hiding the spinner after a build also ends the repaints,
    // and showing it again goes on from the last angle.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BusyRing::paint(painter, QRectF(6, 6, 36, 36), m_colour, m_angle, 4);
    }

private:
    QTimer m_timer;
    QColor m_colour = Qt::gray;
    int m_angle = 0;
};

// Template entries 48 high with the check mark of the current one at the right, in the accent.
class TemplateMenuStyle : public QProxyStyle {
public:
    explicit TemplateMenuStyle(QObject *parent)
    {
        // QWidget::setStyle does not take ownership of a style, so the parent given here is what
        // deletes it.
        setParent(parent);
    }
    void setAccent(const QColor &accent) { m_accent = accent; }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        // The extra 40 of width leaves room for the check mark drawn by drawControl, which takes
        // 12 of margin plus 16 of icon at the right end.
        if (type == CT_MenuItem)
            result = QSize(result.width() + 40, 48);
        return result;
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // Matches the 18 pixel icons that applyStyle makes for the entries, so they are not
        // scaled.
        if (metric == PM_SmallIconSize)
            return 18;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The base style gets a copy of the option that looks uncheckable, so it neither draws its
        // own check mark nor keeps a column for one. The original item still holds the real
        // checked state, which is read afterwards.
        QStyleOptionMenuItem plain(*item);
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        plain.checked = false;
        plain.menuHasCheckableItems = false;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        if (item->checked) {
            // For an entry at 0,0 that is 200 wide and 48 high, right() is 199 and the centre is
            // at y 23, so the mark covers x 171 to 187 and y 15 to 31.
            const QRect box = item->rect;
            MaterialIcon::paint(*painter, QRectF(box.right() - 12 - 16, box.center().y() - 8, 16, 16),
                                QStringLiteral("check"), m_accent);
        }
    }

private:
    QColor m_accent;
};

// The white header with rounded top corners and its rule underneath.
class HeaderBar : public QWidget {
public:
    using QWidget::QWidget;
    void setRule(const QColor &rule)
    {
        m_rule = rule;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box = rect();
        // The outline runs from the bottom left upwards and round clockwise. Each top corner is a
        // quadratic curve with the true corner as control point, starting and ending 16 away from
        // it. What lies outside the curve stays unpainted, so the dimmed backdrop shows there.
        shape.moveTo(box.bottomLeft());
        shape.lineTo(box.left(), box.top() + 16);
        shape.quadTo(box.topLeft(), QPointF(box.left() + 16, box.top()));
        shape.lineTo(box.right() - 16, box.top());
        shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + 16));
        shape.lineTo(box.bottomRight());
        shape.closeSubpath();
        painter.fillPath(shape, Qt::white);
        // The rule is painted after the white fill, inside the header's own height, so it takes no
        // space in the layout.
        painter.fillRect(QRectF(0, height() - 1.5, width(), 1.5), m_rule);
    }

private:
    QColor m_rule = Qt::lightGray;
};

// The page ground with rounded bottom corners.
class PreviewGround : public QWidget {
public:
    using QWidget::QWidget;
    void setGround(const QColor &ground)
    {
        m_ground = ground;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box = rect();
        // The mirror image of the header's outline: square at the top, where it meets the header,
        // and curved by 16 at the bottom.
        shape.moveTo(box.topLeft());
        shape.lineTo(box.topRight());
        shape.lineTo(box.right(), box.bottom() - 16);
        shape.quadTo(box.bottomRight(), QPointF(box.right() - 16, box.bottom()));
        shape.lineTo(box.left() + 16, box.bottom());
        shape.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - 16));
        shape.closeSubpath();
        painter.fillPath(shape, m_ground);
    }

private:
    QColor m_ground = Qt::white;
};

} // namespace

// Takes the window of the host as parent, so the overlay covers the whole window even when a
// nested widget is passed; with no host it becomes a window of its own at 1024 by 768. The setup
// must already hold its build function, because the first build starts before the constructor
// returns.
DocumentPreviewDialog::DocumentPreviewDialog(DocumentPreviewSetup setup, QWidget *host)
    : QWidget(host ? host->window() : nullptr)
    , m_setup(std::move(setup))
    , m_host(host ? host->window() : nullptr)
{
    setObjectName(QStringLiteral("documentPreviewBackdrop"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_host) {
        // The overlay is not in a layout of the window, so watching the window's resize events is
        // how it keeps covering it. closePreview takes the filter off again.
        m_host->installEventFilter(this);
        setGeometry(m_host->rect());
    } else {
        resize(1024, 768);
    }
    // setupPanel has to come first: applyStyle and placePanel use the widgets it creates without
    // checking them for null.
    setupPanel();
    setupShortcuts();
    applyStyle();
    placePanel();
    show();
    raise();
    // The shortcuts work while the focus is inside the dialog, so the focus is moved in as soon as
    // the dialog is visible.
    m_templateButton->setFocus();
    rebuildPreview();

    // The automatic share runs once, after the first frame, and only while the preview is still open.
    if (m_setup.autoShare) {
        QPointer<DocumentPreviewDialog> self(this);
        // With this as context object the timer call is dropped if the dialog is destroyed first.
        // The m_closed test covers the time between closePreview and the deferred deletion.
        QTimer::singleShot(0, this, [self] {
            if (self && !self->m_closed)
                detach(self->sharePdf(), self);
        });
    }
}

DocumentPreviewDialog::~DocumentPreviewDialog()
{
    // Coroutines still waiting hold a QPointer and check it before touching members. The view lets
    // go of the document here, before the QObject base deletes the children.
    m_closed = true;
    if (m_view)
        m_view->setDocument(nullptr);
}

int DocumentPreviewDialog::panelWidth(int windowWidth)
{
    // A window 600 wide gives 568, one of 1024 gives 992 cut to 860, and one of 340 gives 308
    // raised to 320.
    return std::clamp(windowWidth - 2 * kEdge, 320, 860);
}

QString DocumentPreviewDialog::shareFileName(const QString &docType, const QString &number)
{
    // Works on a copy and replaces character by character, so the length stays the same. Blanks in
    // the number are kept: type "Quote" with number "A 12/7" gives "Quote_A 12_7.pdf". An empty
    // number gives "Quote_.pdf".
    QString safeNumber = number;
    for (QChar &c : safeNumber) {
        if (c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    QString type = docType;
    type.replace(QLatin1Char(' '), QLatin1Char('_'));
    return type + QLatin1Char('_') + safeNumber + QStringLiteral(".pdf");
}

bool DocumentPreviewDialog::isSample(const QString &number)
{
    // Blanks around the word and its case do not matter, so " preview " counts as a sample too.
    return number.trimmed().compare(QStringLiteral("PREVIEW"), Qt::CaseInsensitive) == 0;
}

QString DocumentPreviewDialog::previewTitle(const QString &docType, const QString &number)
{
    const QString label = docType.toUpper();
    if (isSample(number))
        return label + QStringLiteral(" Preview");
    // Trimming removes the blank left at the end when the number is empty, so the title is then
    // just "QUOTE".
    return (label + QLatin1Char(' ') + number).trimmed();
}

void DocumentPreviewDialog::setPrintPresenter(PdfPrintPresenter presenter)
{
    // Replaces the presenter for the whole process. An export already under way keeps the copy it
    // took at its start.
    printPresenter() = std::move(presenter);
}

void DocumentPreviewDialog::restorePrintPresenter()
{
    printPresenter() = &PdfPrint::showPrintDialog;
}

DocTemplate DocumentPreviewDialog::currentTemplate() const
{
    // A pick made in this preview wins over the template the caller asked for, which wins over the
    // company's template.
    if (m_selectedTemplate)
        return *m_selectedTemplate;
    return m_setup.requestedTemplate.value_or(m_setup.companyTemplate);
}

bool DocumentPreviewDialog::isBuilding() const
{
    return m_building;
}

void DocumentPreviewDialog::setupPanel()
{
    // The header sits above the stretching page area. The spinner and the failure text are in no
    // layout: they float over the page area and are placed by eventFilter when it resizes.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("documentPreviewPanel"));
    m_panel->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new HeaderBar(m_panel);
    m_header = header;
    setupHeader(header);
    column->addWidget(header);

    auto *ground = new PreviewGround(m_panel);
    m_previewArea = ground;
    auto *groundLayout = new QVBoxLayout(ground);
    // The bottom margin of 16 equals the corner radius of the ground, so the rectangular view does
    // not cover the rounded corners.
    groundLayout->setContentsMargins(0, 0, 0, 16);
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(ground);
    m_view->setObjectName(QStringLiteral("documentPreviewView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setDocumentMargins(QMargins(12, 12, 12, 12));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setDocument(m_document);
    groundLayout->addWidget(m_view);
    column->addWidget(ground, 1);

    m_spinner = new BuildSpinner(ground);
    m_failure = new QLabel(ground);
    m_failure->setObjectName(QStringLiteral("documentPreviewFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->hide();
    // Installed after the spinner and the label exist, since the filter moves both at the first
    // resize.
    ground->installEventFilter(this);
}

void DocumentPreviewDialog::setupHeader(QWidget *header)
{
    header->setObjectName(QStringLiteral("documentPreviewHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(4);

    m_title = new QLabel(previewTitle(m_setup.docType, m_setup.number), header);
    m_title->setObjectName(QStringLiteral("documentPreviewTitle"));
    // An explicit minimum replaces the one derived from the text, so a long title can be cut short
    // in a narrow panel while the buttons keep their room.
    m_title->setMinimumWidth(40);
    // The number is shown literally; with automatic detection, text that looks like markup would
    // be rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    row->addWidget(m_title, 1);

    m_templateButton = new QToolButton(header);
    m_templateButton->setObjectName(QStringLiteral("documentPreviewTemplates"));
    m_templateButton->setToolTip(QStringLiteral("Switch template"));
    m_templateButton->setPopupMode(QToolButton::InstantPopup);
    m_templateButton->setAutoRaise(true);
    m_templateButton->setFixedSize(36, 36);
    m_templateButton->setIconSize(QSize(22, 22));
    m_templateButton->setCursor(Qt::PointingHandCursor);
    m_templateButton->setFocusPolicy(Qt::StrongFocus);
    m_templateMenu = new QMenu(m_templateButton);
    m_templateMenuStyle = new TemplateMenuStyle(this);
    m_templateMenu->setStyle(m_templateMenuStyle);
    m_templateMenu->setObjectName(QStringLiteral("documentPreviewTemplateMenu"));
    auto *choices = new QActionGroup(m_templateMenu);
    choices->setExclusive(true);
    for (const DocTemplateInfo &info : DocTemplates::all()) {
        QAction *action = m_templateMenu->addAction(info.displayName);
        action->setCheckable(true);
        // applyStyle reads this int back to find which template an entry stands for.
        action->setData(static_cast<int>(info.value));
        choices->addAction(action);
        const DocTemplate value = info.value;
        // Uses triggered, not toggled: applyStyle calls setChecked on these actions, and toggled
        // would lead from there back into pickTemplate.
        connect(action, &QAction::triggered, this, [this, value] { pickTemplate(value); });
    }
    // The menu opens on the current template, so arrow keys move on from there.
    connect(m_templateMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : m_templateMenu->actions())
            if (action->isChecked())
                m_templateMenu->setActiveAction(action);
    });
    m_templateButton->setMenu(m_templateMenu);
    row->addWidget(m_templateButton);

    m_acceptanceButton = new KtIconButton(QStringLiteral("draw"), {}, header);
    m_acceptanceButton->setObjectName(QStringLiteral("documentPreviewAcceptance"));
    connect(m_acceptanceButton, &QPushButton::clicked, this, &DocumentPreviewDialog::toggleAcceptance);
    row->addWidget(m_acceptanceButton);

    m_shareButton = new KtIconButton(QStringLiteral("share"), QStringLiteral("Share PDF"), header);
    m_shareButton->setObjectName(QStringLiteral("documentPreviewShare"));
    connect(m_shareButton, &QPushButton::clicked, this, [this] { detach(sharePdf(), this); });
    row->addWidget(m_shareButton);

    m_exportButton = new KtIconButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Export PDF"), header);
    m_exportButton->setObjectName(QStringLiteral("documentPreviewExport"));
    connect(m_exportButton, &QPushButton::clicked, this, [this] { detach(exportPdf(), this); });
    row->addWidget(m_exportButton);

    m_closeButton = new KtIconButton(QStringLiteral("close"), {}, header);
    m_closeButton->setObjectName(QStringLiteral("documentPreviewClose"));
    connect(m_closeButton, &QPushButton::clicked, this, &DocumentPreviewDialog::closePreview);
    row->addWidget(m_closeButton);
}

void DocumentPreviewDialog::setupShortcuts()
{
    const auto bind = [this](const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, this);
        // Keeps the keys to this overlay and its children, so Escape pressed elsewhere in the
        // application does not close the preview.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    bind(QKeySequence(Qt::Key_Escape), [this] { closePreview(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { detach(exportPdf(), this); });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { detach(sharePdf(), this); });
}

// The template's accent colours the dialog's own controls too.
void DocumentPreviewDialog::applyStyle()
{
    // Safe to repeat, as it sets everything from the current template and m_showAcceptance. Every
    // change of either has to be followed by a call, or the colours, icons, tool tip and check
    // marks show the old state.
    const DocTemplate current = currentTemplate();
    const DocStyle &palette = DocStyle::of(current);
    const QColor accent = palette.accent;
    const QColor darkText = palette.darkText;
    const QColor mutedText = palette.mutedText;
    // The fields are declared with base types because these classes are local to this source file.
    // The casts hold because setupPanel and setupHeader create exactly these types.
    static_cast<HeaderBar *>(m_header)->setRule(palette.rule);
    static_cast<PreviewGround *>(m_previewArea)->setGround(palette.pageBackground);
    QPalette viewColours = m_view->palette();
    // QPdfView fills the space around its pages with the Dark role, so setting it makes the view
    // blend into the ground.
    viewColours.setColor(QPalette::Dark, palette.pageBackground);
    m_view->setPalette(viewColours);
    m_failure->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(mutedText.name()));
    m_closeButton->setIconColour(mutedText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(darkText.name()));
    // The hover fill is the accent at alpha 0x1f, about 12 percent, and so needs the eight digit
    // ARGB form; the focus border takes the opaque colour.
    const QString hover = QStringLiteral("QToolButton, QPushButton { border: none; border-radius: 8px; background: "
                                         "transparent; } QToolButton:hover, QPushButton:hover { background: %1; } "
                                         "QToolButton:focus, QPushButton:focus { border: 1.5px solid %2; } "
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(QColor(accent.red(), accent.green(), accent.blue(), 0x1f).name(QColor::HexArgb),
                                   accent.name());
    for (QWidget *button : {static_cast<QWidget *>(m_templateButton), static_cast<QWidget *>(m_acceptanceButton),
                            static_cast<QWidget *>(m_shareButton), static_cast<QWidget *>(m_exportButton),
                            static_cast<QWidget *>(m_closeButton)})
        button->setStyleSheet(hover);
    m_templateButton->setIcon(MaterialIcon::icon(QStringLiteral("palette"), accent, 22));
    m_shareButton->setIconColour(accent);
    m_exportButton->setIconColour(accent);
    m_acceptanceButton->setIconName(m_showAcceptance ? QStringLiteral("draw") : QStringLiteral("edit"));
    m_acceptanceButton->setIconColour(m_showAcceptance ? accent : mutedText);
    m_acceptanceButton->setToolTip(m_showAcceptance ? QStringLiteral("Hide client acceptance")
                                                    : QStringLiteral("Show client acceptance"));
    const QColor menuColour = m_templateMenu->palette().color(QPalette::Text);
    for (QAction *action : m_templateMenu->actions()) {
        const auto value = static_cast<DocTemplate>(action->data().toInt());
        const bool chosen = value == current;
        // Sets the check marks from the template in force, so they are right at the first opening
        // too, before anything was picked.
        action->setChecked(chosen);
        action->setIcon(MaterialIcon::icon(templateIcon(value), chosen ? accent : menuColour, 18));
    }
    static_cast<TemplateMenuStyle *>(m_templateMenuStyle)->setAccent(accent);
    QPalette menuColours = m_templateMenu->palette();
    menuColours.setColor(QPalette::Window, Qt::white);
    // Mixes 12 percent of the accent into white to get an opaque tint: a channel at 0 becomes 0.88
    // and one at 1 stays 1.
    menuColours.setColor(QPalette::Highlight, QColor::fromRgbF(0.88f + 0.12f * accent.redF(), 0.88f + 0.12f * accent.greenF(),
                                                                0.88f + 0.12f * accent.blueF()));
    menuColours.setColor(QPalette::HighlightedText, darkText);
    m_templateMenu->setPalette(menuColours);
    static_cast<BuildSpinner *>(m_spinner)->setColour(accent);
}

void DocumentPreviewDialog::placePanel()
{
    // A dialog 1024 by 768 gets a panel 860 by 736 at x 82, y 16. The height does not go below
    // 200, even if the window is lower.
    const int width = panelWidth(this->width());
    const int height = std::max(200, this->height() - 2 * kEdge);
    m_panel->setGeometry((this->width() - width) / 2, kEdge, width, height);
}

bool DocumentPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        // As a child of the window the overlay uses the window's own coordinates, so its rect can
        // be taken as geometry directly. The panel depends on the new size and is placed
        // afterwards.
        setGeometry(m_host->rect());
        placePanel();
    } else if (watched == m_previewArea && event->type() == QEvent::Resize) {
        const QRect area = m_previewArea->rect();
        m_spinner->move(area.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
        m_failure->setGeometry(area.adjusted(24, 24, -24, -24));
    }
    // The base class returns false here, so the watched widget still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void DocumentPreviewDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 138 out of 255 dims the window while leaving it visible.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.54)));
}

void DocumentPreviewDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses that the panel's children ignore travel up to here as well, so the position has to
    // be tested before closing.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        closePreview();
}

// Tab keeps to the preview's own controls while it is open, as in a modal window.
bool DocumentPreviewDialog::focusNextPrevChild(bool next)
{
    // A child widget passes its Tab request up through its parents, which is how it arrives here.
    // The order matches the buttons from left to right.
    const QList<QWidget *> chain{m_templateButton, m_acceptanceButton, m_shareButton, m_exportButton, m_closeButton};
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    // Adding count - 1 steps back without going negative: from 0 with five buttons, (0 + 4) % 5 is
    // 4, the close button. Focus outside the chain, as on the PDF view, goes to the first button
    // in either direction.
    const qsizetype target = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Returning true tells Qt that the focus was moved, so it does not look for a next widget
    // outside the dialog.
    return true;
}

void DocumentPreviewDialog::closePreview()
{
    // Escape, the close button and a press on the backdrop all end here, and a second call before
    // the deletion does nothing.
    if (m_closed)
        return;
    // Set before the signal goes out, so a handler that calls back in returns at once and running
    // builds drop their results.
    m_closed = true;
    if (m_host)
        m_host->removeEventFilter(this);
    hide();
    Q_EMIT closed();
    // Deferred because the call often comes from a signal of one of the dialog's own children,
    // which must not be deleted while it is still emitting.
    deleteLater();
}

void DocumentPreviewDialog::refresh()
{
    // A settings change can still arrive between closing and the deferred deletion.
    if (m_closed)
        return;
    applyStyle();
    rebuildPreview();
}

void DocumentPreviewDialog::pickTemplate(DocTemplate docTemplate)
{
    if (m_closed)
        return;
    // Has to be read before the assignment, since currentTemplate returns the new pick afterwards.
    // Picking the template already shown restyles but does not build again.
    const DocTemplate before = currentTemplate();
    m_selectedTemplate = docTemplate;
    applyStyle();
    if (before != docTemplate)
        rebuildPreview();
}

void DocumentPreviewDialog::toggleAcceptance()
{
    if (m_closed)
        return;
    m_showAcceptance = !m_showAcceptance;
    applyStyle();
    rebuildPreview();
}

// Each (template, acceptance) pair is a new page; a build that a later one overtook is dropped.
void DocumentPreviewDialog::rebuildPreview()
{
    // If build 2 is still running when build 3 starts, build 2 later finds that 2 is not 3 and
    // leaves quietly. The spinner and m_building then stay on until build 3 settles.
    const int generation = ++m_generation;
    m_building = true;
    m_failure->hide();
    m_spinner->show();
    m_spinner->raise();
    detach(runPreviewBuild(generation), this);
}

QCoro::Task<> DocumentPreviewDialog::runPreviewBuild(int generation)
{
    // Everything needed across the wait is copied into the coroutine's frame, including the build
    // function, because the dialog and its setup may be destroyed meanwhile. Members are not
    // touched again until self has been checked.
    QPointer<DocumentPreviewDialog> self(this);
    const DocTemplate docTemplate = currentTemplate();
    const bool acceptance = m_showAcceptance;
    PreviewPdfBuild build = m_setup.build;
    QByteArray bytes;
    QString failure;
    try {
        bytes = co_await build(docTemplate, acceptance);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The order matters: self must be known to be alive before its fields are read. An overtaken
    // build returns without previewSettled, which the newest build will send.
    if (!self || self->m_closed || generation != self->m_generation)
        co_return;
    m_building = false;
    m_spinner->hide();
    // Also covers an exception with an empty message, since no bytes were set in that case.
    if (failure.isEmpty() && bytes.isEmpty())
        failure = QStringLiteral("The document could not be built.");
    if (!failure.isEmpty()) {
        // Closes the earlier page, so the message does not appear over a document that no longer
        // matches the chosen template.
        m_document->close();
        m_failure->setText(failure);
        m_failure->show();
        m_failure->raise();
        Q_EMIT previewSettled();
        co_return;
    }
    m_bytes = bytes;
    // QPdfDocument reads from the device while it is open, so the buffer must live as long as the
    // document uses it. The document is closed first, then loads the new buffer, and only then
    // does the assignment to m_buffer destroy the old one. Moving the unique_ptr leaves the
    // address given to load unchanged.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(m_bytes);
    buffer->open(QIODevice::ReadOnly);
    m_document->close();
    m_document->load(buffer.get());
    m_buffer = std::move(buffer);
    Q_EMIT previewSettled();
}

// Builds the PDF anew for the template and acceptance in force at the call, not from m_bytes, so
// it works while the preview is still building. Later switches do not affect a share already
// started.
QCoro::Task<> DocumentPreviewDialog::sharePdf()
{
    QPointer<DocumentPreviewDialog> self(this);
    const QString fileName = shareFileName(m_setup.docType, m_setup.number);
    const QString subject = m_setup.docType + QLatin1Char(' ') + m_setup.number;
    PreviewPdfBuild build = m_setup.build;
    const DocTemplate docTemplate = currentTemplate();
    const bool acceptance = m_showAcceptance;
    bool failed = false;
    try {
        const QByteArray bytes = co_await build(docTemplate, acceptance);
        // Closing the preview during the build cancels the share without the fallback to printing.
        if (!self || self->m_closed)
            co_return;
        co_await FileShareService::shareBytes(bytes, fileName, subject);
    } catch (...) {
        // Only noted here, because C++ does not allow co_await inside a catch block; the fallback
        // follows after it. A failed build and a failed share are treated alike.
        failed = true;
    }
    // Sharing that fails falls back to printing, unless the preview has gone meanwhile.
    if (failed && self && !self->m_closed)
        co_await self->exportPdf();
}

QCoro::Task<> DocumentPreviewDialog::exportPdf()
{
    QPointer<DocumentPreviewDialog> self(this);
    const QString jobName = shareFileName(m_setup.docType, m_setup.number);
    PreviewPdfBuild build = m_setup.build;
    // Copied before the wait, so the callable stays alive and unchanged for this export even if
    // the shared presenter is replaced meanwhile.
    PdfPrintPresenter presenter = printPresenter();
    const DocTemplate docTemplate = currentTemplate();
    const bool acceptance = m_showAcceptance;
    try {
        const QByteArray bytes = co_await build(docTemplate, acceptance);
        if (!self || self->m_closed)
            co_return;
        co_await presenter(self, bytes, jobName);
    } catch (...) {
        // The action ends; the preview stays open as it was.
    }
}

namespace {

// The waiter owns the answer, so a dialog deleted together with its window still lets the caller go
// on (a queued signal from a deleted dialog would never arrive).
QCoro::Task<> untilClosed(DocumentPreviewDialog *dialog)
{
    DialogAnswer answer;
    // An ordinary close gives true through closed, ahead of the deferred deletion. Deletion
    // without closePreview gives false through destroyed. The answer is the context object of both
    // connections, so they end when it goes out of scope.
    QObject::connect(dialog, &DocumentPreviewDialog::closed, &answer, [&answer] { answer.give(true); });
    QObject::connect(dialog, &QObject::destroyed, &answer, [&answer] { answer.give(false); });
    co_await answer.wait();
}

} // namespace

QCoro::Task<> showDocumentPreview(QWidget *context, DocumentPreviewSetup setup)
{
    // No pointer is kept, since the dialog may already be gone when the wait ends.
    co_await untilClosed(new DocumentPreviewDialog(std::move(setup), context));
}

QCoro::Task<QByteArray> buildPreviewPdf(DocumentInputs inputs, DocTemplate docTemplate, bool showAcceptance)
{
    // Settings are read at each build, not when the preview opens, which is why a refresh shows
    // changed settings. The copy stays the same for the whole build, even if the settings change
    // during the fetch.
    const CompanySettings company = settingsProvider().state();
    co_return co_await DocumentPdf::fetchAndBuild(inputs, company, docTemplate, showAcceptance);
}

// Depositing and discounting percentages stand next to each other as plain doubles, deposit first,
// and the texts are all QString, so swapped arguments would compile. The document data is fixed
// when the preview opens; later builds vary in template, acceptance and company settings.
QCoro::Task<> showDocumentPreview(QWidget *context, QString clientAddress, QString clientEmail, QString clientName,
                                  QDate issueDate, QString number, double depositPercent, double discountPercent,
                                  QString docType, QList<DocPreviewItem> items, std::optional<QString> notes,
                                  QDate termDate, DocumentPreviewOptions options)
{
    DocumentInputs inputs;
    inputs.docType = docType;
    inputs.number = number;
    inputs.clientName = clientName;
    inputs.clientEmail = clientEmail;
    inputs.clientAddress = clientAddress;
    inputs.clientVatNumber = options.clientVatNumber;
    inputs.issueDate = issueDate;
    inputs.termDate = termDate;
    inputs.items = items;
    inputs.notes = notes;
    inputs.discountPercent = discountPercent;
    inputs.depositPercent = depositPercent;
    inputs.depositMode = options.depositMode;
    inputs.depositAmount = options.depositAmount;
    inputs.amountPaid = options.amountPaid;
    inputs.paidAt = options.paidAt;
    inputs.paymentMethod = options.paymentMethod;
    inputs.templ = options.templ;

    DocumentPreviewSetup setup;
    setup.docType = docType;
    setup.number = number;
    setup.requestedTemplate = options.templ;
    setup.companyTemplate = settingsProvider().state().defaultDocTemplate();
    setup.autoShare = options.autoShare;
    // Captures the inputs by value because the function is called again for each rebuild, share
    // and export, long after the arguments were passed.
    setup.build = [inputs](DocTemplate docTemplate, bool showAcceptance) {
        return buildPreviewPdf(inputs, docTemplate, showAcceptance);
    };
    auto *dialog = new DocumentPreviewDialog(std::move(setup), context);
    // The dialog is the receiver, so Qt drops this connection when the dialog is destroyed.
    QObject::connect(&settingsProvider(), &SettingsNotifier::changed, dialog, &DocumentPreviewDialog::refresh);
    co_await untilClosed(dialog);
}

QCoro::Task<> showDocumentPreview(QWidget *context, QString clientAddress, QString clientEmail, QString clientName,
                                  QDate issueDate, QString number, double depositPercent, double discountPercent,
                                  QString docType, QList<DocPreviewItem> items, std::optional<QString> notes,
                                  QDate termDate)
{
    // A plain function that passes on the task of the full overload. The options go by value into
    // that coroutine's frame, so this local may end before the task does.
    const DocumentPreviewOptions defaults;
    return showDocumentPreview(context, std::move(clientAddress), std::move(clientEmail), std::move(clientName),
                               issueDate, std::move(number), depositPercent, discountPercent, std::move(docType),
                               std::move(items), std::move(notes), termDate, defaults);
}

} // namespace kestrel
