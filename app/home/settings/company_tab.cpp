/*
 * Builds the company page of the settings screen and keeps its theme chips and logo box in step
 * with the shared form. Text fields come from the form and are stored by its save button, while a
 * theme choice goes straight to the settings holder. A logo passes through two stages: picking or
 * removing one only changes the form's pending values, and saveLogo then writes them through the
 * holder. The form's signals lead back to refreshLogo and refreshChips, which derive what is shown
 * from the form and the holder.
 */
#include "app/home/settings/company_tab.h"

#include "app/core/app_exception.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/home/settings/logo_image.h"
#include "app/home/settings/settings_form.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/image_file_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/material_icon.h"
#include "app/ui/theme_preset.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Side of the logo preview in logical pixels; refreshLogo multiplies it by the device pixel ratio.
constexpr int kPreviewSide = 72;

// A 48 by 48 square in the preset's primary colour; the current one has a white border, a soft
// shadow in its colour and a white check mark.
class ThemeChip : public QWidget {
public:
    ThemeChip(const ThemePreset &preset, std::function<void()> choose, QWidget *parent)
        : QWidget(parent)
        , m_colour(preset.primary)
        , m_choose(std::move(choose))
    {
        setObjectName(QStringLiteral("themeChip_") + preset.id);
        // The square is drawn from 4 to 52, which leaves a margin of 4 pixels around it for the
        // glow and the focus outline.
        setFixedSize(56, 56);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(preset.name);
        setAccessibleName(preset.name);
    }

    void setCurrent(bool current)
    {
        m_current = current;
        update();
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(4, 4, 48, 48);
        if (m_current) {
            QColor glow = m_colour;
            // Four translucent layers, each a pixel larger per side than the next, lie on top of
            // each other. Next to the square all four overlap, giving about 25% opacity (1 -
            // 0.93^4), and the outer edge has only 7%. The shift of 2 pixels down makes it read as
            // a shadow.
            for (int ring = 4; ring >= 1; --ring) {
                glow.setAlphaF(0.07);
                painter.setPen(Qt::NoPen);
                painter.setBrush(glow);
                painter.drawRoundedRect(square.adjusted(-ring, -ring + 2, ring, ring + 2), 12 + ring, 12 + ring);
            }
        }
        painter.setBrush(m_colour);
        painter.setPen(m_current ? QPen(Qt::white, 2) : Qt::NoPen);
        // The pen is 2 pixels wide and centred on the path, so the inset of 1 keeps the white
        // border within the 48 pixel square.
        painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), 12, 12);
        if (m_current)
            MaterialIcon::paint(painter, square.adjusted(12, 12, -12, -12), QStringLiteral("check"), Qt::white);
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(AppColors::ink(), 1, Qt::DotLine));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
        }
    }
    // Accepting the press makes this widget the mouse grabber, so the release arrives here.
    // QWidget's default ignores the press and would pass it to the parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The grab also delivers releases outside the chip, so dragging off before letting go
        // cancels the choice.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_choose)
            m_choose();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            if (m_choose)
                m_choose();
            return;
        }
        // Other keys go to the base class, which lets them travel on to the parent widget.
        QWidget::keyPressEvent(event);
    }

private:
    QColor m_colour;
    std::function<void()> m_choose;
    bool m_current = false;
};

QLabel *hint(const QString &text)
{
    QLabel *label = AppTextStyles::label(text, TextRole::Small);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Lays out the page, then connects the form's signals and fills in the first state. The two
// refresh calls must come after themeRow and logoBox, since refreshLogo uses the preview and both
// buttons without a null check.
CompanyTab::CompanyTab(SettingsForm &form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("companyTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 32);
    column->setSpacing(12);

    column->addWidget(new KtSectionHeader(QStringLiteral("APPEARANCE")));
    column->addWidget(themeRow());

    column->addSpacing(8);
    column->addWidget(new KtSectionHeader(QStringLiteral("COMPANY DETAILS")));
    for (const char *key : {"company_name", "trading_name", "registration_number", "vat_number", "tax_number", "email",
                            "phone", "address", "city"})
        column->addWidget(form.field(QString::fromLatin1(key)));

    column->addSpacing(8);
    column->addWidget(logoBox());

    column->addSpacing(8);
    column->addWidget(new KtSectionHeader(QStringLiteral("BANK DETAILS")));
    for (const char *key : {"bank_name", "bank_account", "bank_branch", "bank_account_type"})
        column->addWidget(form.field(QString::fromLatin1(key)));

    column->addSpacing(8);
    column->addWidget(form.makeSaveButton(this));
    column->addStretch(1);

    connect(&form, &SettingsForm::valuesChanged, this, [this] {
        refreshLogo();
        refreshChips();
    });
    connect(&form, &SettingsForm::refilled, this, [this] { refreshChips(); });
    refreshLogo();
    refreshChips();
}

QWidget *CompanyTab::themeRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("themeRow"));
    row->setFixedHeight(56);
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (const ThemePreset &preset : ThemePreset::all()) {
        // Copied for the lambda, which runs on a later click, long after the loop's reference has
        // ended.
        const QString id = preset.id;
        auto *chip = new ThemeChip(preset, [this, id] { detach(chooseTheme(id), this); }, row);
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    return row;
}

void CompanyTab::refreshChips()
{
    const QString current = ThemePreset::fromId(m_form.holder().state().themeId).id;
    // The cast holds because themeRow alone fills m_chips, and only with ThemeChip objects. The
    // list stores QWidget pointers as the chip class is local to this source file. The object name
    // carries the preset id, so it serves as the key for the comparison.
    for (QWidget *chip : std::as_const(m_chips))
        static_cast<ThemeChip *>(chip)->setCurrent(chip->objectName() == QStringLiteral("themeChip_") + current);
}

// The id is taken by value so that it lives in the coroutine's frame across the wait. No member is
// touched after the wait, so the tab may be gone by then.
QCoro::Task<> CompanyTab::chooseTheme(QString themeId)
{
    // A failed theme save is not reported here: the holder keeps it for a later push.
    try {
        co_await m_form.holder().setTheme(themeId);
    } catch (...) {
    }
}

QWidget *CompanyTab::logoBox()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("logoBox"));
    // QLabel derives from QFrame, so the second rule clears the border and background on the
    // labels inside the box.
    box->setStyleSheet(QStringLiteral("QFrame#logoBox { background: white; border: 1px solid %1; border-radius: 14px; }"
                                      "QFrame#logoBox QLabel { border: none; background: transparent; }")
                           .arg(AppColors::borderSubtle().name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(6);
    column->addWidget(AppTextStyles::label(QStringLiteral("Company Logo"), TextRole::CardTitle));
    column->addWidget(hint(QStringLiteral(
        "This logo will appear on document previews, PDF quotes, invoices, statements, templates, and app branding.")));
    column->addWidget(hint(QStringLiteral("Recommended: a square PNG or JPG at 512x512 or larger. Non-square uploads "
                                          "are automatically center-cropped for cleaner document output.")));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("logoPreview"));
    m_preview->setFixedSize(kPreviewSide, kPreviewSide);
    row->addWidget(m_preview);
    // Both buttons start without an action; refreshLogo assigns one according to the form's state.
    m_logoButton = new KTButton(QStringLiteral("Upload Logo"), {.icon = QStringLiteral("upload")});
    m_logoButton->setObjectName(QStringLiteral("logoButton"));
    m_removeLogo = new KTButton(QStringLiteral("Remove Logo"), {.icon = QStringLiteral("delete"), .outlined = true});
    m_removeLogo->setObjectName(QStringLiteral("removeLogoButton"));
    row->addWidget(m_logoButton);
    row->addWidget(m_removeLogo);
    row->addStretch(1);
    column->addLayout(row);
    return box;
}

// Redraws the preview and sets both logo buttons from the pending logo and the saving flag. Bytes
// that cannot be decoded as an image give the same placeholder as no logo.
void CompanyTab::refreshLogo()
{
    const QByteArray bytes = m_form.pendingLogo().isEmpty()
                                 ? QByteArray()
                                 : CompanySettings{.logoBytesBase64 = m_form.pendingLogo()}.logoBytes();
    QImage picture;
    if (!bytes.isEmpty())
        picture = QImage::fromData(bytes);
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels but painted in logical ones: at a ratio of 1.5 the pixmap is 108
    // pixels wide, and the painter still works in a square of 72.
    QPixmap shown(QSize(kPreviewSide, kPreviewSide) * dpr);
    shown.setDevicePixelRatio(dpr);
    shown.fill(Qt::transparent);
    {
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF square(0, 0, kPreviewSide, kPreviewSide);
        QPainterPath clip;
        clip.addRoundedRect(square, 12, 12);
        painter.setClipPath(clip);
        if (!picture.isNull()) {
            // Cover the square: scale the shorter side to it, cut the centre.
            const QSizeF size = QSizeF(picture.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
            // A 200 by 100 picture scales to 144 by 72 and is drawn at x = (72 - 144) / 2 = -36,
            // so the clip cuts 36 pixels from either side.
            painter.drawImage(QRectF(QPointF((kPreviewSide - size.width()) / 2, (kPreviewSide - size.height()) / 2), size),
                              picture);
        } else {
            painter.fillRect(square, AppColors::primarySoft());
            MaterialIcon::paint(painter, square.adjusted(20, 20, -20, -20), QStringLiteral("image"), AppColors::primary());
        }
    }
    m_preview->setPixmap(shown);
    m_previewShowsLogo = !picture.isNull();

    // Saving is tested first, because the pending change still exists while the save runs. One
    // button thus serves as upload, save and progress display.
    if (m_savingLogo) {
        m_logoButton->setLabel(QStringLiteral("Saving..."));
        m_logoButton->setIconName(QString());
        m_logoButton->setAction({});
    } else if (m_form.hasPendingLogoChange()) {
        m_logoButton->setLabel(QStringLiteral("Save Logo"));
        m_logoButton->setIconName(QStringLiteral("save"));
        m_logoButton->setAction([this] { detach(saveLogo(), this); });
    } else {
        m_logoButton->setLabel(QStringLiteral("Upload Logo"));
        m_logoButton->setIconName(QStringLiteral("upload"));
        m_logoButton->setAction([this] { detach(pickLogo(), this); });
    }
    // A logo known only by its URL can be removed too, even though the preview shows the
    // placeholder for it.
    const bool removable = !bytes.isEmpty() || !m_form.pendingLogoUrl().isEmpty();
    m_removeLogo->setAction(removable ? KTButton::Action([this] { removeLogo(); }) : KTButton::Action());
}

QCoro::Task<> CompanyTab::pickLogo()
{
    const std::optional<QString> path = ImageFileDialog::getOpenFileName(this, QStringLiteral("Choose Company Logo"));
    if (!path || path->isEmpty())
        co_return;
    try {
        QFile file(*path);
        // Thrown inside the try so that an unreadable file is reported in the same way as a
        // failure in prepareLogoBytes.
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("This file could not be read."));
        const QByteArray prepared = prepareLogoBytes(file.readAll());
        // The empty second argument drops any earlier logo URL, so the picked picture is the only
        // pending logo.
        m_form.setPendingLogo(QString::fromLatin1(prepared.toBase64()), QString());
        m_form.showMessage(
            QStringLiteral("Company logo selected and centered into a square. Tap Save Logo to store it."));
    } catch (const std::exception &error) {
        m_form.showMessage(QStringLiteral("Logo upload failed: ") + ErrorHelper::message(error), true);
    }
}

QCoro::Task<> CompanyTab::saveLogo()
{
    if (m_savingLogo || !m_form.hasPendingLogoChange())
        co_return;
    // The tab can be destroyed while the save is awaited. The outcome is therefore kept in locals,
    // and no member is touched until this pointer has been checked.
    QPointer<CompanyTab> self(this);
    m_savingLogo = true;
    // Shows "Saving..." and withholds the button's action before the wait begins.
    refreshLogo();
    QString message;
    bool failed = false;
    try {
        // Only the logo goes: other edits in the form are not part of this save.
        const CompanySettings record =
            m_form.baseline().copyWith({.logoUrl = m_form.pendingLogoUrl(), .logoBytesBase64 = m_form.pendingLogo()});
        // A false result is not a failure: the record is kept on this computer for a later sync,
        // so the message is shown without the error flag.
        const bool reached = co_await m_form.holder().save(record);
        message = reached ? QStringLiteral("Company logo saved and synced.")
                          : QStringLiteral("Saved on this computer; will sync when the server is reachable.");
    } catch (const std::exception &error) {
        failed = true;
        message = QStringLiteral("Logo save failed: ") + ErrorHelper::message(error);
    }
    if (!self)
        co_return;
    // Cleared before refreshLogo, which would otherwise leave the button on "Saving...". After a
    // failure this also makes another attempt possible.
    m_savingLogo = false;
    refreshLogo();
    m_form.showMessage(message, failed);
}

void CompanyTab::removeLogo()
{
    // Clears both the bytes and the URL in the form only; the stored logo stays until saveLogo
    // writes the two empty values.
    m_form.setPendingLogo(QString(), QString());
    m_form.showMessage(QStringLiteral("Company logo removed. Tap Save Logo to store the change."));
}

} // namespace kestrel
