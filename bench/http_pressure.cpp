// http_pressure: kestrel_backend's HTTP layer under clients that are large or many.
//   (1) memory: the server's resident size while 6 clients each send a 100 MB body at once, with a
//       Content-Length and then chunked (no length up front), beside its size at rest;
//   (2) idle sockets: the p50 of a one-row Data API read on its own, and again while 1,000 other
//       keep-alive connections sit open and silent.
// Run through bench/run_http_pressure.sh, which starts a stack and its fixture; the server's pid
// is read from $KESTREL_RUN_DIR/pids/backend.pid.
//
//   http_pressure --url http://127.0.0.1:PORT --apikey KEY --token JWT [--conninfo ignored]
//                 [--uploads 6] [--upload-mb 100] [--idle 1000] [--seconds 3]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ends the whole process with exit code 2. It is called only from the main thread; the upload
// threads record a failure in their own status slot instead, so one lost client doesn't stop the
// measurement.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "http_pressure: %s\n", message.c_str());
    std::exit(2);
}

// Port 0 and the empty key and token mean "not given", and main rejects them. The host has no flag
// of its own, since main accepts only a URL with this same address.
struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string apikey;
    std::string token;
    int uploads = 6;
    long uploadMb = 100;
    int idle = 1000;
    double seconds = 3;
};

// Returns a connected blocking socket that the caller must close, or throws.
int connectTo(const Options &options)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed: " + std::string(std::strerror(errno)));
    // Without this, small writes could be held back to be merged with later ones, which would
    // distort the read times.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A send or receive that stalls for 30 seconds returns an error, which sendAll and readStatus
    // report as failure, so a stuck server can't hang the run.
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    inet_pton(AF_INET, options.host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("connect() failed: " + std::string(std::strerror(errno)));
    }
    return fd;
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL matters when the
        // server closes early during an upload: the call then fails instead of raising SIGPIPE,
        // which would kill the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads one content-length framed answer; returns its status, 0 on failure.
int readStatus(int fd, std::string &buffer)
{
    // The buffer belongs to the caller and lives as long as the connection, because one receive
    // may bring bytes beyond the current answer.
    for (;;) {
        const size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 200 OK" is read from the "200".
            const int status = std::atoi(buffer.c_str() + 9);
            size_t length = 0;
            std::string head = buffer.substr(0, end);
            // Header names may come in any case, so the search runs on a lowered copy of the head.
            std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
            const size_t at = head.find("content-length:");
            // The name with its colon is 15 characters, and strtoul skips the space after it. An
            // answer without this header counts as having no body.
            if (at != std::string::npos)
                length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
            // The four extra bytes are the blank line that ends the head. With the head ending at
            // 120 and a length of 50, the answer is complete at 174 bytes.
            while (buffer.size() < end + 4 + length) {
                char chunk[65536];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return 0;
                buffer.append(chunk, static_cast<size_t>(n));
            }
            // Only this answer is removed; the next call starts at whatever follows it.
            buffer.erase(0, end + 4 + length);
            return status;
        }
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return 0;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

// Reads the kernel's VmRSS line, which is in kB. Returns -1 when the process is gone or has no
// such line.
long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Six bodies at once; the peak resident size seen while they go, and each answer's status.
void uploads(const Options &options, pid_t server, bool chunked)
{
    // The baseline is taken before any client starts. In the second, chunked run it includes
    // whatever memory the server kept from the first.
    const long idleKb = residentKb(server);
    std::atomic<long> peakKb{idleKb};
    std::atomic<bool> sending{true};
    std::thread sampler([&] {
        while (sending) {
            // The sampler is the only writer while it runs, so a separate load and store is
            // enough. A -1 from residentKb can't lower the peak, but a spike shorter than the 5 ms
            // pause can be missed.
            peakKb = std::max(peakKb.load(), residentKb(server));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const long total = options.uploadMb * 1024 * 1024;
    // Both vectors have their full size before the threads start, and each thread writes only its
    // own slot, so no lock is needed. A status of 0 means no complete answer, -1 that connecting
    // failed.
    std::vector<int> statuses(static_cast<size_t>(options.uploads), 0);
    std::vector<long> sentMb(static_cast<size_t>(options.uploads), 0);
    std::vector<std::thread> clients;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < options.uploads; ++i) {
        clients.emplace_back([&, i] {
            try {
                const int fd = connectTo(options);
                std::string head = "POST /storage/v1/object/bench/pressure-" + std::to_string(i) +
                                   ".bin HTTP/1.1\r\nHost: " + options.host + "\r\napikey: " + options.apikey +
                                   "\r\nAuthorization: Bearer " + options.token + "\r\nContent-Type: application/octet-stream\r\n";
                head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(total) + "\r\n\r\n";
                const std::string piece(64 * 1024, 'x');
                // A chunk's size is written in hexadecimal: 10000 is 65,536, the length of the
                // piece. The two must change together.
                const std::string framedPiece = "10000\r\n" + piece + "\r\n";
                long sent = 0;
                bool ok = sendAll(fd, head.data(), head.size());
                // The total is a whole number of 64 KiB pieces (100 MB is 1,600), so the loop ends
                // exactly on the promised Content-Length. A piece size that doesn't divide a
                // megabyte could overshoot it.
                while (ok && sent < total) {
                    ok = chunked ? sendAll(fd, framedPiece.data(), framedPiece.size()) : sendAll(fd, piece.data(), piece.size());
                    // Only whole pieces that went out are counted, without the chunk framing.
                    if (ok)
                        sent += static_cast<long>(piece.size());
                }
                // The empty chunk marks the end of the body; without it the server would wait for
                // more.
                if (ok && chunked)
                    sendAll(fd, "0\r\n\r\n", 5);
                std::string buffer;
                // The answer is read even after a failed send, as a server may refuse a large body
                // before all of it has arrived.
                statuses[static_cast<size_t>(i)] = readStatus(fd, buffer);
                sentMb[static_cast<size_t>(i)] = sent / (1024 * 1024);
                ::close(fd);
            } catch (const std::exception &) {
                // An exception leaving a thread's function would end the process, so it becomes a
                // status here.
                statuses[static_cast<size_t>(i)] = -1;
            }
        });
    }
    for (std::thread &client : clients)
        client.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The sampler stops only after every client has its answer, and it is joined before the peak
    // is read and before the locals it refers to go away.
    sending = false;
    sampler.join();
    std::printf("%-28s | idle %7.1f MB | peak %7.1f MB | above idle %7.1f MB | %.2f s | answers:",
                chunked ? "6 x 100 MB, chunked" : "6 x 100 MB, Content-Length", idleKb / 1024.0, peakKb / 1024.0,
                (peakKb - idleKb) / 1024.0, elapsed);
    for (size_t i = 0; i < statuses.size(); ++i)
        std::printf(" %d (%ld MB sent)", statuses[i], sentMb[i]);
    std::printf("\n");
}

// Sends one read at a time over a single keep-alive connection until the time is up and returns
// the median in milliseconds, or 0 when the time allowed no read.
double readP50Ms(const Options &options, double seconds)
{
    const int fd = connectTo(options);
    std::string buffer;
    std::vector<double> samples;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (long n = 0; std::chrono::steady_clock::now() < until; ++n) {
        // The ids run from 1 to 200 and start over: n = 199 asks for 200, and n = 200 for 1 again.
        const std::string request = "GET /rest/v1/parent?select=*&id=eq." + std::to_string(1 + n % 200) +
                                    " HTTP/1.1\r\nHost: " + options.host + "\r\napikey: " + options.apikey +
                                    "\r\nAuthorization: Bearer " + options.token + "\r\nAccept: application/json\r\n\r\n";
        // The clock starts after the request text is built and stops once the whole answer is in.
        const auto start = std::chrono::steady_clock::now();
        if (!sendAll(fd, request.data(), request.size()) || readStatus(fd, buffer) != 200)
            fail("a Data API read failed");
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ::close(fd);
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void idleSockets(const Options &options)
{
    // This must be measured before the idle sockets open, as it is the figure the crowded one is
    // divided by.
    const double alone = readP50Ms(options, options.seconds);
    std::vector<int> idle;
    for (int i = 0; i < options.idle; ++i) {
        const int fd = connectTo(options);
        // Each has been used once, as a keep-alive connection of a real client would be.
        const std::string request = "GET /health HTTP/1.1\r\nHost: " + options.host + "\r\n\r\n";
        // The answer is read to its end, so the socket has nothing left to deliver and the later
        // poll can tell silence from a close.
        std::string buffer;
        if (!sendAll(fd, request.data(), request.size()) || readStatus(fd, buffer) != 200)
            fail("an idle socket's first request failed");
        idle.push_back(fd);
    }
    const double crowded = readP50Ms(options, options.seconds);
    int stillOpen = 0;
    for (const int fd : idle) {
        pollfd entry{fd, POLLIN, 0};
        // A zero timeout makes poll answer at once. It returns 0 when nothing is pending, so the
        // connection is still open; one closed by the server reports an event and isn't counted.
        stillOpen += ::poll(&entry, 1, 0) == 0;
        ::close(fd);
    }
    std::printf("one-row read p50             | alone %.3f ms | beside %d idle sockets %.3f ms | ratio %.2f | %d still open\n",
                alone, options.idle, crowded, alone > 0 ? crowded / alone : 0.0, stillOpen);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string url;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves the loop's own index forward, so the value isn't taken for the next flag.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--url") url = next();
        else if (arg == "--apikey") options.apikey = next();
        else if (arg == "--token") options.token = next();
        else if (arg == "--conninfo") next();
        else if (arg == "--uploads") options.uploads = std::atoi(next().c_str());
        else if (arg == "--upload-mb") options.uploadMb = std::atol(next().c_str());
        else if (arg == "--idle") options.idle = std::atoi(next().c_str());
        else if (arg == "--seconds") options.seconds = std::atof(next().c_str());
        else fail("unknown argument " + arg);
    }
    if (url.rfind("http://127.0.0.1:", 0) != 0)
        fail("--url must be http://127.0.0.1:PORT");
    // The required prefix is 17 characters long, so the port's digits start there. A trailing
    // slash does no harm, because atoi stops at it.
    options.port = std::atoi(url.c_str() + 17);
    if (options.apikey.empty() || options.token.empty() || options.port <= 0)
        fail("--url, --apikey and --token are required");
    const char *run = std::getenv("KESTREL_RUN_DIR");
    if (!run)
        fail("KESTREL_RUN_DIR is not set (run through bench/run_http_pressure.sh)");
    std::ifstream pidFile(std::string(run) + "/pids/backend.pid");
    pid_t server = 0;
    // A missing or empty file leaves the pid at 0, which the check below rejects.
    pidFile >> server;
    if (server <= 0)
        fail("no backend pid in the run folder");

    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // Each idle connection takes a descriptor, and the default 1,000 come close to the common
        // soft limit of 1,024. The soft limit may be raised as far as the hard one without special
        // rights.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // The uploads come before the idle sockets, so the memory baselines don't include a thousand
    // open connections.
    uploads(options, server, false);
    uploads(options, server, true);
    idleSockets(options);
    return 0;
}
