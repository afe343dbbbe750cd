#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QIODevice;

namespace kestrel {

// A JSON value that keeps what QJsonValue loses: the order of an object's members and the difference
// between an integer literal and a real one (1500 against 1500.0).
class JsonNode {
public:
    enum class Kind { Null, Bool, Integer, Real, Text, Array, Object };
    using Elements = std::vector<JsonNode>;
    using Members = std::vector<std::pair<QString, JsonNode>>;

    JsonNode() = default;
    static JsonNode boolean(bool value);
    static JsonNode integer(qint64 value);
    static JsonNode real(double value);
    static JsonNode text(QString value);
    static JsonNode array(Elements elements = {});
    static JsonNode object(Members members = {});
    // Qt's numbers carry no literal form: an integral double becomes an integer.
    static JsonNode fromQJson(const QJsonValue &value);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    bool toBool() const;
    qint64 toInteger() const;
    double toReal() const; // integers too
    QString toText() const; // empty unless text
    QStringView textView() const; // the same without a copy; valid while the node is
    // A scalar as plain text (an integer without a fraction); empty for null, arrays and objects.
    QString scalarText() const;

    const Elements &elements() const;
    Elements &elements();
    const Members &members() const;
    Members &members();
    const JsonNode *find(QStringView key) const;
    // Replaces the member in place, or appends it.
    void set(const QString &key, JsonNode value);
    bool remove(QStringView key);

    QJsonValue toQJson() const;

    bool operator==(const JsonNode &other) const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, Elements, Members> m_value;
};

// Our JSON text: two spaces per level, one member or element a line, ": " after keys, "[]" and "{}"
// for empty ones, UTF-8 as itself (only quotes, backslashes and control characters escaped), no line
// end after the last bracket, reals with at least one decimal.
namespace OrderedJson {
// The value, or none when the text is not one JSON value in UTF-8 (error says where).
std::optional<JsonNode> parse(QByteArrayView text, QString *error = nullptr);
QByteArray write(const JsonNode &value);
// One line without blanks, members in their own order: {"a":[1,1.5,"x"]}.
QByteArray compact(const JsonNode &value);
QByteArray quoted(QStringView text);
QByteArray number(const JsonNode &value);
// The same, appended to `out` without a copy of their own.
void appendQuoted(QByteArray &out, QStringView text);
void appendNumber(QByteArray &out, const JsonNode &value);
} // namespace OrderedJson

// Writes one JSON document piece by piece into a device, so a large document never sits whole in
// memory. Same layout as OrderedJson::write. Bytes reach the device in large chunks: call flush()
// (or let the writer go) before reading the device.
class JsonStreamWriter {
public:
    explicit JsonStreamWriter(QIODevice *out);
    ~JsonStreamWriter();
    JsonStreamWriter(const JsonStreamWriter &) = delete;
    JsonStreamWriter &operator=(const JsonStreamWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next value belongs to this member of the open object.
    void key(QStringView name);
    void value(const JsonNode &node);
    // Hands the gathered bytes to the device; false once a write to it failed.
    bool flush();
    // False once a write to the device failed (bytes not yet flushed are not counted).
    bool ok() const { return m_ok; }

private:
    void beforeValue();
    void open(char bracket, bool array);
    void close(char bracket);
    void spill();
    void writeNode(const JsonNode &node);

    struct Level {
        bool array = false;
        int count = 0;
    };
    QIODevice *m_out;
    QByteArray m_buffer;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
    bool m_ok = true;
};

} // namespace kestrel
