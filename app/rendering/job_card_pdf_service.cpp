/*
 * Builds a job card as an A4 PDF and hands it to the file sharing service. prepare() turns the
 * company settings into trimmed, joined strings, small node functions make the cards, and
 * buildBytes() stacks them as blocks of a FlowDocument. The work description decides the paging:
 * buildBytes() measures the blocks above it and, when the card doesn't fit the rest of page 1, has
 * descriptionPieces() cut the text into several cards. share() awaits the finished bytes before
 * passing them on, and printOrDownload() goes through share(). The state shared between calls is
 * the last decoded signature, guarded by a mutex.
 */
#include "app/rendering/job_card_pdf_service.h"

#include "app/core/clock.h"
#include "app/desktop/file_share_service.h"
#include "platform/pdf/box_layout.h"
#include "platform/pdf/flow_document.h"

#include <QLocale>
#include <QRegularExpression>

#include <mutex>
#include <stdexcept>

namespace kestrel {

namespace {

using namespace pdf;

// Used for the left and right insets of the blocks and as the height of the empty header and
// footer, so it is the page margin on all four sides.
constexpr double kMargin = 18;
constexpr double kGap = 10;
const QColor kNavy = QColor::fromRgbF(0.06f, 0.22f, 0.44f);
const QColor kHeaderBorder = QColor::fromRgbF(0.84f, 0.88f, 0.94f);
const QColor kPale = QColor::fromRgbF(0.97f, 0.98f, 1.0f);
const QColor kCardBorder(0xE0, 0xE0, 0xE0);
const QColor kGrey(0x61, 0x61, 0x61);
const QColor kTrading(0x42, 0x42, 0x42);

// Argument order differs from the layout::style used by the invoice layouts: here bold comes
// before the colour, and line spacing before the alignment.
TextStyle style(double size, bool bold = false, QColor colour = Qt::black, double lineSpacing = 0,
                Qt::Alignment align = Qt::AlignLeft)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = colour;
    s.lineSpacing = lineSpacing;
    s.align = align;
    return s;
}

// English month names whatever the user's locale.
QString formatted(const QDateTime &moment, const QString &pattern)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(moment, pattern);
}

// Formats the moment in the zone it already carries, without converting it. Callers that want
// local time convert first, as summaryCards() does for the creation time.
QString day(const QDateTime &moment)
{
    return formatted(moment, QStringLiteral("dd MMM yyyy"));
}

NodePtr metaLine(const QString &label, const QString &value)
{
    return column({text(label, style(6.5, false, Qt::white)), text(value, style(8, true, Qt::white)), vspace(3)});
}

NodePtr labelValue(const QString &label, const QString &value)
{
    return column({text(label, style(7.0, false, kGrey)), vspace(2), text(value, style(8.6, true)), vspace(5)});
}

// The common frame for content cards. An empty title drops both the heading and its gap, which is
// how continued pieces of a description are drawn. signatureCard() subtracts this padding of 10 by
// hand, so a change here has to be made there too.
NodePtr sectionCard(NodePtr content, const QString &title)
{
    QList<NodePtr> children;
    if (!title.isEmpty())
        children << text(title, style(9, true, kNavy)) << vspace(6);
    children << std::move(content);
    return box(column(children), BoxStyle{.padding = Insets::all(10),
                                          .borderColor = kCardBorder,
                                          .borderWidth = 1,
                                          .corners = Corners::all(10)});
}

NodePtr tile(const QString &key, const QString &value)
{
    return box(column({text(key, style(6.8, false, kGrey)), vspace(3), text(value, style(8.2, true))}),
               BoxStyle{.padding = Insets::all(8), .fill = kPale, .corners = Corners::all(8)});
}

// Only an absent project name gets the fallback label.
QString projectLabel(const JobCard &card)
{
    return card.projectName ? *card.projectName : QStringLiteral("Auto-created project");
}

NodePtr infoGrid(const JobCard &card, double width)
{
    QList<std::pair<QString, QString>> tiles{
        {QStringLiteral("Project"), projectLabel(card)},
        {QStringLiteral("Worker"), card.workerName},
        {QStringLiteral("Date"), day(card.jobDate)},
        {QStringLiteral("Time"), card.timeRangeLabel()},
    };
    const std::optional<QString> duration = card.durationLabel();
    if (duration && !duration->isEmpty())
        tiles.append({QStringLiteral("Duration"), *duration});
    if (card.projectClientName && !card.projectClientName->isEmpty())
        tiles.append({QStringLiteral("Client"), *card.projectClientName});

    constexpr double kTile = 172;
    constexpr double kSpace = 8;
    // A row of n tiles has n - 1 gaps, so one gap is added to the width before dividing. On A4 the
    // width is about 559: (559 + 8) / 180 gives 3 tiles, which take 532. The lower bound of 1
    // keeps the loop below moving forward even when the width is smaller than one tile.
    const int perRow = std::max(1, int((width + kSpace) / (kTile + kSpace)));
    QList<NodePtr> rows;
    for (int i = 0; i < tiles.size(); i += perRow) {
        QList<RowItem> items;
        // The last row may be short: six tiles fill two rows of three, while four leave one tile
        // alone in the second row.
        for (int j = i; j < std::min<int>(i + perRow, int(tiles.size())); ++j) {
            if (j > i)
                items << fixedItem(hspace(kSpace), kSpace);
            items << fixedItem(tile(tiles[j].first, tiles[j].second), kTile);
        }
        if (!rows.isEmpty())
            rows << vspace(kSpace);
        rows << row(items);
    }
    return column(rows, CrossAlign::Start);
}

NodePtr descriptionText(const QString &description)
{
    return text(description, style(8.8, false, Qt::black, 2));
}

// Pieces of the description, each as long as fits its page: the first the room left on the first
// page, the others a whole page. Whitespace stays with the word before it, so joined they give the
// text back unchanged.
QStringList descriptionPieces(const QString &description, double firstRoom, double pageRoom, double cardWidth)
{
    // Each match is a word with the whitespace after it, so "Fix tap" gives "Fix " and "tap";
    // leading whitespace becomes a token of its own. The pattern can also match nothing at the end
    // of the text, and the loop drops that empty match.
    static const QRegularExpression tokenPattern(QStringLiteral("\\S*\\s*"));
    QStringList tokens;
    for (auto it = tokenPattern.globalMatch(description); it.hasNext();) {
        const QString token = it.next().captured();
        if (!token.isEmpty())
            tokens << token;
    }
    // Measures a run of tokens by building the real card around it, so padding, line wrapping and
    // any title count towards the height. Each call lays out text, which is why the search below
    // halves its range instead of adding one word at a time.
    auto heightOf = [&](qsizetype from, qsizetype to, bool titled) {
        QString piece;
        for (qsizetype i = from; i < to; ++i)
            piece += tokens[i];
        return sectionCard(descriptionText(piece), titled ? QStringLiteral("Work Description") : QString())
            ->heightFor(cardWidth);
    };
    QStringList pieces;
    qsizetype from = 0;
    double room = firstRoom;
    while (from < tokens.size()) {
        const bool titled = pieces.isEmpty();
        // The longest run that fits; at least one word, which wraps within itself when too wide.
        qsizetype lo = from + 1;
        qsizetype hi = tokens.size();
        // One token alone is too tall although this is no longer the first piece. It is taken
        // anyway: moving to yet another page would give no more room, and the loop would never
        // end.
        if (heightOf(from, lo, titled) > room && !pieces.isEmpty()) {
            hi = lo;
        } else if (heightOf(from, lo, titled) > room) {
            // Not even one line fits the first page's rest: begin on the next page.
            pieces << QString();
            room = pageRoom;
            continue;
        }
        // Binary search for the last token that still fits, relying on the height not shrinking as
        // words are added. With lo 1, hi 8 and room for six tokens it tries 5, 7 and 6. The
        // midpoint is rounded up because rounding down would stay at lo for ever once hi is lo +
        // 1.
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (heightOf(from, mid, titled) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        QString piece;
        for (qsizetype i = from; i < lo; ++i)
            piece += tokens[i];
        pieces << piece;
        from = lo;
        room = pageRoom;
    }
    // An empty description still gives one empty entry, so callers may read the first element
    // without checking.
    if (pieces.isEmpty())
        pieces << QString();
    return pieces;
}

// Sharing, printing and the preview build the same card again: the last signature is decoded once.
QImage signaturePicture(const JobCard &card)
{
    static std::mutex lock;
    static QString lastText;
    static QImage lastPicture;
    // Held during decoding as well, so two threads building the same card don't decode it twice or
    // see a text paired with another card's picture.
    const std::lock_guard<std::mutex> guard(lock);
    // An empty text is never answered from the cache. lastText starts out empty too, so a plain
    // comparison would take the initial state for a hit.
    if (card.signatureBase64.isEmpty() || card.signatureBase64 != lastText) {
        QImage picture;
        if (const std::optional<QByteArray> bytes = card.signatureBytes()) {
            picture = QImage::fromData(*bytes);
            // Bytes that don't decode stop the whole document: the exception passes through
            // signatureCard() and buildBytes() to whoever awaits the task. It is thrown before the
            // cache is written, so the previous entry stays valid and the next call tries again.
            if (picture.isNull())
                throw std::runtime_error("The signature is not a picture");
        }
        lastText = card.signatureBase64;
        lastPicture = picture;
    }
    return lastPicture;
}

NodePtr signatureCard(const JobCard &card, double cardWidth)
{
    constexpr double kBoxHeight = 140;
    const BoxStyle frame{.padding = Insets::all(6),
                         .borderColor = kCardBorder,
                         .borderWidth = 1,
                         .corners = Corners::all(8)};
    // Takes off the padding of sectionCard(), 10 on each side, and that of the frame, 6 on each
    // side. On A4 this gives about 527 by 128.
    const double innerWidth = cardWidth - 2 * 10 - 2 * 6;
    const double innerHeight = kBoxHeight - 2 * 6;
    const QImage picture = signaturePicture(card);
    NodePtr inside;
    if (!picture.isNull()) {
        // At its own pixels: line art, so neither resampled nor left to Qt's choice of JPEG.
        inside = losslessImage(picture, QSizeF(innerWidth, innerHeight));
    } else {
        const NodePtr hint = text(QStringLiteral("No digital signature captured"),
                                  style(8, false, kGrey, 0, Qt::AlignHCenter));
        const double hintHeight = hint->heightFor(innerWidth);
        // The hint is centred by hand: with a height of 10 there are 59 points above and 59 below.
        // The lower gap is computed as the remainder, so the three parts add up to innerHeight and
        // the frame is as tall as it is with a picture.
        const double above = (innerHeight - hintHeight) / 2;
        inside = column({vspace(above), hint, vspace(innerHeight - hintHeight - above)});
    }
    return sectionCard(box(inside, frame), QStringLiteral("Digital Signature"));
}

// Company data ready for print, made once per document by prepare(). An empty string or a null
// logo means that the item is left out, so the drawing code tests only for that.
struct Prepared {
    QString title;
    QString trading;
    QString address;
    QString contact;
    QString registration;
    QString bank;
    QString generated;
    QImage logo;
};

Prepared prepare(const CompanySettings &settings)
{
    Prepared p;
    // Trimmed before the test, so a name of blanks also falls back to "Company" and the heading is
    // never empty.
    p.title = settings.companyName.trimmed();
    if (p.title.isEmpty())
        p.title = QStringLiteral("Company");
    p.trading = settings.tradingName.trimmed();
    p.address = JobCardPdfService::joinNonEmpty(
        {settings.address, settings.city, settings.province, settings.postalCode, settings.country});
    p.contact = JobCardPdfService::joinNonEmpty({settings.email, settings.phone, settings.website});
    QStringList numbers;
    if (!settings.regNumber.trimmed().isEmpty())
        numbers << QStringLiteral("Reg: ") + settings.regNumber.trimmed();
    if (!settings.vatNumber.trimmed().isEmpty())
        numbers << QStringLiteral("VAT: ") + settings.vatNumber.trimmed();
    if (!settings.taxNumber.trimmed().isEmpty())
        numbers << QStringLiteral("Tax: ") + settings.taxNumber.trimmed();
    // Empty when no number is set. header() and the closing box in buildBytes() both print this
    // line and both skip it when empty.
    p.registration = JobCardPdfService::joinNonEmpty(numbers);
    p.bank = settings.bankDetailsLine();
    // The time at which the document is built, in the local zone, so building the same card twice
    // can give different bytes.
    p.generated = formatted(Clock::now().toTimeZone(Clock::localZone()), QStringLiteral("dd MMM yyyy HH:mm"));
    const QByteArray logo = settings.logoBytes();
    if (!logo.isEmpty())
        p.logo = QImage::fromData(logo);
    return p;
}

NodePtr header(const Prepared &p, const JobCard &card)
{
    QList<NodePtr> company{text(p.title, style(16, true, kNavy))};
    if (!p.trading.isEmpty())
        company << vspace(2) << text(p.trading, style(8.5, false, kTrading));
    if (!p.address.isEmpty())
        company << vspace(4) << text(p.address, style(7.8));
    if (!p.contact.isEmpty())
        company << vspace(2) << text(p.contact, style(7.8));
    if (!p.registration.isEmpty())
        company << vspace(2) << text(p.registration, style(7.2));

    const NodePtr jobBox = box(column({text(QStringLiteral("JOB CARD"), style(11, true, Qt::white)), vspace(5),
                                       metaLine(QStringLiteral("Reference"), card.id),
                                       metaLine(QStringLiteral("Job date"), day(card.jobDate)),
                                       metaLine(QStringLiteral("Generated"), p.generated)}),
                               BoxStyle{.padding = Insets::all(10), .fill = kNavy, .corners = Corners::all(10)});

    // Without a logo both its column and the 12-point gap are missing, so the company text starts
    // at the left padding. The job box keeps its 120 points in either case, and the company column
    // takes the rest and wraps.
    QList<RowItem> items;
    if (!p.logo.isNull()) {
        items << fixedItem(box(image(p.logo, QSizeF(36, 36), ImageFit::Contain),
                               BoxStyle{.padding = Insets::all(4),
                                        .borderColor = kHeaderBorder,
                                        .borderWidth = 1,
                                        .corners = Corners::all(8)}),
                           46)
              << fixedItem(hspace(12), 12);
    }
    items << flexItem(column(company, CrossAlign::Stretch)) << fixedItem(hspace(10), 10) << fixedItem(jobBox, 120);
    return box(row(items, VAlign::Top), BoxStyle{.padding = Insets::all(14),
                                                 .fill = Qt::white,
                                                 .borderColor = kHeaderBorder,
                                                 .borderWidth = 1,
                                                 .corners = Corners::all(12)});
}

NodePtr summaryCards(const JobCard &card)
{
    QList<NodePtr> project{labelValue(QStringLiteral("Project"), projectLabel(card))};
    // A missing client and one made of blanks are treated alike: both become an empty string and
    // add no line.
    const QString client = card.projectClientName.value_or(QString()).trimmed();
    if (!client.isEmpty())
        project << labelValue(QStringLiteral("Client"), client);
    project << labelValue(QStringLiteral("Worker"), card.workerName);

    QList<NodePtr> summary{labelValue(QStringLiteral("Time"), card.timeRangeLabel())};
    const std::optional<QString> duration = card.durationLabel();
    if (duration && !duration->isEmpty())
        summary << labelValue(QStringLiteral("Duration"), *duration);
    // The owner's own clock, not the server's zone.
    summary << labelValue(QStringLiteral("Created"),
                          formatted(card.createdAt.toTimeZone(Clock::localZone()), QStringLiteral("dd MMM yyyy HH:mm")));

    // Two equally flexible cards share the width around a fixed gap of 8, about 275 points each on
    // A4.
    return row({flexItem(sectionCard(column(project), QStringLiteral("Project / Client"))), fixedItem(hspace(8), 8),
                flexItem(sectionCard(column(summary), QStringLiteral("Job Summary")))});
}

// The gap above is the caller's choice: 8 when the notes follow the description inside one card, 0
// when they open a card of their own.
NodePtr notesBlock(const JobCard &card, double above)
{
    return column({vspace(above), text(QStringLiteral("Additional Notes"), style(9, true, kNavy)), vspace(4),
                   text(card.notes, style(8.4, false, Qt::black, 2))});
}

} // namespace

// The arguments are taken by value so that the coroutine owns them for as long as it runs,
// whatever the caller does with its own objects.
QCoro::Task<QByteArray> JobCardPdfService::buildBytes(CompanySettings settings, JobCard card)
{
    const Prepared p = prepare(settings);
    const QSizeF page = a4Size();
    const double width = page.width() - 2 * kMargin;
    const Insets first{kMargin, 0, kMargin, 0};
    const Insets next{kMargin, kGap, kMargin, 0};

    FlowDocument document(page);
    // Empty header and footer of margin height. pageRoom below subtracts exactly these two, so the
    // values have to stay the same.
    document.setHeader([](const PageContext &) { return vspace(kMargin); });
    document.setFooter([](const PageContext &) { return vspace(kMargin); });

    // The nodes are kept in variables because they are used twice: added as blocks here and
    // measured for the free height further down. Measuring the same nodes at the same width keeps
    // the two in step.
    const NodePtr top = header(p, card);
    const NodePtr cards = summaryCards(card);
    const NodePtr tiles = infoGrid(card, width);
    document.addBlock(top, first);
    document.addBlock(cards, next);
    document.addBlock(tiles, next);

    // The description flows on: a piece fills the first page's rest, and the following pages.
    const bool withNotes = !card.notes.trimmed().isEmpty();
    const double pageRoom = page.height() - 2 * kMargin;
    // Three gaps although only two lie between the measured blocks: the third is the one above the
    // description card. If these blocks already fill the page, the remaining room turns negative,
    // the description doesn't fit, and it is split starting from the next page.
    const double used = top->heightFor(width) + cards->heightFor(width) + tiles->heightFor(width) + 3 * kGap;
    QList<NodePtr> description{descriptionText(card.workDescription)};
    if (withNotes)
        description << notesBlock(card, 8);
    // The simple case is tried first: description and notes in one card under one title. Only when
    // that is too tall for the rest of page 1 is the text split, and the notes then follow in a
    // separate card without a title.
    const NodePtr whole = sectionCard(column(description), QStringLiteral("Work Description"));
    if (whole->heightFor(width) <= pageRoom - used) {
        document.addBlock(whole, next);
    } else {
        const QStringList pieces = descriptionPieces(card.workDescription, pageRoom - used, pageRoom, width);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // An empty first entry means that no text belongs on page 1, or that there is no
            // description at all; adding it would draw an empty card.
            if (i == 0 && pieces[i].isEmpty())
                continue;
            const bool titled = i == 0 || (i == 1 && pieces[0].isEmpty());
            document.addBlock(sectionCard(descriptionText(pieces[i]),
                                          titled ? QStringLiteral("Work Description") : QString()),
                              next);
        }
        if (withNotes)
            document.addBlock(sectionCard(notesBlock(card, 0), QString()), next);
    }

    document.addBlock(signatureCard(card, width), next);

    // Closing box with bank and registration lines. It is left out when both are empty, and the
    // small gap is added only when both are printed.
    if (!p.bank.isEmpty() || !p.registration.isEmpty()) {
        QList<NodePtr> lines;
        if (!p.bank.isEmpty())
            lines << text(p.bank, style(7.8));
        if (!p.registration.isEmpty()) {
            if (!lines.isEmpty())
                lines << vspace(2);
            lines << text(p.registration, style(7.0));
        }
        document.addBlock(box(column(lines), BoxStyle{.padding = Insets::all(10),
                                                      .fill = kPale,
                                                      .corners = Corners::all(10)}),
                          next);
    }
    PdfInfo info;
    info.title = QStringLiteral("Job Card ") + card.id;
    co_return document.toPdf(info);
}

QCoro::Task<> JobCardPdfService::share(CompanySettings settings, JobCard card)
{
    // Copies are passed because the card is needed again for the file name. If building throws,
    // the exception leaves here and nothing is shared.
    const QByteArray bytes = co_await buildBytes(settings, card);
    co_await FileShareService::shareBytes(bytes, fileName(card));
}

QCoro::Task<> JobCardPdfService::printOrDownload(CompanySettings settings, JobCard card)
{
    // Takes the same route as share(). The arguments aren't used afterwards, so they are moved
    // instead of copied.
    co_await share(std::move(settings), std::move(card));
}

QString JobCardPdfService::fileName(const JobCard &card)
{
    return QStringLiteral("Job_Card_") + card.id + QStringLiteral(".pdf");
}

// Trims each text, drops those that end up empty and joins the rest in their given order: "a ", ""
// and "b" give "a | b". With nothing left the result is an empty string, which the callers use as
// the sign to omit the line.
QString JobCardPdfService::joinNonEmpty(const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QStringLiteral(" | "));
}

} // namespace kestrel
