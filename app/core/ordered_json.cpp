/*
 * Parses JSON text into a tree of nodes that keeps object members in their written order and whole
 * numbers apart from fractions, and writes such trees back as text. Parsing checks the UTF-8
 * first, then one recursive descent over the bytes builds the nodes. Compact output is built
 * straight into a byte array, while indented output goes through the stream writer, which gathers
 * bytes and hands them to a device in chunks. Both outputs share the same quoting and number
 * routines, so a value is spelled alike in each. Nodes can also be converted from and to Qt's own
 * JSON values.
 */
#include "app/core/ordered_json.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrel {

JsonNode JsonNode::boolean(bool value)
{
    JsonNode node;
    node.m_value = value;
    return node;
}

JsonNode JsonNode::integer(qint64 value)
{
    JsonNode node;
    node.m_value = value;
    return node;
}

JsonNode JsonNode::real(double value)
{
    JsonNode node;
    node.m_value = value;
    return node;
}

JsonNode JsonNode::text(QString value)
{
    JsonNode node;
    node.m_value = std::move(value);
    return node;
}

JsonNode JsonNode::array(Elements elements)
{
    JsonNode node;
    node.m_value = std::move(elements);
    return node;
}

JsonNode JsonNode::object(Members members)
{
    JsonNode node;
    node.m_value = std::move(members);
    return node;
}

// Recursive conversion from Qt's JSON. Undefined falls to the default branch and becomes a null
// node, as null does.
JsonNode JsonNode::fromQJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Qt has one number type, so whole values are sorted out here: 5.0 becomes Integer 5 and
        // 5.5 stays Real. The bound lies below 2^53 (about 9.007e15), up to which a double holds
        // every whole number exactly.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return integer(value.toInteger());
        return real(number);
    }
    case QJsonValue::String:
        return text(value.toString());
    case QJsonValue::Array: {
        Elements elements;
        for (const QJsonValue &element : value.toArray())
            elements.push_back(fromQJson(element));
        return array(std::move(elements));
    }
    case QJsonValue::Object: {
        Members members;
        const QJsonObject object = value.toObject();
        // QJsonObject iterates its keys sorted, so the members come in that order and not in the
        // order of any text they were read from.
        for (auto it = object.begin(); it != object.end(); ++it)
            members.emplace_back(it.key(), fromQJson(it.value()));
        return JsonNode::object(std::move(members));
    }
    default:
        return {};
    }
}

// The variant's index is the kind, so the alternatives of m_value and the enumerators of Kind must
// stay in the same order.
JsonNode::Kind JsonNode::kind() const
{
    return static_cast<Kind>(m_value.index());
}

// No conversion from other kinds: Integer 1 gives false.
bool JsonNode::toBool() const
{
    const bool *value = std::get_if<bool>(&m_value);
    return value && *value;
}

// A Real loses its fraction (2.9 gives 2); kinds that are not numbers give 0.
qint64 JsonNode::toInteger() const
{
    if (const qint64 *value = std::get_if<qint64>(&m_value))
        return *value;
    if (const double *value = std::get_if<double>(&m_value))
        return static_cast<qint64>(*value);
    return 0;
}

// An Integer beyond 2^53 may be rounded to the nearest double.
double JsonNode::toReal() const
{
    if (const double *value = std::get_if<double>(&m_value))
        return *value;
    if (const qint64 *value = std::get_if<qint64>(&m_value))
        return static_cast<double>(*value);
    return 0;
}

QString JsonNode::toText() const
{
    const QString *value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

// Avoids the copy toText() makes; the view points into this node and holds only until the node
// changes or goes away. Other kinds give an empty view.
QStringView JsonNode::textView() const
{
    const QString *value = std::get_if<QString>(&m_value);
    return value ? QStringView(*value) : QStringView();
}

// Numbers are spelled as in the JSON output, so Real 2 gives "2.0". Null, arrays and objects give
// an empty text.
QString JsonNode::scalarText() const
{
    switch (kind()) {
    case Kind::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer:
    case Kind::Real:
        return QString::fromLatin1(OrderedJson::number(*this));
    case Kind::Text:
        return toText();
    default:
        return {};
    }
}

// Other kinds give one shared empty list, so a caller can loop without checking the kind first.
const JsonNode::Elements &JsonNode::elements() const
{
    static const Elements none;
    const Elements *value = std::get_if<Elements>(&m_value);
    return value ? *value : none;
}

// Asking for the mutable list turns a node of another kind into an empty array and drops the value
// it held. The const overload leaves the node alone.
JsonNode::Elements &JsonNode::elements()
{
    if (!std::holds_alternative<Elements>(m_value))
        m_value = Elements{};
    return std::get<Elements>(m_value);
}

const JsonNode::Members &JsonNode::members() const
{
    static const Members none;
    const Members *value = std::get_if<Members>(&m_value);
    return value ? *value : none;
}

// As with the mutable elements(), a node that is no object becomes an empty one here, losing its
// value.
JsonNode::Members &JsonNode::members()
{
    if (!std::holds_alternative<Members>(m_value))
        m_value = Members{};
    return std::get<Members>(m_value);
}

// A linear search, since members are a list in written order. The first of several equal names
// wins. The pointer goes into the member list, so adding or removing members can make it dangle.
const JsonNode *JsonNode::find(QStringView key) const
{
    for (const auto &[name, value] : members())
        if (name == key)
            return &value;
    return nullptr;
}

// Replaces the first member of that name in place, so it keeps its position; a new name goes to
// the end. On a node that is no object, members() first makes it an empty object.
void JsonNode::set(const QString &key, JsonNode value)
{
    for (auto &[name, existing] : members())
        if (name == key) {
            existing = std::move(value);
            return;
        }
    members().emplace_back(key, std::move(value));
}

// Takes out every member of that name and tells whether there was one. It reads the variant
// directly because members() would turn another kind into an object.
bool JsonNode::remove(QStringView key)
{
    Members *all = std::get_if<Members>(&m_value);
    if (!all)
        return false;
    const auto before = all->size();
    std::erase_if(*all, [key](const auto &member) { return member.first == key; });
    return all->size() != before;
}

// Member order is lost, as QJsonObject sorts its keys, and of several equal names the last one
// inserted stays.
QJsonValue JsonNode::toQJson() const
{
    switch (kind()) {
    case Kind::Null:
        return QJsonValue::Null;
    case Kind::Bool:
        return toBool();
    case Kind::Integer:
        return toInteger();
    case Kind::Real:
        return toReal();
    case Kind::Text:
        return toText();
    case Kind::Array: {
        QJsonArray array;
        for (const JsonNode &element : elements())
            array.append(element.toQJson());
        return array;
    }
    case Kind::Object: {
        QJsonObject object;
        for (const auto &[name, value] : members())
            object.insert(name, value.toQJson());
        return object;
    }
    }
    return QJsonValue::Null;
}

// Strict by kind and order: Integer 1 differs from Real 1.0, and objects with the same members in
// another order are unequal.
bool JsonNode::operator==(const JsonNode &other) const
{
    return m_value == other.m_value;
}

namespace {

// Deep enough for any backup; a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// Recursive descent over one text. m_pos is the next unread byte, and each method starts on the
// first byte of its construct and leaves m_pos just behind it. An empty optional means failure;
// callers return at once, so m_pos still marks the spot when document() reports it.
class Parser {
public:
    // Keeps only a view, so the bytes must outlive the parser.
    explicit Parser(QByteArrayView text)
        : m_text(text)
    {
    }

    // Exactly one value may stand in the text, with blanks around it. `error` may be null and is
    // written only on failure.
    std::optional<JsonNode> document(QString *error)
    {
        std::optional<JsonNode> node = value(0);
        if (node) {
            skipBlanks();
            if (m_pos != m_text.size())
                node = fail("text after the value");
        }
        if (!node && error)
            *error = QStringLiteral("%1 at offset %2").arg(m_error).arg(m_pos);
        return node;
    }

private:
    // The first reason is kept, so a later call cannot replace it. The return value lets a caller
    // write `return fail(...)`.
    std::optional<JsonNode> fail(const char *why)
    {
        if (m_error.isEmpty())
            m_error = QString::fromLatin1(why);
        return std::nullopt;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // Moves on only when the whole word is there; otherwise m_pos stays, so the next alternative
    // can be tried.
    bool consume(QByteArrayView word)
    {
        if (m_text.sliced(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    std::optional<JsonNode> value(int depth)
    {
        // The outermost value has depth 0, so 257 nested arrays still pass and any value inside
        // the innermost one fails.
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        skipBlanks();
        if (m_pos >= m_text.size())
            return fail("value expected");
        const char c = m_text[m_pos];
        if (c == '{')
            return object(depth);
        if (c == '[')
            return array(depth);
        if (c == '"') {
            std::optional<QString> text = string();
            return text ? std::optional(JsonNode::text(*text)) : std::nullopt;
        }
        if (consume("true"))
            return JsonNode::boolean(true);
        if (consume("false"))
            return JsonNode::boolean(false);
        if (consume("null"))
            return JsonNode();
        // Whatever starts like no other value is tried as a number, so a stray letter is reported
        // as "bad number".
        return number();
    }

    std::optional<JsonNode> object(int depth)
    {
        ++m_pos;
        JsonNode::Members members;
        // Rows of one answer share their shape: start with room for as many members as the last one.
        members.reserve(m_lastMembers);
        skipBlanks();
        if (consume("}"))
            return JsonNode::object(std::move(members));
        while (true) {
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("member name expected");
            // Names are not checked for duplicates: each member is appended, and equal names stay
            // side by side.
            std::optional<QString> name = memberName();
            if (!name)
                return std::nullopt;
            skipBlanks();
            if (!consume(":"))
                return fail("colon expected");
            std::optional<JsonNode> member = value(depth + 1);
            if (!member)
                return std::nullopt;
            members.emplace_back(std::move(*name), std::move(*member));
            skipBlanks();
            if (consume("}")) {
                m_lastMembers = members.size();
                return JsonNode::object(std::move(members));
            }
            // After a comma the loop demands another name, so a trailing comma before the brace is
            // an error.
            if (!consume(","))
                return fail("comma or closing brace expected");
        }
    }

    std::optional<JsonNode> array(int depth)
    {
        ++m_pos;
        JsonNode::Elements elements;
        skipBlanks();
        if (consume("]"))
            return JsonNode::array(std::move(elements));
        while (true) {
            std::optional<JsonNode> element = value(depth + 1);
            if (!element)
                return std::nullopt;
            elements.push_back(std::move(*element));
            skipBlanks();
            if (consume("]"))
                return JsonNode::array(std::move(elements));
            // After a comma value() must succeed, so "[1,]" fails.
            if (!consume(","))
                return fail("comma or closing bracket expected");
        }
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads four hex digits as one UTF-16 unit: "00e9" runs through 0, 0, 14 and 14 * 16 + 9 =
    // 233. m_pos moves only when all four are valid.
    std::optional<char16_t> hex4()
    {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(m_text[m_pos + i]);
            if (digit < 0)
                return std::nullopt;
            code = code * 16 + digit;
        }
        m_pos += 4;
        return char16_t(code);
    }

    // Rows repeat the same member names: one shared copy of each keeps a large answer small.
    std::optional<QString> memberName()
    {
        const qsizetype start = m_pos + 1;
        qsizetype end = start;
        while (end < m_text.size() && m_text[end] != '"') {
            const unsigned char c = static_cast<unsigned char>(m_text[end]);
            // An escape or a control character needs the full reader. Only `end` has moved so far,
            // so string() starts over from the opening quote.
            if (c == '\\' || c < 0x20)
                return string();
            ++end;
        }
        if (end >= m_text.size())
            return string();
        const QByteArrayView raw = m_text.sliced(start, end - start);
        // The lookup uses the raw bytes, so a QString is made only the first time a name is met;
        // later ones share its data.
        auto known = m_names.constFind(raw);
        if (known == m_names.cend())
            known = m_names.insert(raw, QString::fromUtf8(raw));
        m_pos = end + 1;
        return *known;
    }

    // Copies stretches without escapes in one go and decodes each escape between them. Called with
    // m_pos on the opening quote.
    std::optional<QString> string()
    {
        ++m_pos;
        QString result;
        qsizetype runStart = m_pos;
        // A run ends only at a quote or a backslash, both ASCII, so a multi-byte character is
        // never cut in two before decoding.
        auto flushRun = [&] { result += QString::fromUtf8(m_text.sliced(runStart, m_pos - runStart)); };
        while (true) {
            if (m_pos >= m_text.size()) {
                fail("unterminated text");
                return std::nullopt;
            }
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                flushRun();
                ++m_pos;
                return result;
            }
            if (c < 0x20) {
                fail("control character in text");
                return std::nullopt;
            }
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            flushRun();
            ++m_pos;
            if (m_pos >= m_text.size()) {
                fail("unterminated escape");
                return std::nullopt;
            }
            const char escape = m_text[m_pos++];
            switch (escape) {
            case '"': result += u'"'; break;
            case '\\': result += u'\\'; break;
            case '/': result += u'/'; break;
            case 'b': result += u'\b'; break;
            case 'f': result += u'\f'; break;
            case 'n': result += u'\n'; break;
            case 'r': result += u'\r'; break;
            case 't': result += u'\t'; break;
            case 'u': {
                const std::optional<char16_t> unit = hex4();
                if (!unit) {
                    fail("bad \\u escape");
                    return std::nullopt;
                }
                // One unit per escape: a character beyond 16 bits comes as two escapes, and the
                // two appended units form its surrogate pair.
                result += QChar(*unit);
                break;
            }
            default:
                fail("bad escape");
                return std::nullopt;
            }
            // The next run begins behind the escape; otherwise its raw characters would be copied
            // as well.
            runStart = m_pos;
        }
    }

    // First walks over the characters to enforce the JSON grammar, then converts exactly that
    // stretch. from_chars ignores the locale, so the decimal sign is a point on every machine.
    std::optional<JsonNode> number()
    {
        const qsizetype start = m_pos;
        bool real = false;
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos - from;
        };
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        // Refuses a lone minus and leading zeros: "0" and "0.5" pass, "01" does not.
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0'))
            return fail("bad number");
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            real = true;
            ++m_pos;
            if (digits() == 0)
                return fail("bad number");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            real = true;
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (digits() == 0)
                return fail("bad number");
        }
        const char *first = m_text.data() + start;
        const char *last = m_text.data() + m_pos;
        // Without a point or exponent the number stays an Integer. One too large for qint64, such
        // as 9223372036854775808, falls through and becomes a Real.
        if (!real) {
            qint64 value = 0;
            const auto [end, error] = std::from_chars(first, last, value);
            if (error == std::errc() && end == last)
                return JsonNode::integer(value);
        }
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // A number too large for a double, such as 1e400, is refused instead of becoming infinity.
        if (error != std::errc() || end != last || !std::isfinite(value))
            return fail("bad number");
        return JsonNode::real(value);
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    QString m_error;
    // Keys are views into m_text, not copies.
    QHash<QByteArrayView, QString> m_names;
    // Size of the last non-empty object finished; only a hint for reserve(), so a wrong guess
    // costs no correctness.
    std::size_t m_lastMembers = 0;
};

// Index of the first byte at or above 0x80, or the size when all are ASCII.
qsizetype firstNonAscii(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Tests eight bytes at once: the mask picks the top bit of each. A hit only ends this loop,
    // and the byte loop below finds the exact position. memcpy is used because the data may not be
    // aligned for a quint64.
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return i;
    return size;
}

} // namespace

namespace OrderedJson {

// Gives the tree, or nothing with the reason in `error` when that is not null. An empty text fails
// with "value expected".
std::optional<JsonNode> parse(QByteArrayView text, QString *error)
{
    // An ASCII head is UTF-8 already; the decoder checks only from the first other byte on.
    if (const qsizetype from = firstNonAscii(text); from < text.size()) {
        // Stateless makes a sequence cut off at the end of the text an error too. The decoded text
        // is dropped; the parser works on the bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(text.sliced(from));
        if (decoder.hasError()) {
            if (error)
                *error = QStringLiteral("not UTF-8");
            return std::nullopt;
        }
    }
    // A leading byte order mark is skipped, and offsets in error messages then count from behind
    // it.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    return Parser(text).document(error);
}

QByteArray quoted(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

QByteArray number(const JsonNode &value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

// Appends to `out` so that writers can fill one buffer without a temporary per text. Quotes,
// backslashes and control characters are escaped; everything from 0x80 up goes out as UTF-8.
void appendQuoted(QByteArray &out, QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII goes over in runs; the rest of the characters one by one or through Qt.
        qsizetype run = i;
        while (run < size && units[run] < 0x80 && units[run] >= 0x20 && units[run] != u'"' && units[run] != u'\\')
            ++run;
        if (run > i) {
            const qsizetype at = out.size();
            out.resize(at + (run - i));
            // Writes straight into the grown array, as each unit here is below 0x80 and fits one
            // byte.
            char *to = out.data() + at;
            for (qsizetype k = i; k < run; ++k)
                *to++ = static_cast<char>(units[k]);
            i = run;
            continue;
        }
        const char16_t unit = units[i];
        if (unit >= 0x80) {
            // Takes the whole non-ASCII stretch at once, which keeps the two halves of a surrogate
            // pair together for toUtf8().
            qsizetype end = i + 1;
            while (end < size && units[end] >= 0x80)
                ++end;
            out += text.sliced(i, end - i).toUtf8();
            i = end;
            continue;
        }
        switch (unit) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[unit >> 4];
            out += kHex[unit & 0xF];
        }
        ++i;
    }
    out += '"';
}

// Keeps the two number kinds apart in the text, so that parse() gives back the kind that was
// written.
void appendNumber(QByteArray &out, const JsonNode &value)
{
    if (value.kind() == JsonNode::Kind::Integer) {
        // Room enough for the longest qint64, 19 digits and a minus.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value.toInteger());
        out.append(digits, result.ptr - digits);
        return;
    }
    const double real = value.toReal();
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(real)) {
        out += "null";
        return;
    }
    // The shortest digits that read back as the same double. A whole value such as 2.0 comes out
    // as "2" and gets ".0" below, or it would be parsed as an Integer; "1e+20" is a Real already.
    const QByteArray text = QByteArray::number(real, 'g', QLocale::FloatingPointShortest);
    out += text;
    if (!text.contains('.') && !text.contains('e'))
        out += ".0";
}

namespace {

// Writes without any blanks, recursing into arrays and objects. Integer and Real share the default
// branch.
void appendCompact(QByteArray &out, const JsonNode &value)
{
    switch (value.kind()) {
    case JsonNode::Kind::Null: out += "null"; return;
    case JsonNode::Kind::Bool: out += value.toBool() ? "true" : "false"; return;
    case JsonNode::Kind::Text: appendQuoted(out, value.textView()); return;
    case JsonNode::Kind::Array: {
        out += '[';
        bool first = true;
        for (const JsonNode &element : value.elements()) {
            // exchange() gives true for the first element only, so commas stand between elements
            // and not before the first.
            if (!std::exchange(first, false))
                out += ',';
            appendCompact(out, element);
        }
        out += ']';
        return;
    }
    case JsonNode::Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto &[name, member] : value.members()) {
            if (!std::exchange(first, false))
                out += ',';
            appendQuoted(out, name);
            out += ':';
            appendCompact(out, member);
        }
        out += '}';
        return;
    }
    default: appendNumber(out, value); return;
    }
}

} // namespace

QByteArray compact(const JsonNode &value)
{
    QByteArray out;
    appendCompact(out, value);
    return out;
}

QByteArray write(const JsonNode &value)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer needs its own scope: its destructor flushes the last bytes into the buffer,
        // which must happen before `bytes` is returned.
        JsonStreamWriter writer(&buffer);
        writer.value(value);
    }
    return bytes;
}

} // namespace OrderedJson

namespace {

// Bytes gather up to this size before they go to the device in one write.
constexpr qsizetype kWriteChunk = 256 * 1024;

} // namespace

// Does not own the device, which must stay open and alive until the writer is destroyed.
JsonStreamWriter::JsonStreamWriter(QIODevice *out)
    : m_out(out)
{
    // The spare 4096 bytes let the buffer pass the chunk size a little before spill() empties it,
    // without growing.
    m_buffer.reserve(kWriteChunk + 4096);
}

// The result is lost here; a caller that must know whether all bytes were written calls flush()
// itself before.
JsonStreamWriter::~JsonStreamWriter()
{
    flush();
}

// A short or failed write clears m_ok for good. From then on nothing more reaches the device,
// gathered bytes are dropped, and each flush() returns false.
bool JsonStreamWriter::flush()
{
    if (m_ok && !m_buffer.isEmpty() && m_out->write(m_buffer.constData(), m_buffer.size()) != m_buffer.size())
        m_ok = false;
    // resize(0) keeps the reserved memory for the next chunk, which clear() would release.
    m_buffer.resize(0);
    return m_ok;
}

void JsonStreamWriter::spill()
{
    if (m_buffer.size() >= kWriteChunk)
        flush();
}

// Puts the separator in front of whatever comes next. Behind a key there is none, as the value
// stays on the key's line, and at the top level there is none either. Elsewhere it is a comma from
// the second entry on, a new line and two spaces per open level: four spaces inside an array
// within an object.
void JsonStreamWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty())
        return;
    Level &level = m_levels.back();
    if (level.count++ > 0)
        m_buffer += ',';
    m_buffer += '\n';
    m_buffer.append(qsizetype(2 * m_levels.size()), ' ');
}

// The separator belongs to the enclosing level, so it is written before the new level is pushed.
void JsonStreamWriter::open(char bracket, bool array)
{
    beforeValue();
    m_buffer += bracket;
    m_levels.push_back(Level{array, 0});
}

// Needs a matching open call, since it takes the last level off the stack.
void JsonStreamWriter::close(char bracket)
{
    const bool any = m_levels.back().count > 0;
    m_levels.pop_back();
    // The level is already popped, so the bracket lines up with the line that opened it. An empty
    // container stays on one line as "{}" or "[]".
    if (any) {
        m_buffer += '\n';
        m_buffer.append(qsizetype(2 * m_levels.size()), ' ');
    }
    m_buffer += bracket;
    spill();
}

void JsonStreamWriter::beginObject()
{
    open('{', false);
}

void JsonStreamWriter::endObject()
{
    close('}');
}

void JsonStreamWriter::beginArray()
{
    open('[', true);
}

void JsonStreamWriter::endArray()
{
    close(']');
}

// Must be followed by exactly one value, an object or an array. The key itself counts as the entry
// of its object, and m_afterKey keeps the value from being counted and separated again.
void JsonStreamWriter::key(QStringView name)
{
    beforeValue();
    OrderedJson::appendQuoted(m_buffer, name);
    m_buffer += ": ";
    m_afterKey = true;
}

// Can be mixed with the begin, end and key calls, so a large document can be written piece by
// piece without holding its whole tree.
void JsonStreamWriter::value(const JsonNode &node)
{
    writeNode(node);
    spill();
}

// Containers go through the public begin and end calls and return early, because those already
// write the separator; a second beforeValue() would add another. Each closed container may spill,
// so a large tree does not gather in memory as text.
void JsonStreamWriter::writeNode(const JsonNode &node)
{
    switch (node.kind()) {
    case JsonNode::Kind::Array:
        beginArray();
        for (const JsonNode &element : node.elements())
            writeNode(element);
        endArray();
        return;
    case JsonNode::Kind::Object:
        beginObject();
        for (const auto &[name, member] : node.members()) {
            key(name);
            writeNode(member);
        }
        endObject();
        return;
    default:
        break;
    }
    beforeValue();
    switch (node.kind()) {
    case JsonNode::Kind::Null: m_buffer += "null"; break;
    case JsonNode::Kind::Bool: m_buffer += node.toBool() ? "true" : "false"; break;
    case JsonNode::Kind::Text: OrderedJson::appendQuoted(m_buffer, node.textView()); break;
    default: OrderedJson::appendNumber(m_buffer, node); break;
    }
}

} // namespace kestrel
