// Starting, steering and stopping the local test data service.
#include "support/test_service.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace durv::test {

namespace {

// The constructor waits this long for the port line before it kills the child and throws.
constexpr int kStartTimeoutMs = 15000;

// Gives the word that both setFault overloads send as "mode=". The switch has no default, so a
// compiler that warns about unhandled enumerators can point at one added to ServiceFault without a
// word here.
const char* faultName(ServiceFault fault) {
    switch (fault) {
        case ServiceFault::None: return "none";
        case ServiceFault::Status404: return "status404";
        case ServiceFault::Status429: return "status429";
        case ServiceFault::Status500: return "status500";
        case ServiceFault::Status502: return "status502";
        case ServiceFault::Status503: return "status503";
        case ServiceFault::Status504: return "status504";
        case ServiceFault::Html: return "html";
        case ServiceFault::Empty: return "empty";
        case ServiceFault::Truncate: return "truncate";
        case ServiceFault::Reset: return "reset";
        case ServiceFault::Stall: return "stall";
        case ServiceFault::Chunked: return "chunked";
        case ServiceFault::Gzip: return "gzip";
        case ServiceFault::BrokenGzip: return "brokengzip";
        case ServiceFault::Large: return "large";
        case ServiceFault::Endless: return "endless";
        case ServiceFault::GzipBomb: return "gzipbomb";
        case ServiceFault::Redirect: return "redirect";
        case ServiceFault::RedirectFile: return "redirectfile";
        case ServiceFault::RedirectHost: return "redirecthost";
        case ServiceFault::NextLoop: return "nextloop";
        case ServiceFault::NextEndless: return "nextendless";
        case ServiceFault::OtherUnit: return "otherunit";
    }
    // Reached only by a value that is none of the enumerators, for instance one cast from an
    // integer.
    return "none";
}

// Percent-encodes a form value: ASCII letters, digits and "-._~" stay, any other byte becomes "%"
// and two upper-case hex digits. "a,b" gives "a%2Cb" and a space gives "%20", not "+". An "&" or
// "=" inside a value therefore cannot split the form body.
std::string formEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // std::isalnum is undefined for negative values, and a negative char would also index
        // outside the hex table below.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: a comma is 0x2C, so c >> 4 is 2 and c & 15 is 12, which gives "2C".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A file descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        // A failed socket() leaves -1 here, which must not be closed.
        if (fd >= 0) ::close(fd);
    }
    // Two copies would close the same number twice, and the second close could hit a descriptor
    // opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Reads the first line the child writes (its port), waiting at most the timeout.
std::string readFirstLine(int fd, int timeoutMs) {
    std::string line;
    // One fixed deadline for the whole line, so a line arriving in pieces cannot stretch the wait.
    // The steady clock keeps it independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("the test service did not start in time");
        pollfd p{fd, POLLIN, 0};
        // A timeout (0) and an interrupted or failed poll (-1) both go round again, and the
        // deadline check above decides whether to go on.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // End of file means that no process holds the write end any more: the child ended, or its
        // exec failed, before a whole line came.
        if (n <= 0) throw std::runtime_error("the test service ended before it was listening");
        line.append(buf, static_cast<std::size_t>(n));
    }
    // A read may bring more than the line; what follows the line break is dropped.
    return line.substr(0, line.find('\n'));
}

}  // namespace

std::filesystem::path TestService::defaultFixturesDir() { return sourceDir() / "tests" / "service" / "fixtures"; }

// Forks, runs the service with its standard output on a pipe, and blocks until the port arrives as
// the first line there. After that the service can be reached, so a test may send requests as soon
// as the constructor returns. Any failure throws and leaves no child behind.
TestService::TestService(const std::filesystem::path& fixturesDir, std::vector<std::string> arguments) {
    // The path strings are made before the fork; the argument list in the child points into them
    // and needs them alive until the exec.
    const std::string script = (sourceDir() / "tests" / "service" / "durv_service.py").string();
    const std::string fixtures = fixturesDir.string();
    int out[2];
    // Close-on-exec keeps both pipe ends out of the service and out of other programs the tests
    // start. The copy that dup2 puts on standard output does not inherit the flag and so survives
    // the exec.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Closed when the constructor ends, normally or by an exception. Nothing reads the service's
    // standard output after the port line.
    Fd readEnd(out[0]);
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(out[1]);
        // The write end has no Fd to own it, so it is closed by hand before this throw; the read
        // end closes itself.
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // The service must not outlive a test program that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died between the fork and the prctl, in which case the death signal
        // would not come. A changed parent id shows this, and the child gives up.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        // By convention the first entry is the program itself; the caller's arguments follow the
        // fixture folder.
        std::vector<const char*> argv = {DURV_PYTHON3, script.c_str(), "--fixtures", fixtures.c_str()};
        for (const std::string& a : arguments) argv.push_back(a.c_str());
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(DURV_PYTHON3, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has just closed its own copy of the write end. While it stayed open, a dead child
    // would not show as end of file and the wait would run to the full timeout.
    try {
        // A first line that does not begin with a number makes std::stoi throw, which ends in the
        // same clean-up as a timeout.
        port_ = std::stoi(readFirstLine(readEnd.fd, kStartTimeoutMs));
    } catch (...) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The destructor does not run for an object whose constructor throws, so the child has
        // been killed and reaped here.
        throw;
    }
    const bool tls = std::find(arguments.begin(), arguments.end(), "--tls") != arguments.end();
    baseUrl_ = (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

// Asks the service to end with SIGTERM and looks up to 50 times, 20 ms apart, so for about one
// second. A service that is still running then is killed, and the last wait blocks until it has
// been reaped.
TestService::~TestService() {
    // kill() takes 0 as the caller's own process group and -1 as every process it may signal, so
    // such an id must not reach it.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        // With WNOHANG the call returns 0 while the child runs and its id once it has ended, which
        // also reaps it.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

// Sends one request over plain HTTP on a fresh loopback connection and collects the raw bytes
// until the connection ends. It sets no timeout, so it returns only when the other side closes or
// resets.
HttpAnswer TestService::fetch(const std::string& method, const std::string& target, const std::string& body) const {
    Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot reach the test service");
    std::ostringstream req;
    // "Connection: close" makes the end of the connection the end of the answer, so no length or
    // chunk header has to be understood here.
    req << method << ' ' << target << " HTTP/1.1\r\nHost: 127.0.0.1:" << port_ << "\r\nConnection: close\r\n";
    if (method == "POST")
        req << "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " << body.size() << "\r\n";
    req << "\r\n" << body;
    const std::string out = req.str();
    // send() may take only part of the data, so the rest is offered again from where it stopped.
    // MSG_NOSIGNAL turns a connection closed by the service into an error return instead of a
    // SIGPIPE that would end the test program.
    for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = ::send(sock.fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("cannot write to the test service");
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buf[16384];
    // An orderly close (0) and an error such as a reset (-1) both end the loop without a throw;
    // what arrived before is kept.
    for (ssize_t n; (n = ::recv(sock.fd, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<std::size_t>(n));
    HttpAnswer answer;
    // Without a blank line the position is npos: everything received becomes the head and the body
    // stays empty.
    const auto headEnd = raw.find("\r\n\r\n");
    answer.head = raw.substr(0, headEnd);
    if (headEnd != std::string::npos) answer.body = raw.substr(headEnd + 4);
    // "HTTP/1.1 " is nine characters long, so the code starts at index 9: "HTTP/1.1 200 OK" gives
    // 200. An empty, short or foreign answer keeps status 0.
    if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() > 12) answer.status = std::atoi(raw.c_str() + 9);
    return answer;
}

// The one way the steering and counting methods below reach the service. Any status but 200 throws
// with the path and the status line, and so does 0 for an answer without a status, so a test does
// not run on with a setting that was not taken.
std::string TestService::control(const std::string& method, const std::string& path, const std::string& body) const {
    HttpAnswer answer = fetch(method, path, body);
    if (answer.status != 200)
        throw std::runtime_error("the test service refused " + path + ": " + answer.head.substr(0, answer.head.find('\r')));
    return answer.body;
}

namespace {
// A closing line break adds no empty last line: "a\nb\n" gives "a" and "b", and an empty text
// gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

std::vector<std::string> TestService::requests() const { return linesOf(control("GET", "/_control/requests")); }

// Fetches the log again about every 20 ms until a target holds the piece. The whole log is
// searched, so a request received before the call counts too.
bool TestService::waitForRequest(const std::string& piece, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        for (const auto& r : requests())
            if (r.find(piece) != std::string::npos) return true;
        // Checked after the look at the log, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> TestService::apiKeys() const { return linesOf(control("GET", "/_control/apikeys")); }

int TestService::connections() const { return std::stoi(control("GET", "/_control/connections")); }

// The answer is two numbers separated by white space, the active count first. One that is missing
// leaves its field at 0.
TestService::Streaming TestService::streaming() const {
    std::istringstream in(control("GET", "/_control/streaming"));
    Streaming s;
    in >> s.active >> s.lastSentBytes;
    return s;
}

// Sends neither "times" nor "retry_after"; the overload with FaultOptions does. An empty site goes
// out as "site=".
void TestService::setFault(ServiceFault fault, const std::string& site, std::int64_t largeSize) {
    control("POST", "/_control/fault",
            std::string("mode=") + faultName(fault) + "&site=" + formEncode(site) + "&size=" + std::to_string(largeSize));
}

void TestService::setDelay(std::chrono::milliseconds delay) {
    control("POST", "/_control/delay", "ms=" + std::to_string(delay.count()));
}

int TestService::inflightPeak() const { return std::stoi(control("GET", "/_control/inflight")); }
void TestService::changeRecord(const std::string& approveUntil, int addDays, const std::string& site) {
    control("POST", "/_control/record",
            "approve=" + formEncode(approveUntil) + "&add=" + std::to_string(addDays) + "&site=" + formEncode(site));
}

// std::to_string writes a double with six decimals, so 0.5 goes out as "window=0.500000".
void TestService::setQuota(int limit, double windowSeconds) {
    control("POST", "/_control/quota", "limit=" + std::to_string(limit) + "&window=" + std::to_string(windowSeconds));
}

// Shares its path with setQuota and quotaCount: the field "open" sets it apart from the first, the
// POST from the second.
void TestService::openQuotaWindow() { control("POST", "/_control/quota", "open=1"); }

TestService::QuotaCount TestService::quotaCount() const {
    std::istringstream in(control("GET", "/_control/quota"));
    QuotaCount count;
    in >> count.counted >> count.refused;
    return count;
}

TestService::Traffic TestService::traffic() const {
    std::istringstream in(control("GET", "/_control/traffic"));
    Traffic traffic;
    in >> traffic.requests >> traffic.bytes;
    return traffic;
}

void TestService::setGzip(bool on) { control("POST", "/_control/encoding", on ? "gzip=1" : "gzip=0"); }

// Posts to the same path as changeRecord, told apart by its field.
void TestService::originalRecord() { control("POST", "/_control/record", "original=1"); }

// The Retry-After text must be encoded because of forms such as "date+5": a bare "+" reads as a
// space in a form body, so it is sent as "date%2B5".
void TestService::setFault(ServiceFault fault, const FaultOptions& options) {
    std::string body = std::string("mode=") + faultName(fault) + "&site=" + formEncode(options.site) +
                       "&size=" + std::to_string(options.largeSize) + "&retry_after=" + formEncode(options.retryAfter);
    // A negative count means "until changed" and is expressed by leaving the field out; 0 is sent
    // as it is.
    if (options.times >= 0) body += "&times=" + std::to_string(options.times);
    control("POST", "/_control/fault", body);
}

void TestService::setPaging(int largestPage, bool numberMatched) {
    control("POST", "/_control/paging",
            "size=" + std::to_string(largestPage) + "&matched=" + (numberMatched ? "1" : "0"));
}

// Sends each setting on every call, changed or not, which is why a default FeaturesServer{} puts
// the usual behaviour back. The two list flags share the field "lists": listsFirstOnly wins and
// gives "first", otherwise lists gives "1" or "0".
void TestService::setFeaturesServer(const FeaturesServer& server) {
    control("POST", "/_control/features",
            "largest=" + std::to_string(server.largestLimit) + "&paging=" + formEncode(server.paging) +
                "&links=" + formEncode(server.links) + "&ignore=" + formEncode(server.ignore) +
                "&hide=" + formEncode(server.hide) + "&time=" + (server.ownTime ? "1" : "0") +
                "&skip=" + (server.skip ? "1" : "0") + "&empty=" + (server.emptyPages ? "1" : "0") +
                "&matched=" + formEncode(server.numberMatched) +
                "&lists=" + (server.listsFirstOnly ? "first" : server.lists ? "1" : "0"));
}

void TestService::reset() { control("POST", "/_control/reset"); }

}  // namespace durv::test
