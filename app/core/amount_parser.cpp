#include "app/core/amount_parser.h"

#include "app/core/app_exception.h"

#include <QByteArray>

#include <span>
#include <vector>

namespace kestrel {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// ASCII only: other scripts' digits are not what a rand amount is typed in.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool takeMinus(QStringView &text)
{
    if (!text.startsWith(u'-'))
        return false;
    text = trimmedBlanks(text.sliced(1));
    return true;
}

// A run of digits, a run of blanks, or a single comma or point.
struct Piece {
    enum Kind { Digits, Blanks, Comma, Point };
    Kind kind;
    QStringView text;
};

std::optional<std::vector<Piece>> piecesOf(QStringView body)
{
    std::vector<Piece> pieces;
    for (qsizetype at = 0; at < body.size();) {
        const QChar c = body[at];
        qsizetype end = at + 1;
        Piece::Kind kind;
        if (isDigit(c)) {
            kind = Piece::Digits;
            while (end < body.size() && isDigit(body[end]))
                ++end;
        } else if (isBlank(c)) {
            kind = Piece::Blanks;
            while (end < body.size() && isBlank(body[end]))
                ++end;
        } else if (c == u',') {
            kind = Piece::Comma;
        } else if (c == u'.') {
            kind = Piece::Point;
        } else {
            return std::nullopt;
        }
        pieces.push_back({kind, body.sliced(at, end - at)});
        at = end;
    }
    return pieces;
}

// A comma followed by exactly three digits and then nothing, a comma or the point.
bool groupsThousands(std::span<const Piece> pieces, size_t comma)
{
    const size_t digits = comma + 1;
    if (digits >= pieces.size() || pieces[digits].kind != Piece::Digits || pieces[digits].text.size() != 3)
        return false;
    return digits + 1 == pieces.size() || pieces[digits + 1].kind == Piece::Comma ||
           pieces[digits + 1].kind == Piece::Point;
}

// Where the decimal mark is: the point, else a single comma that does not group thousands;
// pieces.size() when there is none, nothing when the marks make no number.
std::optional<size_t> decimalMarkIn(std::span<const Piece> pieces)
{
    std::optional<size_t> point;
    std::optional<size_t> lastComma;
    int commas = 0;
    bool allCommasGroup = true;
    for (size_t at = 0; at < pieces.size(); ++at) {
        if (pieces[at].kind == Piece::Point) {
            if (point)
                return std::nullopt;
            point = at;
        } else if (pieces[at].kind == Piece::Comma) {
            ++commas;
            lastComma = at;
            allCommasGroup = allCommasGroup && groupsThousands(pieces, at);
        }
    }
    if (point)
        return point;
    if (allCommasGroup)
        return pieces.size();
    if (commas == 1)
        return lastComma;
    return std::nullopt;
}

// The digits of the whole part: one run, or a first group of one to three digits (no leading zero)
// and groups of three after it, all parted by the same kind of mark.
std::optional<QByteArray> wholeDigits(std::span<const Piece> pieces)
{
    if (pieces.empty())
        return QByteArray();
    if (pieces.size() % 2 == 0)
        return std::nullopt;
    const bool grouped = pieces.size() > 1;
    QByteArray digits;
    for (size_t at = 0; at < pieces.size(); at += 2) {
        const QStringView group = pieces[at].text;
        if (pieces[at].kind != Piece::Digits)
            return std::nullopt;
        if (grouped && (at == 0 ? group.size() > 3 || group.front() == u'0' : group.size() != 3))
            return std::nullopt;
        if (at > 0 && pieces[at - 1].kind != pieces[1].kind)
            return std::nullopt;
        digits += group.toLatin1();
    }
    return digits;
}

} // namespace

std::optional<double> parseAmount(QStringView text)
{
    QStringView body = trimmedBlanks(text);
    bool negative = takeMinus(body);
    if (body.startsWith(u'R')) {
        body = trimmedBlanks(body.sliced(1));
        if (!negative)
            negative = takeMinus(body);
    }

    const std::optional<std::vector<Piece>> pieces = piecesOf(body);
    if (!pieces)
        return std::nullopt;
    const std::span<const Piece> all(*pieces);
    const std::optional<size_t> mark = decimalMarkIn(all);
    if (!mark)
        return std::nullopt;
    const std::optional<QByteArray> whole = wholeDigits(all.first(*mark));
    if (!whole)
        return std::nullopt;
    QByteArray number = whole->isEmpty() ? QByteArray("0") : *whole;
    if (*mark < all.size()) {
        const std::span<const Piece> fraction = all.subspan(*mark + 1);
        if (fraction.size() != 1 || fraction.front().kind != Piece::Digits)
            return std::nullopt;
        number += '.' + fraction.front().text.toLatin1();
    } else if (whole->isEmpty()) {
        return std::nullopt;
    }

    // The C-locale reading of plain digits: the nearest double, whatever the machine's locale; an
    // overflow is not ok.
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return negative && value != 0 ? -value : value;
}

double requireAmount(QStringView text, const QString &fieldLabel)
{
    if (const std::optional<double> amount = parseAmount(text))
        return *amount;
    throw AppException(QStringLiteral("Enter a valid amount for %1.").arg(fieldLabel));
}

std::optional<double> optionalAmount(QStringView text, const QString &fieldLabel)
{
    if (trimmedBlanks(text).isEmpty())
        return std::nullopt;
    return requireAmount(text, fieldLabel);
}

QString amountInputText(double value)
{
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    else if (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

} // namespace kestrel
