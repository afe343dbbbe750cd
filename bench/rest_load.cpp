// rest_load: a loopback load program for kestrel_backend's Data API.
//
// For each case it measures requests per second and p50/p99 latency twice, in the same run:
//   server  the HTTP request through kestrel_backend (a small blocking HTTP/1.1 client over a raw
//           socket, one keep-alive connection per thread, so Qt's own client is not measured);
//   direct  the same statements the server runs for that request, sent straight through libpq
//           (one connection per thread): the transaction, the role switch and the request claims,
//           the json_agg statement, COMMIT.
// Cases: (a) one row by id, (b) the caller's whole list with an embedded child table,
//        (c) a remote procedure. Each at 1 and at N concurrent connections (16 by default).
//        (h), only when asked for (--cases abch): GET /health, the HTTP layer without a statement.
//
// Only loopback addresses are accepted, and every loop is bounded by a time and a request count.
//
//   rest_load --url http://127.0.0.1:PORT --apikey KEY --token JWT
//             --conninfo "host=127.0.0.1 port=P dbname=kestrel user=authenticator"
//             [--seconds 5] [--concurrency 16] [--max-requests 200000] [--cases abc] [--modes server,direct]
//
// The fixture (tables parent and child, function child_count) is created by bench/run_rest_load.sh.

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string url;
    std::string apikey;
    std::string token;
    std::string conninfo;
    double seconds = 5.0;
    int concurrency = 16;
    // Shared by all threads of one measurement, not granted to each: measure() counts the requests
    // of every thread against it.
    long maxRequests = 200000; // per case, mode and concurrency: the second bound of every loop
    std::string cases = "abc";
    bool server = true;
    bool direct = true;
};

// Exit code 2 marks bad usage or setup, apart from the 1 that main returns for failed requests or
// differing answers. std::exit does not unwind the stack, so destructors of locals do not run; it
// is called only from the main thread, before a measurement has started its threads.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "rest_load: %s\n", message.c_str());
    std::exit(2);
}

// --- small helpers ----------------------------------------------------------------------------

std::string base64UrlDecode(const std::string &in)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '-' || c == '+') return 62;
        if (c == '_' || c == '/') return 63;
        return -1;
    };
    // Each character adds 6 bits and a byte leaves as soon as 8 are there. For "eyJ" the values
    // are 30, 50 and 9: after two characters the buffer is 1970, and 1970 >> 4 = 123 is '{'; the
    // third gives (126089 >> 2) & 0xff = 34, the double quote. Older bits stay in the buffer, so
    // the mask is needed.
    std::string out;
    int bits = 0;
    unsigned buffer = 0;
    for (char c : in) {
        const int v = value(c);
        // Stops at the first character outside the alphabet, which includes '=' padding. JWT
        // segments carry no padding, and leftover bits that do not fill a byte are dropped.
        if (v < 0)
            break;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// The value of a top-level string field of a flat JSON object (the JWT claims): enough here.
std::string jsonStringField(const std::string &json, const std::string &name)
{
    // The quotes are part of the search key, so "sub" does not match inside a longer name. In
    // {"sub":"42"} the key is found at 1, the colon at 6, the opening quote at 7 and the closing
    // one at 10, which gives substr(8, 2) = 42. A missing field comes back as an empty string,
    // which main tests for.
    const std::string key = "\"" + name + "\"";
    size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    at = json.find(':', at + key.size());
    if (at == std::string::npos)
        return {};
    at = json.find('"', at);
    if (at == std::string::npos)
        return {};
    const size_t end = json.find('"', at + 1);
    return end == std::string::npos ? std::string() : json.substr(at + 1, end - at - 1);
}

std::string jsonEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isLoopbackHost(const std::string &host)
{
    if (host == "localhost" || host == "::1" || host == "[::1]")
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// --- HTTP -------------------------------------------------------------------------------------

struct Endpoint {
    std::string host;
    int port = 0;
};

Endpoint parseUrl(const std::string &url)
{
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0)
        fail("--url must start with http://");
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('/'));
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos)
        fail("--url needs a port");
    Endpoint endpoint{rest.substr(0, colon), std::atoi(rest.c_str() + colon + 1)};
    // HttpConnection::open() resolves no names, it only parses a dotted address, so the one
    // accepted name is replaced here.
    if (endpoint.host == "localhost")
        endpoint.host = "127.0.0.1";
    // isLoopbackHost also accepts the IPv6 loopback, but the client opens AF_INET sockets, hence
    // the extra test for a colon. A port that is not a number becomes 0 in atoi and is refused
    // here too.
    if (!isLoopbackHost(endpoint.host) || endpoint.host.find(':') != std::string::npos || endpoint.port <= 0)
        fail("--url must name a loopback IPv4 address and a port");
    return endpoint;
}

struct HttpResponse {
    int status = 0;
    std::string body;
};

// One keep-alive HTTP/1.1 connection: send a request, read one response with a content-length.
class HttpConnection {
public:
    explicit HttpConnection(const Endpoint &endpoint)
        : m_endpoint(endpoint)
    {
    }
    ~HttpConnection() { close(); }
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // Sends the complete request text and waits for its answer, so one connection never has two
    // requests under way. The time of a reconnect falls inside the caller's sample. Throws if no
    // answer can be had.
    HttpResponse request(const std::string &bytes)
    {
        // A reused connection the server closed is opened once more; a fresh one that fails is an error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A negative descriptor means there is no connection yet, or the last response asked
            // for a close. Only an attempt on an older connection earns a second round; close()
            // below resets the descriptor, so that round opens a new socket.
            const bool fresh = m_fd < 0;
            if (fresh)
                open();
            std::optional<HttpResponse> response;
            if (sendAll(bytes))
                response = readResponse();
            if (response)
                return *response;
            // Closing also empties m_buffer; the start of a broken response must not be read as
            // the beginning of the next one.
            close();
            if (fresh)
                break;
        }
        throw std::runtime_error("HTTP request failed: " + std::string(std::strerror(errno)));
    }

private:
    void open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            throw std::runtime_error("socket() failed");
        // Without TCP_NODELAY, Nagle's algorithm may hold back a small segment until the previous
        // one is acknowledged, and that wait would show up as server latency.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // When the ten seconds run out, recv or send returns -1, so fill() or sendAll() reports
        // false and request() handles it like a lost connection.
        timeval timeout{10, 0}; // no read or write waits forever
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_endpoint.port));
        inet_pton(AF_INET, m_endpoint.host.c_str(), &address.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            close();
            throw std::runtime_error("connect() to the backend failed: " + std::string(std::strerror(errno)));
        }
        m_buffer.clear();
    }

    // May be called repeatedly: the descriptor is set to -1, so the destructor does nothing after
    // an earlier close, and request() takes -1 as the sign to open again.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_buffer.clear();
    }

    bool sendAll(const std::string &bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send may accept only part of the bytes, so the loop continues from where it stopped.
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the whole program.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    bool fill()
    {
        char chunk[65536];
        // Zero means the peer closed the connection, a negative value an error or a timeout.
        // Callers treat both alike: no more bytes will come.
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    // Returns nothing when the connection ends or times out before the response is complete, which
    // allows request() to retry. It throws for a response it can't interpret, because sending the
    // same request again would not help.
    std::optional<HttpResponse> readResponse()
    {
        size_t headerEnd;
        // Reads until the blank line that ends the headers. The limit of 1 MiB keeps a peer that
        // never sends one from filling memory.
        while ((headerEnd = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (m_buffer.size() > (1u << 20) || !fill())
                return std::nullopt;
        }
        HttpResponse response;
        if (m_buffer.compare(0, 9, "HTTP/1.1 ") != 0 && m_buffer.compare(0, 9, "HTTP/1.0 ") != 0)
            throw std::runtime_error("not an HTTP response");
        // The version prefix checked above is nine characters long, so the status code starts at
        // offset 9; atoi stops at the blank after it.
        response.status = std::atoi(m_buffer.c_str() + 9);
        size_t length = 0;
        bool closeAfter = false;
        // Starts behind the status line. The last header's line end is the first half of the blank
        // line, so line then becomes headerEnd + 2 and the loop stops.
        size_t line = m_buffer.find("\r\n") + 2;
        while (line < headerEnd) {
            const size_t next = m_buffer.find("\r\n", line);
            std::string header = m_buffer.substr(line, next - line);
            // Header names are case-insensitive, so the line is lowered before it is compared. The
            // value is lowered with it, which lets "Close" match as well.
            std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return std::tolower(c); });
            if (header.rfind("content-length:", 0) == 0)
                length = std::strtoul(header.c_str() + 15, nullptr, 10);
            else if (header.rfind("transfer-encoding:", 0) == 0)
                throw std::runtime_error("chunked responses are not read by this client");
            else if (header.rfind("connection:", 0) == 0 && header.find("close") != std::string::npos)
                closeAfter = true;
            line = next + 2;
        }
        // The 4 is the blank line itself. With headerEnd at 100 and a length of 50 the response
        // ends at byte 154. Without a content-length header the length stays 0 and the body is
        // empty.
        const size_t total = headerEnd + 4 + length;
        while (m_buffer.size() < total) {
            if (!fill())
                return std::nullopt;
        }
        response.body = m_buffer.substr(headerEnd + 4, length);
        // Removes exactly this response; bytes received beyond it stay for the next call. The body
        // has to be copied out before this and before close(), which clears the buffer.
        m_buffer.erase(0, total);
        if (closeAfter)
            close();
        return response;
    }

    Endpoint m_endpoint;
    int m_fd = -1;
    std::string m_buffer;
};

// --- libpq ------------------------------------------------------------------------------------

struct PgConnDeleter {
    // libpq wants PQfinish even for a connection that failed to open, so connectPg hands the
    // pointer to its owner before looking at the status.
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
using PgConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;

struct PgResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

PgConnPtr connectPg(const std::string &conninfo)
{
    PgConnPtr connection(PQconnectdb(conninfo.c_str()));
    // The error text belongs to the connection; it is copied into the exception before unwinding
    // frees the connection.
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection.get()));
    return connection;
}

// Text parameters and text results, as the server sends them; unprepared, as a client written by
// hand would (the server prepares the texts it runs again and again, once per connection).
PgResultPtr execParams(PGconn *connection, const std::string &sql, const std::vector<std::string> &params = {})
{
    // The pointers borrow the strings in params, which outlive the call. Without parameter types,
    // PostgreSQL infers them from the statement, so an id passed as text is compared as the
    // column's own type. The final 0 asks for text results.
    std::vector<const char *> values;
    std::vector<int> lengths;
    for (const std::string &param : params) {
        values.push_back(param.c_str());
        lengths.push_back(static_cast<int>(param.size()));
    }
    PgResultPtr result(PQexecParams(connection, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                    lengths.data(), nullptr, 0));
    // PQexecParams returns null when it can't even allocate a result, and that counts as a fatal
    // error. Only a finished command or a row set gets through; anything else throws, and the
    // result is freed by its owner.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection));
    return result;
}

void checkConninfoIsLocal(const std::string &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string message = error ? error : "bad conninfo";
        PQfreemem(error);
        fail(message);
    }
    bool local = true;
    // The array ends with an entry whose keyword is null. Entries without a value are options the
    // string did not set, so they are skipped; this also guarantees that value[0] below exists.
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (!option->val || !*option->val)
            continue;
        const std::string keyword = option->keyword;
        const std::string value = option->val;
        // A host that begins with a slash names the directory of a Unix socket, so it is local by
        // nature.
        if (keyword == "host" && value[0] != '/' && !isLoopbackHost(value))
            local = false;
        if (keyword == "hostaddr" && !isLoopbackHost(value))
            local = false;
    }
    // Freed before fail(), which does not return; the values looked at were copied into strings.
    PQconninfoFree(options);
    if (!local)
        fail("--conninfo must name a loopback address or a socket directory");
}

// --- the cases --------------------------------------------------------------------------------

// What the caller's transaction looks like on the server: the same settings, in the same order.
struct CallerContext {
    std::string role;
    std::string claims;
    std::string sub;
    std::string email;
    std::string headers; // request.headers: what the client sent, less the credentials
};

// The third argument true limits each setting to the current transaction, so this must run between
// BEGIN and COMMIT, ahead of the measured statement. Setting role makes that statement run with
// the caller's rights instead of the login user's. $1 is used twice, for the role and for its
// claim, which is why eight settings take seven parameters.
constexpr const char *kCallerSql =
    "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true),"
    " set_config('request.jwt.claim.role', $1, true), set_config('request.jwt.claim.sub', $3, true),"
    " set_config('request.jwt.claim.email', $4, true), set_config('request.method', $5, true),"
    " set_config('request.path', $6, true), set_config('request.headers', $7, true)";

struct Case {
    char key;
    std::string title;
    std::string method; // GET or POST
    std::string path;   // with the query string
    // Target goes on the request line, query string included, while path is what direct() stores
    // in request.path. The functions take the request number, so that server and direct ask for
    // the same row when given the same n.
    std::function<std::string(long)> target;  // request target for the n-th request
    std::function<std::string(long)> body;    // request body (POST) for the n-th request
    // An empty text marks a case without a database side: main then skips both the answer check
    // and the direct run, and params is not called.
    std::string sql;                          // what the server runs for it
    std::function<std::vector<std::string>(long)> params;
    // Picks the BEGIN in direct(): read-only for the GET cases, a plain transaction for the
    // procedure call.
    bool readOnly = true;
};

// Each thread fills its own Sample, so the measured loop needs no lock; summarize() merges them
// after the threads have been joined.
struct Sample {
    std::vector<int64_t> nanos;
    long errors = 0;
    std::string firstError;
};

struct Measurement {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    long requests = 0;
    long errors = 0;
    std::string firstError;
};

Measurement summarize(std::vector<Sample> &samples, double elapsedSeconds)
{
    Measurement m;
    std::vector<int64_t> all;
    for (Sample &sample : samples) {
        all.insert(all.end(), sample.nanos.begin(), sample.nanos.end());
        m.errors += sample.errors;
        if (m.firstError.empty())
            m.firstError = sample.firstError;
    }
    m.requests = static_cast<long>(all.size());
    // Without a single success the rates stay zero, but the errors gathered above are still
    // returned. The early exit also protects all.size() - 1 below from wrapping around.
    if (all.empty())
        return m;
    std::sort(all.begin(), all.end());
    auto percentile = [&](double p) {
        // Nearest rank: the smallest sample that at least the share p of all samples does not
        // exceed. For 5 samples and p = 0.50, ceil(2.5) = 3 gives index 2, the middle one; for 150
        // and 0.99, ceil(148.5) = 149 gives index 148.
        const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(all.size())));
        return static_cast<double>(all[std::min(all.size() - 1, rank == 0 ? 0 : rank - 1)]) / 1e6;
    };
    m.perSecond = static_cast<double>(all.size()) / elapsedSeconds;
    m.p50Ms = percentile(0.50);
    m.p99Ms = percentile(0.99);
    return m;
}

// Holds what every request needs and changes nothing after construction, so all threads of
// measure() can share one Runner. Connections are passed in, one per thread.
class Runner {
public:
    Runner(const Options &options, Endpoint endpoint, CallerContext caller)
        : m_options(options)
        , m_endpoint(std::move(endpoint))
        , m_caller(std::move(caller))
    {
    }

    std::string httpRequest(const Case &c, long n) const
    {
        // The method is checked first because GET cases have no body function, and calling an
        // empty std::function throws.
        const std::string body = c.method == "POST" ? c.body(n) : std::string();
        std::string out = c.method + " " + c.target(n) + " HTTP/1.1\r\n";
        out += "Host: " + m_endpoint.host + ":" + std::to_string(m_endpoint.port) + "\r\n";
        out += "apikey: " + m_options.apikey + "\r\n";
        out += "Authorization: Bearer " + m_options.token + "\r\n";
        out += "Accept: application/json\r\n";
        out += "Connection: keep-alive\r\n";
        if (c.method == "POST") {
            out += "Content-Type: application/json\r\n";
            out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        out += "\r\n" + body;
        return out;
    }

    // One request through the server; returns the body, throws on a transport error or a non-2xx.
    std::string viaServer(HttpConnection &connection, const Case &c, long n) const
    {
        const HttpResponse response = connection.request(httpRequest(c, n));
        // Throwing here keeps refused requests out of the latency samples: a quick error page
        // would otherwise look like a fast answer. The body is cut to keep the message short.
        if (response.status < 200 || response.status >= 300)
            throw std::runtime_error("HTTP " + std::to_string(response.status) + ": " + response.body.substr(0, 300));
        return response.body;
    }

    // The same request's statements straight through libpq.
    std::string direct(PGconn *connection, const Case &c, long n) const
    {
        execParams(connection, c.readOnly ? "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY" : "BEGIN");
        try {
            const std::string path = c.path;
            execParams(connection, kCallerSql,
                       {m_caller.role, m_caller.claims, m_caller.sub, m_caller.email, c.method, path, m_caller.headers});
            PgResultPtr result = execParams(connection, c.sql, c.params(n));
            // The text is copied with its length while the result is still alive. No row, or a
            // NULL, becomes the JSON word null, so the string can be compared with the HTTP body.
            std::string json = PQntuples(result.get()) > 0 && !PQgetisnull(result.get(), 0, 0)
                                   ? std::string(PQgetvalue(result.get(), 0, 0), PQgetlength(result.get(), 0, 0))
                                   : std::string("null");
            execParams(connection, "COMMIT");
            return json;
        } catch (...) {
            // The rollback makes the connection usable for the next request. It goes through
            // PQexec directly, because execParams would throw if the rollback failed as well and
            // hide the first error.
            PQclear(PQexec(connection, "ROLLBACK"));
            throw;
        }
    }

    // The answers of both roads must be the same JSON text, or the comparison means nothing.
    bool verify(const Case &c) const
    {
        HttpConnection http(m_endpoint);
        PgConnPtr pg = connectPg(m_options.conninfo);
        for (long n = 0; n < 3; ++n) {
            const std::string server = viaServer(http, c, n);
            const std::string db = direct(pg.get(), c, n);
            if (server != db) {
                std::fprintf(stderr, "rest_load: case %c answers differ\n  server: %.300s\n  direct: %.300s\n", c.key,
                             server.c_str(), db.c_str());
                return false;
            }
        }
        return true;
    }

    // Every thread connects and warms up, reports itself ready and waits. The main thread then
    // sets the clock and releases them together, so connection setup is not measured. The threads
    // stop at the deadline or when the request count is used up, whichever comes first.
    Measurement measure(const Case &c, bool viaHttp, int concurrency) const
    {
        // Sized before the first thread starts and not resized later, so the reference each thread
        // takes to its slot stays valid.
        std::vector<Sample> samples(static_cast<size_t>(concurrency));
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<long> issued{0};
        Clock::time_point start;
        Clock::time_point deadline;
        std::vector<std::thread> threads;
        // The extra 1 covers the remainder of the division: 200000 requests over 16 threads allow
        // 12501 each, a little more than needed together, and the shared counter enforces the
        // exact total.
        const long perThreadCap = m_options.maxRequests / concurrency + 1;
        for (int t = 0; t < concurrency; ++t) {
            threads.emplace_back([&, t] {
                Sample &sample = samples[static_cast<size_t>(t)];
                // Reserved ahead so that the vector does not have to grow and copy inside the
                // timed loop.
                sample.nanos.reserve(static_cast<size_t>(std::min(perThreadCap, 400000L)));
                std::unique_ptr<HttpConnection> http;
                PgConnPtr pg;
                // With 1000 parents, thread 1 starts at row 919 and thread 2 at 838, since the row
                // is picked by n modulo the number of ids.
                long n = t * 7919L; // threads start at different rows
                try {
                    if (viaHttp)
                        http = std::make_unique<HttpConnection>(m_endpoint);
                    else
                        pg = connectPg(m_options.conninfo);
                    // Warm up: the connection opened, the statement planned once.
                    for (int i = 0; i < 20; ++i, ++n)
                        viaHttp ? (void)viaServer(*http, c, n) : (void)direct(pg.get(), c, n);
                } catch (const std::exception &error) {
                    sample.errors++;
                    sample.firstError = error.what();
                }
                // Also reached after a failed warm-up; otherwise the main thread would wait its
                // full 30 seconds for this one.
                ++ready;
                // The acquire here pairs with the release store in the main thread, so the start
                // time and deadline written before that store are visible once the loop ends.
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                if (!sample.firstError.empty())
                    return;
                for (long i = 0; i < perThreadCap; ++i, ++n) {
                    const auto before = Clock::now();
                    // fetch_add returns the count before the increment: with a limit of 3, the
                    // values 0, 1 and 2 pass and 3 stops. A request begun just before the deadline
                    // still runs to its end.
                    if (before >= deadline || issued.fetch_add(1, std::memory_order_relaxed) >= m_options.maxRequests)
                        break;
                    try {
                        viaHttp ? (void)viaServer(*http, c, n) : (void)direct(pg.get(), c, n);
                        sample.nanos.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count());
                    } catch (const std::exception &error) {
                        if (sample.firstError.empty())
                            sample.firstError = error.what();
                        // A single failure does not stop the thread, but the 101st does, so a
                        // broken backend ends the measurement early.
                        if (++sample.errors > 100)
                            break;
                    }
                }
            });
        }
        // The wait is limited so that a thread stuck in its connection can't block the start for
        // good; after 30 seconds the run begins with those that are ready.
        const auto readyBy = Clock::now() + std::chrono::seconds(30);
        while (ready.load() < concurrency && Clock::now() < readyBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        start = Clock::now();
        deadline = start + std::chrono::microseconds(static_cast<long>(m_options.seconds * 1e6));
        go.store(true, std::memory_order_release);
        for (std::thread &thread : threads)
            thread.join();
        // Taken after the joins, so requests that finish past the deadline are divided by the time
        // they really took, not by the nominal seconds.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        return summarize(samples, elapsed);
    }

private:
    // A reference, not a copy: the Options object must outlive the Runner, as the one in main
    // does.
    const Options &m_options;
    Endpoint m_endpoint;
    CallerContext m_caller;
};

Options parseArguments(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the value, so the loop does not read it as the next option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--url") options.url = next();
        else if (arg == "--apikey") options.apikey = next();
        else if (arg == "--token") options.token = next();
        else if (arg == "--conninfo") options.conninfo = next();
        else if (arg == "--seconds") options.seconds = std::atof(next().c_str());
        else if (arg == "--concurrency") options.concurrency = std::atoi(next().c_str());
        else if (arg == "--max-requests") options.maxRequests = std::atol(next().c_str());
        else if (arg == "--cases") options.cases = next();
        else if (arg == "--modes") {
            const std::string modes = next();
            options.server = modes.find("server") != std::string::npos;
            options.direct = modes.find("direct") != std::string::npos;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: rest_load --url http://127.0.0.1:PORT --apikey KEY --token JWT --conninfo CONNINFO\n"
                        "                 [--seconds 5] [--concurrency 16] [--max-requests 200000] [--cases abc]\n"
                        "                 [--modes server,direct]\n");
            std::exit(0);
        } else {
            fail("unknown argument " + arg);
        }
    }
    if (options.url.empty() || options.apikey.empty() || options.token.empty() || options.conninfo.empty())
        fail("--url, --apikey, --token and --conninfo are required (see --help)");
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // Text that is no number becomes 0 and fails here or in the checks below.
    if (!(options.seconds > 0 && options.seconds <= 600))
        fail("--seconds must be in (0, 600]");
    if (options.concurrency < 1 || options.concurrency > 256)
        fail("--concurrency must be in [1, 256]");
    if (options.maxRequests < 1 || options.maxRequests > 10000000)
        fail("--max-requests must be in [1, 10000000]");
    if (!options.server && !options.direct)
        fail("--modes needs server, direct or both");
    return options;
}

// The machine's load, printed with the table: numbers taken on a busy machine read differently.
std::string loadAverage()
{
    std::FILE *file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return "unknown";
    char buffer[128] = {};
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    std::string text = read ? buffer : "unknown";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string fmt(double value, int precision)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    return buffer;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseArguments(argc, argv);
    const Endpoint endpoint = parseUrl(options.url);
    checkConninfoIsLocal(options.conninfo);

    // The caller as the server sees it: the token's claims, role, subject and e-mail.
    const size_t dot1 = options.token.find('.');
    // If there is no first dot, dot1 + 1 wraps to 0 and this search fails as well, so testing both
    // afterwards is enough.
    const size_t dot2 = options.token.find('.', dot1 + 1);
    if (dot1 == std::string::npos || dot2 == std::string::npos)
        fail("--token is not a JWT");
    CallerContext caller;
    // The claims are the middle of the three segments: in "aa.bb.cc" the dots are at 2 and 5, so
    // substr(3, 2) takes "bb".
    caller.claims = base64UrlDecode(options.token.substr(dot1 + 1, dot2 - dot1 - 1));
    caller.role = jsonStringField(caller.claims, "role");
    caller.sub = jsonStringField(caller.claims, "sub");
    caller.email = jsonStringField(caller.claims, "email");
    if (caller.role != "authenticated" || caller.sub.empty())
        fail("--token must be an authenticated user's access token");
    caller.headers = "{\"accept\":\"application/json\",\"connection\":\"keep-alive\",\"host\":\"" +
                     jsonEscape(endpoint.host + ":" + std::to_string(endpoint.port)) + "\"}";

    // The caller's parents, read once as the caller: the ids case (a) and (c) walk through.
    std::vector<std::string> parentIds;
    {
        // The inner block closes this connection before the measurements, so it does not sit
        // beside the ones being timed.
        PgConnPtr pg = connectPg(options.conninfo);
        execParams(pg.get(), "BEGIN");
        execParams(pg.get(), kCallerSql, {caller.role, caller.claims, caller.sub, caller.email, "GET", "/", "{}"});
        PgResultPtr ids = execParams(pg.get(), "SELECT id FROM public.parent ORDER BY id");
        execParams(pg.get(), "COMMIT");
        for (int row = 0; row < PQntuples(ids.get()); ++row)
            parentIds.emplace_back(PQgetvalue(ids.get(), row, 0));
    }
    // Needed for more than the message: idFor below divides by the number of ids.
    if (parentIds.empty())
        fail("the caller sees no rows of public.parent: create the fixture first (bench/run_rest_load.sh)");
    // The ids are walked in a circle, so n may grow without limit. The reference it returns stays
    // valid because parentIds is not changed after this.
    auto idFor = [&parentIds](long n) -> const std::string & { return parentIds[static_cast<size_t>(n) % parentIds.size()]; };

    // The SQL below is what the server's statement builder writes for these requests, text for text
    // (its aliases, its json_agg, its three result columns).
    std::vector<Case> cases;
    cases.push_back(Case{
        'a', "(a) one row by id", "GET", "/rest/v1/parent",
        [&](long n) { return "/rest/v1/parent?id=eq." + idFor(n); }, nullptr,
        "SELECT coalesce(json_agg(_r), '[]')::text, count(*), NULL::bigint FROM (SELECT t0.* FROM \"public\".\"parent\" t0"
        " WHERE t0.\"id\" = $1) _r",
        [&](long n) { return std::vector<std::string>{idFor(n)}; }, true});
    // Every request asks for the same list, so n is ignored. The inner coalesce gives a parent
    // without children an empty array instead of null, and the outer one does so for an empty
    // list.
    cases.push_back(Case{
        'b', "(b) " + std::to_string(parentIds.size()) + " rows + child(*)", "GET", "/rest/v1/parent",
        [](long) { return std::string("/rest/v1/parent?select=*,child(*)"); }, nullptr,
        "SELECT coalesce(json_agg(_r), '[]')::text, count(*), NULL::bigint FROM (SELECT t0.*, (SELECT coalesce(json_agg(_e2),"
        " '[]') FROM (SELECT t1.* FROM \"public\".\"child\" t1 WHERE t1.\"parent_id\" = t0.\"id\") _e2) AS \"child\" FROM"
        " \"public\".\"parent\" t0) _r",
        [](long) { return std::vector<std::string>{}; }, true});
    // The HTTP body and the statement's $1 are the same JSON text. The id goes in without quotes,
    // as a JSON number, and json_to_record turns it into the bigint argument.
    cases.push_back(Case{
        'c', "(c) rpc child_count", "POST", "/rest/v1/rpc/child_count",
        [](long) { return std::string("/rest/v1/rpc/child_count"); },
        [&](long n) { return "{\"p_parent_id\":" + idFor(n) + "}"; },
        "SELECT to_json(_v)::text, 1, NULL::bigint FROM json_to_record($1::json) AS _a(\"p_parent_id\" bigint) CROSS JOIN"
        " LATERAL \"public\".\"child_count\"(\"p_parent_id\" := _a.\"p_parent_id\") AS _v",
        [&](long n) { return std::vector<std::string>{"{\"p_parent_id\":" + idFor(n) + "}"}; }, false});

    // Not in the default set: the HTTP layer alone (no statement), to tell its cost from the database's.
    cases.push_back(Case{'h', "(h) GET /health, no SQL", "GET", "/health", [](long) { return std::string("/health"); },
                         nullptr, std::string(), nullptr, true});

    Runner runner(options, endpoint, caller);
    std::printf("rest_load: %s, %zu parent rows visible to the caller, %.1f s per measurement (at most %ld requests)\n",
                options.url.c_str(), parentIds.size(), options.seconds, options.maxRequests);
    std::printf("rest_load: %u CPUs, load average at start: %s\n", std::thread::hardware_concurrency(), loadAverage().c_str());
    // Progress goes to stderr, so the heading is flushed to appear before it when stdout is
    // redirected and therefore buffered.
    std::fflush(stdout);

    struct Row {
        std::string title;
        int connections;
        std::optional<Measurement> server;
        std::optional<Measurement> direct;
    };
    std::vector<Row> rows;
    bool allMatched = true;
    for (const Case &c : cases) {
        if (options.cases.find(c.key) == std::string::npos)
            continue;
        const bool hasDirect = !c.sql.empty();
        if (options.server && options.direct && hasDirect) {
            try {
                // verify stands on the left of && so that it runs even after an earlier case has
                // differed; the other way round, later cases would go unchecked.
                allMatched = runner.verify(c) && allMatched;
            } catch (const std::exception &error) {
                std::fprintf(stderr, "rest_load: case %c could not be checked: %s\n", c.key, error.what());
                allMatched = false;
            }
        }
        // One connection is the base level; the second is added only if it differs, so
        // --concurrency 1 does not measure the same thing twice.
        std::vector<int> levels{1};
        if (options.concurrency != 1)
            levels.push_back(options.concurrency);
        for (int connections : levels) {
            Row row{c.title, connections, std::nullopt, std::nullopt};
            // The two roads run one after the other, so they do not compete for the processors.
            if (options.server)
                row.server = runner.measure(c, true, connections);
            if (options.direct && hasDirect)
                row.direct = runner.measure(c, false, connections);
            for (const auto &[name, m] : {std::pair{"server", row.server}, std::pair{"direct", row.direct}}) {
                if (m && m->errors)
                    std::fprintf(stderr, "rest_load: %s %s x%d: %ld errors, first: %s\n", c.title.c_str(), name, connections,
                                 m->errors, m->firstError.c_str());
            }
            std::fprintf(stderr, "rest_load: measured %s x%d\n", c.title.c_str(), connections);
            rows.push_back(std::move(row));
        }
    }

    std::printf("\n%-28s %5s | %10s %8s %8s | %10s %8s %8s | %8s %10s\n", "case", "conns", "server/s", "p50 ms", "p99 ms",
                "direct/s", "p50 ms", "p99 ms", "ratio", "p50 +ms");
    std::printf("%s\n", std::string(121, '-').c_str());
    for (const Row &row : rows) {
        // A mode that was not run yields 28 blanks, the width of the three printed columns, which
        // keeps the table aligned.
        auto cells = [](const std::optional<Measurement> &m) {
            if (!m)
                return std::string(10 + 1 + 8 + 1 + 8, ' ');
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%10.0f %8.3f %8.3f", m->perSecond, m->p50Ms, m->p99Ms);
            return std::string(buffer);
        };
        std::string ratio = "-";
        std::string overhead = "-";
        // Needs both sides and a direct rate above zero, else the dash stays. With 2000 requests a
        // second through the server and 5000 direct, the ratio is 0.40; a p50 of 0.500 against
        // 0.200 ms gives 0.300.
        if (row.server && row.direct && row.direct->perSecond > 0) {
            ratio = fmt(row.server->perSecond / row.direct->perSecond, 2);
            overhead = fmt(row.server->p50Ms - row.direct->p50Ms, 3);
        }
        std::printf("%-28s %5d | %s | %s | %8s %10s\n", row.title.c_str(), row.connections, cells(row.server).c_str(),
                    cells(row.direct).c_str(), ratio.c_str(), overhead.c_str());
    }
    std::printf("\nratio = server req/s / direct libpq req/s; p50 +ms = server p50 - direct p50.\n");
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    if (!allMatched)
        std::printf("WARNING: the server's and libpq's answers differed (see above); the comparison is not like for like.\n");

    long errors = 0;
    for (const Row &row : rows)
        errors += (row.server ? row.server->errors : 0) + (row.direct ? row.direct->errors : 0);
    // Success needs both: no failed request in any row and equal answers wherever they were
    // compared. A script can therefore rely on the exit code without reading the table.
    return errors == 0 && allMatched ? 0 : 1;
}
