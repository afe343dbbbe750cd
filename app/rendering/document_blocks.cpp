/*
 * Turns one page's inputs and worked-out figures into layout nodes: labels, rows, the item table,
 * the totals with their stamp, and the signature frame. The blocks draw nothing themselves; they
 * return trees whose nodes are measured for a width first and painted into a rectangle later.
 * Figures come ready from the page data and are only formatted here, while the item rows work out
 * their own line amounts. The description node is the one custom node, and its measuring and
 * painting have to choose the same arrangement.
 */
#include "app/rendering/document_blocks.h"

#include <QPainter>

#include <algorithm>

namespace kestrel {

using namespace pdf;

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);

// Fills TextStyle by position. The parameters run in another order than the fields (align comes
// before the spacings here, last in the struct), so a change to either list must be matched in the
// braces.
TextStyle style(double size, const QColor &color, bool bold = false, Qt::Alignment align = Qt::AlignLeft,
                double letterSpacing = 0, double lineSpacing = 0)
{
    return TextStyle{size, bold, color, letterSpacing, lineSpacing, align};
}

// The picture beside the description where the column allows, above it where the column is
// narrower than the picture and a readable text (the VAT columns leave little room).
class DescriptionNode final : public Node {
public:
    // The side-by-side row has a fixed picture size and is built once. The stacked form depends on
    // the width, so it is put together while painting; both forms share the same text node.
    DescriptionNode(const QImage &picture, NodePtr text) : m_source(picture), m_text(std::move(text))
    {
        m_picture = image(picture, QSizeF(kPicture, kPicture), ImageFit::Cover, 8);
        m_beside = row({RowItem(m_picture), RowItem(hspace(kGap)), flexItem(m_text)});
    }
    double naturalWidth() const override { return kPicture + kGap + m_text->naturalWidth(); }
    // Must pick the arrangement exactly as paint does, or the reserved height and the drawing
    // disagree. Side by side needs 84 + 12 + 72 = 168. At 150 the picture goes on top, and the
    // height is 84 + 6 plus the text's height when wrapped to 150.
    double heightFor(double width) const override
    {
        if (besideFits(width))
            return m_beside->heightFor(width);
        return pictureSide(width) + kGap / 2 + m_text->heightFor(width);
    }
    void paint(QPainter &painter, const QRectF &rect) const override
    {
        if (besideFits(rect.width())) {
            m_beside->paint(painter, rect);
            return;
        }
        // A new image node is needed because the prepared one is fixed at 84. In a column 60 wide
        // the picture shrinks to 60 by 60, and the text starts 66 below the top.
        const double side = pictureSide(rect.width());
        image(m_source, QSizeF(side, side), ImageFit::Cover, 8)->paint(painter, QRectF(rect.topLeft(), QSizeF(side, side)));
        m_text->paint(painter, QRectF(rect.left(), rect.top() + side + kGap / 2, rect.width(),
                                      m_text->heightFor(rect.width())));
    }
private:
    static constexpr double kPicture = 84;
    static constexpr double kGap = 12;
    static constexpr double kLeastText = 72;
    static bool besideFits(double width) { return width >= kPicture + kGap + kLeastText; }
    static double pictureSide(double width) { return std::min(kPicture, width); }

    QImage m_source;
    NodePtr m_text;
    NodePtr m_picture;
    NodePtr m_beside;
};

} // namespace

NodePtr DocumentBlocks::secLabel(const QString &text, const QColor &color, Qt::Alignment align)
{
    return pdf::text(text, style(8, color, true, align, 1.5));
}

// The space below belongs to the returned node, so rows stack without the caller adding gaps. The
// 16 in the middle keeps label and value apart even when no width is left to spread.
NodePtr DocumentBlocks::kvRow(const QString &label, const QString &value, const QColor &valueColor,
                              const QColor &labelColor)
{
    return column({row({RowItem(pdf::text(label, style(9, labelColor))), RowItem(hspace(16)),
                        RowItem(pdf::text(value, style(9, valueColor, true, Qt::AlignRight)))},
                       VAlign::Center, MainAlign::SpaceBetween),
                   vspace(2)});
}

NodePtr DocumentBlocks::totalsRow(const QString &label, const QString &value, const QColor &valueColor,
                                  const QColor &labelColor)
{
    return column({row({RowItem(pdf::text(label, style(9, labelColor))), RowItem(hspace(12)),
                        RowItem(pdf::text(value, style(9, valueColor, true, Qt::AlignRight)))},
                       VAlign::Center, MainAlign::SpaceBetween),
                   vspace(3)});
}

// White text shows only on a dark ground; the table's accent header fill supplies it.
NodePtr DocumentBlocks::hCell(const QString &text, Qt::Alignment align)
{
    return pdf::text(text, style(8, kWhite, true, align, 1.0));
}

// Falls back to the plain text node when the line names no picture, when its path is absent from
// the fetched pictures, or when the stored image is null, so a failed download costs only the
// picture.
NodePtr DocumentBlocks::lineItemDescription(const DocPreviewItem &item, const QColor &color, double lineSpacing) const
{
    NodePtr description = pdf::text(item.description, style(10, color, false, Qt::AlignLeft, 0, lineSpacing));
    if (!item.imagePath)
        return description;
    const auto found = m_page.assets.itemImages.constFind(*item.imagePath);
    if (found == m_page.assets.itemImages.constEnd() || found->isNull())
        return description;
    return std::make_shared<DescriptionNode>(*found, description);
}

// Columns, header cells and row cells are three parallel lists, matched by position: seven entries
// without the VAT columns, nine with them. A column added or moved in one must be changed in all
// three, under the same showVatColumns condition. The null cells fill the two edge columns. The
// description is the only flexible column, so the VAT pair takes 86 + 70 = 156 from it.
std::shared_ptr<const Table> DocumentBlocks::numberedTable(const DocStyle &s, bool showVatColumns) const
{
    // The row's own inner margins (10 left and right) are edge columns, so the named columns keep
    // their widths inside them.
    QList<TableColumn> columns = {TableColumn::fixed(10),
                                  TableColumn::fixed(26, Qt::AlignHCenter),
                                  TableColumn::flex(5, Qt::AlignLeft),
                                  TableColumn::fixed(42, Qt::AlignHCenter),
                                  TableColumn::fixed(90, Qt::AlignRight)};
    TableRow header{{nullptr, hCell(QStringLiteral("#"), Qt::AlignHCenter), hCell(QStringLiteral("DESCRIPTION")),
                     hCell(QStringLiteral("QTY"), Qt::AlignHCenter), hCell(QStringLiteral("UNIT PRICE"), Qt::AlignRight)}};
    if (showVatColumns) {
        columns << TableColumn::fixed(86, Qt::AlignRight) << TableColumn::fixed(70, Qt::AlignRight);
        header.cells << hCell(QStringLiteral("EXCL.VAT"), Qt::AlignRight) << hCell(QStringLiteral("VAT"), Qt::AlignRight);
    }
    columns << TableColumn::fixed(100, Qt::AlignRight) << TableColumn::fixed(10);
    header.cells << hCell(QStringLiteral("TOTAL"), Qt::AlignRight) << nullptr;

    QList<TableRow> rows;
    rows.reserve(m_page.inputs.items.size());
    const QList<DocPreviewItem> &items = m_page.inputs.items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const DocPreviewItem &item = items[i];
        TableRow line;
        // The index starts at 0, so the first line is white and the second gets the zebra fill.
        line.fill = i % 2 == 1 ? s.zebra : kWhite;
        line.cells << nullptr << pdf::text(QString::number(i + 1), style(10, s.accent, true, Qt::AlignHCenter))
                   << lineItemDescription(item, s.darkText)
                   << pdf::text(DocumentPageData::quantity(item.quantity), style(10, s.darkText, false, Qt::AlignHCenter))
                   << pdf::text(DocumentPageData::money(item.unitPrice), style(10, s.darkText, false, Qt::AlignRight));
        if (showVatColumns) {
            line.cells << pdf::text(DocumentPageData::money(item.net()), style(10, s.darkText, false, Qt::AlignRight))
                       << pdf::text(DocumentPageData::money(item.lineVat()), style(10, s.mutedText, false, Qt::AlignRight));
        }
        // The line total includes VAT even when the VAT columns are hidden, and the document
        // discount is not taken off here. Two units at 50 with a rate of 0.15 show 100 net, 15 VAT
        // and 115 in total.
        line.cells << pdf::text(DocumentPageData::money(item.lineTotalInclVat()),
                                style(10, s.darkText, true, Qt::AlignRight))
                   << nullptr;
        rows.append(line);
    }

    TableStyle tableStyle;
    tableStyle.cellPadding = Insets{0, 8, 0, 8};
    tableStyle.headerPadding = Insets{0, 8, 0, 8};
    tableStyle.cellAlign = VAlign::Center;
    tableStyle.headerFill = s.accent;
    tableStyle.headerCorners = Corners::top(6);
    tableStyle.borderColor = s.rule;
    tableStyle.borderWidth = 1;
    tableStyle.frameCorners = Corners::all(6);
    tableStyle.closingBarColor = s.rule;
    tableStyle.closingBarWidth = 1;
    return std::make_shared<Table>(columns, header, rows, tableStyle);
}

NodePtr DocumentBlocks::totalsStamp(bool isInvoice, const DocStyle &s, double width) const
{
    const DocumentInputs &in = m_page.inputs;
    const DocumentPageData &d = m_data;
    // Payments are a matter for invoices: a quote gets no "Amount Paid" row, whatever amount its
    // inputs carry.
    const bool partial = isInvoice && d.hasPartialPayment;
    QList<NodePtr> rows;
    rows << totalsRow(QStringLiteral("Subtotal"), DocumentPageData::money(d.subtotal), s.darkText, s.mutedText);
    if (in.discountPercent > 0)
        rows << totalsRow(QStringLiteral("Discount (%1%)").arg(DocumentPageData::percent(in.discountPercent)),
                          QStringLiteral("- ") + DocumentPageData::money(d.discountAmount), s.darkText, s.mutedText);
    if (d.vatEnabled)
        rows << totalsRow(QStringLiteral("VAT"), DocumentPageData::money(d.vat), s.darkText, s.mutedText);
    if (partial)
        rows << totalsRow(QStringLiteral("Amount Paid"), QStringLiteral("- ") + DocumentPageData::money(in.amountPaid),
                          s.darkText, s.mutedText);
    // A quote shows what remains of the total after the deposit, an invoice what is still owed on
    // the deposit itself. With a total of 1000, a deposit of 300 and 100 paid, the quote shows 700
    // and the invoice 200. An invoice whose deposit is covered drops the second row.
    if (d.hasDeposit) {
        rows << totalsRow(d.depositLabel, DocumentPageData::money(d.depositAmount), s.darkText, s.mutedText);
        if (d.isQuote)
            rows << totalsRow(QStringLiteral("Balance after deposit"), DocumentPageData::money(d.balanceAfterDeposit),
                              s.darkText, s.mutedText);
        else if (d.depositBalance > 0)
            rows << totalsRow(QStringLiteral("Deposit Balance"), DocumentPageData::money(d.depositBalance), s.darkText,
                              s.mutedText);
    }
    rows << vspace(4) << rule(1, s.rule) << vspace(4);

    // Label and amount are chosen by different tests. An invoice for 1150 with 500 paid reads
    // "BALANCE DUE" 650; with 1150 paid it is no longer partial and reads "TOTAL DUE" 0. With
    // nothing paid, the full total stands beside "TOTAL DUE".
    const QString label = partial ? QStringLiteral("BALANCE DUE")
                          : isInvoice ? QStringLiteral("TOTAL DUE")
                                      : QStringLiteral("TOTAL");
    const double amount = (!isInvoice || in.amountPaid <= 0) ? d.total : d.balanceDue;
    rows << box(row({RowItem(pdf::text(label, style(10, kWhite, true, Qt::AlignLeft, 1.0))), RowItem(hspace(8)),
                     RowItem(pdf::text(DocumentPageData::money(amount), style(15, kWhite, true, Qt::AlignRight)))},
                    VAlign::Center, MainAlign::SpaceBetween),
                BoxStyle{.padding = Insets::symmetric(12, 10), .fill = s.accent, .corners = Corners::all(6)});
    return fixedWidth(column(rows), width);
}

NodePtr DocumentBlocks::sigBlock(const DocStyle &s)
{
    // Captures the style by reference, which holds because the helper is used up before this
    // function returns.
    auto signature = [&](const QString &caption) {
        return column({rule(1, s.darkText), vspace(3), pdf::text(caption, style(8, s.mutedText))});
    };
    NodePtr lines = row({flexItem(signature(QStringLiteral("Authorised Signature"))), RowItem(hspace(16)),
                         flexItem(signature(QStringLiteral("Printed Name"))), RowItem(hspace(16)),
                         flexItem(signature(QStringLiteral("Date")))});
    NodePtr inner = column({pdf::text(QStringLiteral("CLIENT ACCEPTANCE"), style(9, s.accent, true, Qt::AlignLeft, 1.5)),
                            vspace(3),
                            pdf::text(QStringLiteral("By signing below the client confirms acceptance of the stated "
                                                     "scope, pricing and validity period."),
                                      style(9, s.mutedText)),
                            vspace(18), lines});
    return box(inner, BoxStyle{.padding = Insets::all(12), .borderColor = s.accent, .borderWidth = 1.5,
                               .corners = Corners::all(6)});
}

} // namespace kestrel
