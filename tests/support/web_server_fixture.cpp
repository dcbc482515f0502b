/*
 * Starts a throwaway lighttpd or nginx on a loopback port for tests, configured from
 * WebServerOptions. The constructor rejects option combinations the chosen server cannot serve,
 * picks the document root, makes certificates when TLS is on, and calls Start up to five times.
 * Start takes a free port, writes that server's configuration, spawns the server and waits for its
 * pid file. It then uses /proc to confirm that this very process listens on the port. Losing the
 * port to another process shows up as an "in use" error and leads to another attempt, while any
 * other failure throws with the server's logs.
 */
#include "tests/support/web_server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vexa::test {
namespace {

constexpr int kStartAttempts = 5;
constexpr std::chrono::seconds kStartTimeout{15};

// Maps each extension, with its leading dot, to a MIME type for both servers. Both configurations
// fall back to application/octet-stream for any other file name.
const char* const kMimeTypes[][2] = {
    {".html", "text/html"},
    {".txt", "text/plain"},
    {".json", "application/json"},
    {".xml", "text/xml"},
    {".m3u8", "application/vnd.apple.mpegurl"},
    {".ts", "video/mp2t"},
    {".flv", "video/x-flv"},
    {".mp4", "video/mp4"},
    {".srt", "text/plain"},
    {".jpg", "image/jpeg"},
    {".png", "image/png"},
};
// These are the types compressed when the gzip option is set, in either server.
const char* const kCompressedTypes[] = {"text/html", "text/plain", "application/json", "text/xml",
                                        "application/vnd.apple.mpegurl"};

const char* ServerBinary(WebServerKind kind) {
    return kind == WebServerKind::kLighttpd ? "/usr/sbin/lighttpd" : "/usr/sbin/nginx";
}

// A port the kernel just had free; the caller retries when another process takes it first.
uint16_t FreePort() {
    // Binding to port 0 lets the kernel choose a port, and getsockname reads it back. The socket
    // is closed before returning, so the port is only likely to be free, not reserved.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// The inodes of the IPv4 sockets listening on `port`, from the kernel's table.
std::vector<std::string> ListeningInodes(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    std::vector<std::string> inodes;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const size_t colon = local.find(':');
        // State 0A is LISTEN in /proc/net/tcp. The port after the colon of the local address is
        // hexadecimal; for example, ":1F90" is port 8080.
        if (state == "0A" && colon != std::string::npos &&
            std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
            inodes.push_back(inode);
        }
    }
    return inodes;
}

// Whether process `pid` holds a socket listening on `port`. Connecting is not proof: when
// another server took the port first, ours fails to bind but the port still answers.
bool ListensOn(pid_t pid, uint16_t port) {
    const std::vector<std::string> inodes = ListeningInodes(port);
    if (inodes.empty()) {
        return false;
    }
    std::error_code error;
    // The process opens and closes descriptors meanwhile: no step may throw.
    for (std::filesystem::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && fd != end; fd.increment(error)) {
        // A failed read_symlink gives an empty target, which matches no inode. The error is then
        // cleared, so only an iteration error ends the loop early.
        const std::string target = std::filesystem::read_symlink(fd->path(), error).string();
        for (const std::string& inode : inodes) {
            if (target == "socket:[" + inode + "]") {
                return true;
            }
        }
        error.clear();
    }
    return false;
}

// The htdigest format is defined on MD5, so no stronger hash can stand in; md5sum computes it
// so the fixtures link no crypto library.
std::string Md5Hex(const TempDir& temp, std::string_view text) {
    // The text goes through a file in the temp folder that is removed afterwards. md5sum prints 32
    // hexadecimal digits followed by the file name, and only the digits are kept.
    const std::string input = temp.WriteFile("md5-input", text);
    ProcessResult result = RunProcess({"md5sum", input});
    std::filesystem::remove(input);
    if (result.exit_code != 0 || result.out.size() < 32) {
        throw std::runtime_error("md5sum failed: " + result.err);
    }
    return result.out.substr(0, 32);
}

// A double-quoted string for either server's configuration.
// lighttpd keeps a backslash inside a quoted string except before a quote, so only quotes are
// escaped: a doubled backslash would reach a redirect's regex as two. (nginx would undo a
// doubled one, but nothing given to it here holds a backslash.)
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Puts a backslash before every regex metacharacter, so /a.b?c becomes /a\.b\?c and a redirect
// source matches only literally.
std::string RegexEscaped(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

WebServerFixture::WebServerFixture(WebServerOptions options)
    : options_(std::move(options)), temp_("vexa-web") {
    if (FindExecutable(ServerBinary(options_.kind)).empty()) {
        throw std::runtime_error(std::string(ServerBinary(options_.kind)) +
                                 " is missing: install the packages in setup/debian-packages.txt");
    }
    // These checks run before any folder, certificate or process is made, and each error names the
    // server that does support the option.
    if (options_.kind == WebServerKind::kNginx && !options_.digest_prefix.empty()) {
        throw std::runtime_error("Digest authentication needs lighttpd (nginx has no module)");
    }
    if (options_.kind == WebServerKind::kLighttpd && options_.flv_start_offsets) {
        throw std::runtime_error("FLV start offsets need nginx (lighttpd has no module)");
    }
    if (options_.kind == WebServerKind::kLighttpd && options_.set_cookies.size() > 1) {
        throw std::runtime_error("lighttpd adds one Set-Cookie header at most; use nginx");
    }
    // The temp path is placed inside single quotes in lighttpd's access log pipe command, so a
    // quote in it would break that command.
    if (temp_.path().find('\'') != std::string::npos) {
        throw std::runtime_error("the temp folder's name must not hold a quote: " + temp_.path());
    }
    // A document root given by the caller is used as it is; otherwise a root folder is made inside
    // the temp folder and removed with it.
    document_root_ = options_.document_root;
    if (document_root_.empty()) {
        document_root_ = temp_.path() + "/root";
        std::filesystem::create_directories(document_root_);
    }
    if (options_.tls != WebServerTls::kOff) {
        std::filesystem::create_directories(temp_.path() + "/tls");
        certificates_ = MakeTestCertificates(temp_.path() + "/tls");
    }
    // Start returns false only when the server lost its port; any other failure throws out of this
    // loop. Once all five attempts lose their port, the error log explains why.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (Start()) {
            return;
        }
    }
    throw std::runtime_error(std::string(ServerBinary(options_.kind)) +
                             " did not start: " + ErrorLog());
}

WebServerFixture::~WebServerFixture() = default;

bool WebServerFixture::Start() {
    port_ = FreePort();
    std::string config =
        options_.kind == WebServerKind::kLighttpd ? WriteLighttpdConfig() : WriteNginxConfig();
    const std::string pid_file = PidFile();
    // A pid file left by a failed attempt would end the wait at once, so it is removed first.
    std::filesystem::remove(pid_file);
    // The process output goes to output.log, which ErrorLog reads after error.log.
    process_ = std::make_unique<SpawnedProcess>(CommandLine(config), temp_.path() + "/output.log");
    // Both servers write their pid once they listen, and say why in a log of this folder when
    // they cannot: each change in it is a time to look.
    const bool written =
        WaitForFileContents(
            pid_file,
            [&](const std::string& pid) { return pid.ends_with('\n') || !process_->Running(); },
            kStartTimeout)
            .has_value();
    // A server that exited during the wait is judged by its logs. "in use" means it lost the port
    // race, so false makes the constructor try again with a new port.
    if (!process_->Running()) {
        std::string why = ErrorLog();
        if (why.find("in use") != std::string::npos) {
            return false;
        }
        throw std::runtime_error(std::string(ServerBinary(options_.kind)) + " exited (" +
                                 std::to_string(process_->exit_code()) + "): " + why);
    }
    // written is false once the 15 s limit passes. In that case, or when the listening socket is
    // not this process's, the process object is dropped and construction fails.
    if (written && ListensOn(process_->pid(), port_)) {
        return true;
    }
    process_.reset();
    throw std::runtime_error(std::string(ServerBinary(options_.kind)) +
                             " did not accept connections within 15 s: " + ErrorLog());
}

std::string WebServerFixture::PidFile() const {
    return temp_.path() +
           (options_.kind == WebServerKind::kLighttpd ? "/lighttpd.pid" : "/nginx.pid");
}

std::vector<std::string> WebServerFixture::CommandLine(const std::string& config) const {
    if (options_.kind == WebServerKind::kLighttpd) {
        // -D keeps lighttpd in the foreground.
        return {ServerBinary(options_.kind), "-D", "-f", config};
    }
    // nginx gets the temp folder as its prefix, and the "daemon off;" directive keeps it in the
    // foreground as well.
    return {
        ServerBinary(options_.kind), "-p", temp_.path() + "/", "-c", config, "-g", "daemon off;"};
}

std::string WebServerFixture::WriteLighttpdConfig() const {
    const std::string& dir = temp_.path();
    std::ostringstream c;
    c << "server.modules = (\"mod_access\", \"mod_accesslog\", \"mod_redirect\", "
         "\"mod_setenv\", \"mod_auth\", \"mod_authn_file\", \"mod_deflate\""
      << (options_.tls != WebServerTls::kOff ? ", \"mod_openssl\"" : "") << ")\n"
      << "server.document-root = " << Quoted(document_root_) << "\n"
      << "server.bind = \"127.0.0.1\"\nserver.port = " << port_ << "\n"
      << "server.errorlog = " << Quoted(dir + "/error.log") << "\n"
      << "server.pid-file = " << Quoted(PidFile()) << "\n"
      << "server.upload-dirs = (" << Quoted(dir) << ")\n"
      << "server.max-keep-alive-idle = 30\n"
      // lighttpd buffers a log file for seconds but writes each line to a piped logger at once.
      << "accesslog.filename = " << Quoted("|exec cat >> '" + dir + "/access.log'") << "\n"
      << "accesslog.format = \"\\\"%r\\\" %>s %b \\\"%{Range}i\\\"\"\n"
      << "index-file.names = (\"index.html\")\n"
      << "mimetype.assign = (";
    // Each entry is written as ".ext" => "type". The closing empty-suffix entry is lighttpd's
    // fallback for every other file.
    for (const auto& [extension, type] : kMimeTypes) {
        c << Quoted(extension) << " => " << Quoted(type) << ", ";
    }
    c << "\"\" => \"application/octet-stream\")\n";
    if (options_.gzip) {
        c << "deflate.allowed-encodings = (\"gzip\")\ndeflate.mimetypes = (";
        for (const char* type : kCompressedTypes) {
            c << Quoted(type) << ", ";
        }
        // A minimum of 1 byte means even tiny test files are compressed.
        c << ")\ndeflate.min-compress-size = 1\n";
    }
    if (!options_.redirects.empty()) {
        // lighttpd has one redirect status for all its rules, so the first redirect's code applies
        // to every redirect.
        c << "url.redirect-code = " << options_.redirects.front().code << "\nurl.redirect = (";
        for (const WebRedirect& redirect : options_.redirects) {
            // Absolute targets are prefixed with Origin(), which includes port_, so the
            // configuration has to be rewritten for each port, as Start does.
            std::string to = redirect.absolute ? Origin() + redirect.to : redirect.to;
            c << Quoted("^" + RegexEscaped(redirect.from) + "$") << " => " << Quoted(to) << ", ";
        }
        c << ")\n";
    }
    if (!options_.set_cookies.empty()) {
        // Only the first cookie is used; the constructor already rejected more than one for
        // lighttpd.
        c << "setenv.add-response-header = (\"Set-Cookie\" => " << Quoted(options_.set_cookies[0])
          << ")\n";
    }
    if (!options_.digest_prefix.empty()) {
        const std::string users = dir + "/htdigest";
        // An htdigest line is user:realm:hex MD5 of "user:realm:password". For example, user u,
        // realm r and password p hash the text "u:r:p".
        WriteWholeFile(users, options_.digest_user + ":" + options_.digest_realm + ":" +
                                  Md5Hex(temp_, options_.digest_user + ":" + options_.digest_realm +
                                                    ":" + options_.digest_password) +
                                  "\n");
        c << "auth.backend = \"htdigest\"\nauth.backend.htdigest.userfile = " << Quoted(users)
          << "\nauth.require = (" << Quoted(options_.digest_prefix)
          << " => (\"method\" => \"digest\", \"algorithm\" => \"MD5\", \"realm\" => "
          << Quoted(options_.digest_realm) << ", \"require\" => \"valid-user\"))\n";
    }
    if (options_.tls != WebServerTls::kOff) {
        const CertificatePair& pair = options_.tls == WebServerTls::kMatching
                                          ? certificates_.matching
                                          : certificates_.mismatched;
        c << "ssl.engine = \"enable\"\nssl.pemfile = " << Quoted(pair.certificate)
          << "\nssl.privkey = " << Quoted(pair.key) << "\n";
    }
    // The rate line is written only for a nonzero rate, so 0 leaves the transfer rate unlimited.
    if (options_.kbytes_per_second != 0) {
        c << "connection.kbytes-per-second = " << options_.kbytes_per_second << "\n";
    }
    std::string path = dir + "/lighttpd.conf";
    WriteWholeFile(path, c.str());
    return path;
}

std::string WebServerFixture::WriteNginxConfig() const {
    const std::string& dir = temp_.path();
    // nginx looks for a logs folder under its prefix, which here is the temp folder.
    std::filesystem::create_directories(dir + "/logs");
    std::ostringstream c;
    // When running as root, this keeps the workers from switching to an unprivileged user that may
    // be unable to read the temp folder.
    if (::geteuid() == 0) {
        c << "user root;\n";
    }
    c << "worker_processes 1;\npid " << Quoted(PidFile()) << ";\n"
      << "error_log " << Quoted(dir + "/error.log") << " info;\n"
      << "events { worker_connections 128; }\nhttp {\n"
      << "  default_type application/octet-stream;\n  types {\n";
    for (const auto& [extension, type] : kMimeTypes) {
        // extension + 1 skips the dot, because nginx's types block writes the type first and then
        // the bare extension.
        c << "    " << type << " " << (extension + 1) << ";\n";
    }
    c << "  }\n  log_format vexa '\"$request\" $status $body_bytes_sent \"$http_range\"';\n"
      << "  access_log " << Quoted(dir + "/access.log") << " vexa;\n";
    // Every temporary path is placed in the temp folder, so nginx writes nothing under its
    // built-in paths.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        c << "  " << temp << "_temp_path " << Quoted(dir + "/" + temp) << ";\n";
    }
    c << "  server {\n    listen 127.0.0.1:" << port_
      << (options_.tls != WebServerTls::kOff ? " ssl" : "") << ";\n"
      << "    root " << Quoted(document_root_) << ";\n    absolute_redirect off;\n";
    if (options_.gzip) {
        c << "    gzip on;\n    gzip_min_length 1;\n    gzip_types";
        for (const char* type : kCompressedTypes) {
            c << " " << type;
        }
        c << ";\n";
    }
    for (const std::string& cookie : options_.set_cookies) {
        // always adds the header to error responses too. Unlike lighttpd, nginx sends every cookie
        // given.
        c << "    add_header Set-Cookie " << Quoted(cookie) << " always;\n";
    }
    if (options_.tls != WebServerTls::kOff) {
        const CertificatePair& pair = options_.tls == WebServerTls::kMatching
                                          ? certificates_.matching
                                          : certificates_.mismatched;
        c << "    ssl_certificate " << Quoted(pair.certificate) << ";\n    ssl_certificate_key "
          << Quoted(pair.key) << ";\n";
    }
    if (options_.kbytes_per_second != 0) {
        c << "    limit_rate " << options_.kbytes_per_second << "k;\n";
    }
    if (options_.flv_start_offsets) {
        // The flv module lets a request start the file at the byte offset given in its start
        // argument.
        c << "    location ~ \\.flv$ { flv; }\n";
    }
    for (const WebRedirect& redirect : options_.redirects) {
        std::string to = redirect.absolute ? Origin() + redirect.to : redirect.to;
        // location = matches the path exactly, just as the anchored, escaped regex does for
        // lighttpd.
        c << "    location = " << Quoted(redirect.from) << " { return " << redirect.code << " "
          << Quoted(to) << "; }\n";
    }
    c << "  }\n}\n";
    std::string path = dir + "/nginx.conf";
    WriteWholeFile(path, c.str());
    return path;
}

std::string WebServerFixture::Origin() const {
    return std::string(options_.tls != WebServerTls::kOff ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

std::string WebServerFixture::Url(std::string_view path) const {
    std::string url = Origin();
    if (path.empty() || path.front() != '/') {
        url += '/';
    }
    return url + std::string(path);
}

// Unlike TempDir::WriteFile, this writes under the document root, so the server can serve the
// file.
std::string WebServerFixture::WriteFile(std::string_view relative,
                                        std::string_view contents) const {
    std::string path = document_root_ + "/" + std::string(relative);
    WriteWholeFile(path, contents);
    return path;
}

std::vector<std::string> WebServerFixture::AccessLog(size_t at_least,
                                                     std::chrono::milliseconds timeout) const {
    const auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream log(text);
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    const std::string path = temp_.path() + "/access.log";
    // Waits until at least at_least lines are logged or the timeout passes. On timeout the log is
    // read once more and returned at whatever length it has, so the caller checks the count
    // itself.
    const std::optional<std::string> enough = WaitForFileContents(
        path, [&](const std::string& text) { return lines_of(text).size() >= at_least; }, timeout);
    return lines_of(enough ? *enough : ReadWholeFile(path));
}

std::string WebServerFixture::ErrorLog() const {
    // The server's own error log comes first, followed by output.log, which was given to the
    // spawned process.
    return ReadWholeFile(temp_.path() + "/error.log") + ReadWholeFile(temp_.path() + "/output.log");
}

}  // namespace vexa::test
