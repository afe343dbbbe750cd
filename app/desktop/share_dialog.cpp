/*
 * Builds a fixed-width dialog around one file on disk and carries out what the user picks: copy
 * it, open it, show its folder or start a mail about it. share() constructs the dialog, whose
 * constructor stacks header, actions and footer in one vertical layout, and passes it to the
 * presenter. Presenter, save picker and URL opener live in one Seams object shared by all dialogs
 * and are looked up at each call, so a replacement also reaches a dialog that is already open.
 * Failures are reported in the status label inside the dialog rather than thrown.
 */
#include "app/desktop/share_dialog.h"

#include "app/ui/material_icon.h"
#include "app/desktop/file_share_service.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// open() returns at once instead of running a nested event loop, so no caller is left to delete
// the dialog; the attribute makes closing do it.
void presentWindowModal(ShareDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QString pickSavePath(QWidget *parent, const QString &suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save as"), suggestedPath);
}

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

// The member initialisers are the real functions, so a freshly made Seams is also the default
// state that restoreDefaults() assigns.
struct Seams {
    ShareDialog::Presenter presenter = presentWindowModal;
    ShareDialog::SavePicker picker = pickSavePath;
    ShareDialog::UrlOpener opener = openWithDesktop;
};

// Created on first use and kept for the life of the program; the setters change this one object in
// place, so a test's replacement stays until it is overwritten or the defaults are restored.
Seams &seams()
{
    static Seams current;
    return current;
}

// Paints an icon at the screen's pixel density. With side 24 and ratio 1.5 the pixmap holds 36 by
// 36 pixels, while the painter still works in logical units from 0 to 24.
QPixmap iconPixmap(const QString &name, const QColor &colour, int side, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    // Must be set before the painter starts, since the painter takes its scale from the pixmap.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before the icon is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MaterialIcon::paint(painter, QRectF(0, 0, side, side), name, colour);
    return pixmap;
}

// The parent must not be null: its pixel ratio decides the resolution of the icon.
QLabel *iconLabel(const QString &name, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(iconPixmap(name, colour, side, parent->devicePixelRatioF()));
    label->setFixedSize(side, side);
    // Lets a click on the icon fall through to the button beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Uses the C locale, so the text is the same on every machine, with units of 1024: 1536 bytes read
// "1.5 kB". A file that does not exist counts as size 0.
QString fileSize(const QString &path)
{
    return QLocale::c().formattedDataSize(QFileInfo(path).size(), 1, QLocale::DataSizeTraditionalFormat);
}

// Drawn from the palette, so the active theme colours the dialog.
const char *const kStyle = R"(
#ShareDialog { background: palette(window); }
#ShareDialog, #ShareDialog QLabel, #ShareDialog QPushButton { font-family: "Inter"; }
#shareTitle { font-size: 18px; font-weight: 600; color: palette(window-text); }
#shareSubtitle { font-size: 13px; color: palette(placeholder-text); }
#shareBadge { background: palette(highlight); border-radius: 12px; }
QPushButton[shareAction="true"] {
    background: palette(base); border: 1px solid palette(midlight); border-radius: 10px; text-align: left;
}
QPushButton[shareAction="true"]:hover { border-color: palette(highlight); }
QPushButton[shareAction="true"]:pressed { background: palette(alternate-base); }
QPushButton[shareAction="true"]:focus { border: 2px solid palette(highlight); }
#shareActionTitle { font-size: 14px; font-weight: 600; color: palette(text); }
#shareActionDescription { font-size: 12px; color: palette(placeholder-text); }
#shareNote { background: palette(alternate-base); border-radius: 8px; }
#shareNoteText { font-size: 12px; color: palette(placeholder-text); }
#shareStatus { font-size: 12px; padding: 8px 10px; border-radius: 8px; background: palette(alternate-base); }
#shareStatus[failed="true"] { color: #b3261e; }
#shareLocation { font-size: 11px; color: palette(placeholder-text); }
#shareClose {
    min-width: 88px; min-height: 34px; padding: 0 16px; border-radius: 8px; font-weight: 600;
    background: palette(button); border: 1px solid palette(midlight);
}
#shareClose:hover { border-color: palette(highlight); }
)";

} // namespace

ShareDialog::ShareDialog(ShareRequest request, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("ShareDialog"));
    setWindowTitle(QStringLiteral("Share"));
    // The rules in kStyle select by object name and by the shareAction property, so a name changed
    // in the setup methods has to change there too.
    setStyleSheet(QString::fromLatin1(kStyle));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    setFont(font);
    setFixedWidth(480);

    // Has to be installed before the setup methods run, because they fetch it through layout().
    // Their order is the order from top to bottom.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(10);
    setupHeader();
    setupActions();
    setupFooter();
}

// Adds the badge, the title and a line such as "report.pdf  ·  1.5 kB". The size is read once,
// while the dialog is being built.
void ShareDialog::setupHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(14);

    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("shareBadge"));
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(iconPixmap(QStringLiteral("ios_share"), palette().color(QPalette::HighlightedText), 26,
                                devicePixelRatioF()));
    header->addWidget(badge, 0, Qt::AlignTop);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Share file"), this);
    title->setObjectName(QStringLiteral("shareTitle"));
    auto *subtitle = new QLabel(this);
    subtitle->setObjectName(QStringLiteral("shareSubtitle"));
    subtitle->setText(m_request.displayName + QStringLiteral("  ·  ") + fileSize(m_request.filePath));
    subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);

    // layout() returns the base class, which has no addLayout() or addSpacing(). The cast holds
    // because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(header);
    static_cast<QVBoxLayout *>(layout())->addSpacing(8);
}

// Each addAction() call appends its button to the dialog's layout, so the order of the calls is
// the order on screen. The note and the status line follow beneath them.
void ShareDialog::setupActions()
{
    connect(addAction(QStringLiteral("shareSaveAs"), QStringLiteral("save_alt"), QStringLiteral("Save as…"),
                      QStringLiteral("Keep a copy in a folder of your choice")),
            &QPushButton::clicked, this, &ShareDialog::saveAs);
    connect(addAction(QStringLiteral("shareOpen"), QStringLiteral("open_in_new"), QStringLiteral("Open"),
                      QStringLiteral("Open the file in its usual program")),
            &QPushButton::clicked, this, &ShareDialog::openFile);
    connect(addAction(QStringLiteral("shareShowInFolder"), QStringLiteral("folder_open"),
                      QStringLiteral("Show in folder"), QStringLiteral("See the file where it was saved")),
            &QPushButton::clicked, this, &ShareDialog::showInFolder);
    connect(addAction(QStringLiteral("shareEmail"), QStringLiteral("mail_outline"), QStringLiteral("E-mail"),
                      QStringLiteral("Start a message that says where the file is")),
            &QPushButton::clicked, this, &ShareDialog::email);

    // Said up front: a mail link cannot carry the file, so the owner attaches it.
    auto *note = new QWidget(this);
    note->setObjectName(QStringLiteral("shareNote"));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(10);
    noteRow->addWidget(iconLabel(QStringLiteral("info_outline"), palette().color(QPalette::PlaceholderText), 18, note),
                       0, Qt::AlignTop);
    auto *noteText = new QLabel(QStringLiteral("E-mail cannot attach the file for you: your mail program opens with "
                                               "the file's location in the message, and you attach it from there."),
                                note);
    noteText->setObjectName(QStringLiteral("shareNoteText"));
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    layout()->addWidget(note);

    // Starts hidden and empty, and takes no room until showStatus() fills it.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("shareStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
    layout()->addWidget(m_status);
}

// Makes a button whose face is a layout of labels, since a plain QPushButton cannot show a title
// and a description in different styles. The returned button is already in the dialog's layout;
// the caller only connects it.
QPushButton *ShareDialog::addAction(const QString &objectName, const QString &icon, const QString &title,
                                    const QString &description)
{
    auto *button = new QPushButton(this);
    button->setObjectName(objectName);
    // Matched by the QPushButton[shareAction="true"] rules, which leave the Close button alone.
    button->setProperty("shareAction", true);
    button->setCursor(Qt::PointingHandCursor);
    // The button's own text is empty, so a screen reader needs the title given separately.
    button->setAccessibleName(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    row->addWidget(iconLabel(icon, palette().color(QPalette::Highlight), 24, button), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new QLabel(title, button);
    titleLabel->setObjectName(QStringLiteral("shareActionTitle"));
    auto *descriptionLabel = new QLabel(description, button);
    descriptionLabel->setObjectName(QStringLiteral("shareActionDescription"));
    // Without this the labels would receive the mouse instead of the button they cover.
    for (QLabel *label : {titleLabel, descriptionLabel})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);

    // The button is as tall as the texts its layout holds.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    layout()->addWidget(button);
    return button;
}

// Shows the folder the file lies in, next to the Close button.
void ShareDialog::setupFooter()
{
    auto *footer = new QHBoxLayout;
    footer->setSpacing(12);
    auto *location = new QLabel(this);
    location->setObjectName(QStringLiteral("shareLocation"));
    location->setText(QStringLiteral("Saved for sharing in ")
                      + QDir::toNativeSeparators(QFileInfo(m_request.filePath).absolutePath()));
    location->setWordWrap(true);
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    footer->addWidget(location, 1);

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("shareClose"));
    // Enter triggers Close unless another button has the focus.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close, 0, Qt::AlignBottom);

    static_cast<QVBoxLayout *>(layout())->addSpacing(6);
    static_cast<QVBoxLayout *>(layout())->addLayout(footer);
}

// Finishes as soon as the presenter returns. With the default presenter that is while the dialog
// is still open, so awaiting this task does not wait for the user's choice.
QCoro::Task<> ShareDialog::share(ShareRequest request)
{
    // The active window becomes the parent, which the dialog is then modal to; it is null when no
    // window of the program is active.
    seams().presenter(new ShareDialog(std::move(request), QApplication::activeWindow()));
    co_return;
}

void ShareDialog::install()
{
    FileShareService::setShareSheet(&ShareDialog::share);
}

void ShareDialog::setPresenter(Presenter presenter)
{
    seams().presenter = std::move(presenter);
}

void ShareDialog::setSavePicker(SavePicker picker)
{
    seams().picker = std::move(picker);
}

void ShareDialog::setUrlOpener(UrlOpener opener)
{
    seams().opener = std::move(opener);
}

void ShareDialog::restoreDefaults()
{
    seams() = Seams{};
}

// Without a subject the display name serves as one. A non-empty text comes first in the body, set
// off by a blank line, and the sentence with the file's path follows.
QUrl ShareDialog::mailtoUrl(const ShareRequest &request)
{
    const QString subject = request.subject.value_or(request.displayName);
    QString body;
    if (request.text && !request.text->isEmpty())
        body = *request.text + QStringLiteral("\r\n\r\n");
    // Both values go in with a single arg() call, so a file name that itself contains "%2" is not
    // taken for a placeholder.
    body += QStringLiteral("The file \"%1\" is saved at:\r\n%2").arg(request.displayName, request.filePath);
    // Subject and body are encoded separately before joining: a bare "&" in a file name would
    // otherwise end the field, and line breaks have to travel as %0D%0A.
    return QUrl::fromEncoded(QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject)
                             + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body));
}

// Asks isHidden() rather than isVisible(), so the text is also found when the dialog itself was
// never shown, as with a replaced presenter.
QString ShareDialog::statusText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

// Suggests the display name in the user's documents folder, then copies the file in one piece
// through memory. A cancelled picker leaves everything as it was, status line included.
void ShareDialog::saveAs()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString target = seams().picker(this, documents + QLatin1Char('/') + m_request.displayName);
    if (target.isEmpty())
        return;
    QFile source(m_request.filePath);
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failure
    // part way leaves an existing target untouched.
    QSaveFile copy(target);
    // The steps run left to right and stop at the first failure. Comparing the bytes written with
    // the source's size also catches a short read, and commit() is reached only once they agree.
    const bool saved = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)
        && copy.write(source.readAll()) == source.size() && copy.commit();
    const QString shown = QDir::toNativeSeparators(target);
    if (saved)
        showStatus(QStringLiteral("Saved to %1").arg(shown), false);
    else
        showStatus(QStringLiteral("The file could not be saved to %1.").arg(shown), true);
}

// Success shows nothing here: true means only that the desktop took the URL.
void ShareDialog::openFile()
{
    if (!seams().opener(QUrl::fromLocalFile(m_request.filePath)))
        showStatus(QStringLiteral("No program could open the file."), true);
}

// Opens the containing folder as a URL of its own; the file is not selected in it.
void ShareDialog::showInFolder()
{
    if (!seams().opener(QUrl::fromLocalFile(QFileInfo(m_request.filePath).absolutePath())))
        showStatus(QStringLiteral("The folder could not be shown."), true);
}

void ShareDialog::email()
{
    if (!seams().opener(mailtoUrl(m_request)))
        showStatus(QStringLiteral("No mail program could be started."), true);
}

// Replaces the previous message, so the label holds the latest result only.
void ShareDialog::showStatus(const QString &text, bool failed)
{
    m_status->setText(text);
    m_status->setProperty("failed", failed);
    // Qt does not apply property selectors again when a property changes. Unpolishing and
    // polishing makes the [failed="true"] rule take effect, or stop applying after a later
    // success.
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
    m_status->show();
}

} // namespace kestrel
