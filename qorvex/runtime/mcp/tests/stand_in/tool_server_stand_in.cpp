// A stand-in for the tool server, started by the tests in place of the
// prepared interpreter. It takes the tool server's command line, serves MCP's
// "initialize" (and answers any other call) on 127.0.0.1 at "--port" under
// "/mcp", and accepts only requests that carry WINDOWS_MCP_AUTH_KEY from its
// environment as bearer token.
//
// What it does otherwise is told by "stand-in.conf" in its working folder,
// lines of name=value:
//   listen=now|never|after-go   when to listen ("after-go": once a file "go" exists)
//   exit=never|after-go         "after-go": end with status 3 once "go" exists
//   answer=initialize|silence|garbage|huge|sse
//   grandchild=yes              start a child of its own, its id in "grandchild.pid"
// At the start it writes its command line, working folder, the environment it
// relies on and what its standard input is to standard output.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

std::map<std::string, std::string> readConfiguration() {
  std::map<std::string, std::string> settings;
  std::ifstream in("stand-in.conf");
  for (std::string line; std::getline(in, line);) {
    // The split is at the first equals sign, so "answer=sse" sets "answer" to "sse" and later
    // signs stay in the value. A line without one is skipped, and a repeated name keeps its last
    // value. A missing file yields no lines, hence an empty map.
    auto equals = line.find('=');
    if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

bool exists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

void waitForGo() {
  while (!exists("go")) ::usleep(10000);
}

[[noreturn]] void sleepForever() {
  // pause() returns once a signal handler has run, so only the loop makes this endless.
  for (;;) ::pause();
}

// send() may take only part of the data, so the loop resumes at the first unsent byte. A failed
// send ends it silently; serve() notices a gone peer at its next recv().
void sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string response(int status, const char* reason, const std::string& type, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The id is fixed at 1, so this answers only a request that used id 1. The same holds for the tool
// result.
const char* kInitialized = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26","capabilities":{},)"
                           R"("serverInfo":{"name":"stand-in","version":"1"}}})";
const char* kToolResult = R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"ok"}]}})";

// Runs on its own thread for one connection and takes its requests in turn. `buffer` outlives each
// request because one recv() may bring half a header or the start of the next request.
void serve(int fd, std::string answer, std::string key) {
  std::string buffer;
  char chunk[65536];
  for (;;) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      // The comma expression closes the socket and returns from a void function in one statement.
      if (n <= 0) return ::close(fd), void();
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    std::size_t length = 0;
    std::string authorization;
    // `at` stands on the line break before each header, so the request line is passed over. For
    // the last header the inner find() gives npos, and substr() cuts the resulting huge count down
    // to the end of the text.
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
      std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
      std::string lower = line;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // 15 is the length of "content-length:", and strtoul() skips the space after it. Without
      // this header the length stays 0 and the body counts as empty.
      if (lower.rfind("content-length:", 0) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
      if (lower.rfind("authorization:", 0) == 0) authorization = line.substr(line.find(':') + 2);
    }
    while (buffer.size() < length) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return ::close(fd), void();
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    std::string body = buffer.substr(0, length);
    buffer.erase(0, length);

    // Checked only after the body was taken out of `buffer`; otherwise the refused body would be
    // parsed as the next request's headers. The connection stays open.
    if (authorization != "Bearer " + key) {
      sendAll(fd, response(401, "Unauthorized", "application/json", R"({"error":"unauthorized"})"));
      continue;
    }
    // A plain text match: a body with a space after the colon counts as another call and gets
    // kToolResult.
    bool initialize = body.find("\"method\":\"initialize\"") != std::string::npos;
    if (answer == "silence") {
      // Reads and drops whatever still comes, so the connection stays open without an answer until
      // the client closes it.
      while (::recv(fd, chunk, sizeof chunk, 0) > 0) {
      }
      return ::close(fd), void();
    }
    if (answer == "garbage") {
      sendAll(fd, response(200, "OK", "application/json", "<html>not json</html>\n{not json either"));
    } else if (answer == "huge") {
      // A good answer, then 50 MB more of it.
      std::string head200 = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(std::strlen(kInitialized) + 1 + 50 * 1024 * 1024) + "\r\n\r\n";
      // The announced length covers kInitialized, one newline and 50 fillers of 1 MiB, so a client
      // that reads on gets a complete body.
      sendAll(fd, head200 + kInitialized + "\n");
      std::string filler(1024 * 1024, ' ');
      for (int i = 0; i < 50; ++i) sendAll(fd, filler);
    } else if (answer == "sse") {
      sendAll(fd, response(200, "OK", "text/event-stream",
                           std::string("event: message\r\ndata: ") + (initialize ? kInitialized : kToolResult) +
                               "\r\n\r\n"));
    } else {
      sendAll(fd, response(200, "OK", "application/json", initialize ? kInitialized : kToolResult));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  auto settings = readConfiguration();
  int port = 0;
  for (int i = 0; i < argc; ++i) {
    std::printf("arg[%d]=%s\n", i, argv[i]);
    // The last "--port" followed by a value wins. Without one the port stays 0, and bind() picks a
    // free port that the output does not tell.
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) port = std::atoi(argv[i + 1]);
  }
  char cwd[4096];
  std::printf("cwd=%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
  const char* key = std::getenv("WINDOWS_MCP_AUTH_KEY");
  std::printf("key-length=%zu\n", key ? std::strlen(key) : 0);
  for (const char* name : {"WINDOWS_MCP_STATELESS_HTTP", "PYTHONIOENCODING", "NO_PROXY", "HTTP_PROXY", "http_proxy",
                           "Https_Proxy", "PYTHONPATH", "STAND_IN_KEPT"}) {
    const char* value = std::getenv(name);
    std::printf("env %s=%s\n", name, value ? value : "(unset)");
  }
  struct stat input;
  std::printf("stdin=%s\n", ::fstat(0, &input) == 0 && S_ISFIFO(input.st_mode) ? "pipe" : "other");
  // Output to a pipe is held back until the buffer fills, so without this flush a reader would
  // wait for the report while the process sleeps.
  std::fflush(stdout);
  std::fprintf(stderr, "stand-in error output\n");

  // operator[] yields an empty string for a name that was not configured, which matches none of
  // the values tested here and below.
  if (settings["grandchild"] == "yes") {
    pid_t child = ::fork();
    // The child keeps the inherited standard output open, so a reader of that pipe sees no end of
    // file until the child is gone too.
    if (child == 0) sleepForever();
    std::ofstream("grandchild.pid") << child;
  }
  // Decided before "listen", so a server told to exit never opens its port.
  if (settings["exit"] == "after-go") {
    waitForGo();
    return 3;
  }
  if (settings["listen"] == "never") sleepForever();
  if (settings["listen"] == "after-go") waitForGo();

  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
    std::printf("cannot listen on %d: %s\n", port, std::strerror(errno));
    return 2;
  }
  // Written and flushed only after listen() succeeded, so whoever waits for this line can connect
  // at once.
  std::printf("listening on %d\n", port);
  std::fflush(stdout);
  std::string answer = settings.count("answer") ? settings["answer"] : "initialize";
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    // The thread gets its own copies of the answer and the key. It is never joined, as the accept
    // loop has no end.
    std::thread(serve, fd, answer, key ? key : "").detach();
  }
}
