// The port kinds of a job. A port name comes from the printer store or the caller and is
// outside input: it is parsed here into one of three kinds and used only as that kind
// (a path opened as a file, a host and port connected to), never handed to a shell.
#include "spooler/port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <plat/errors.h>
#include <plat/files.h>
#include <plat/strings.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file_internal.h"

namespace plat::jobs {
namespace {

constexpr std::u16string_view kSocketScheme = u"socket://";
constexpr int kConnectTimeoutMs = 30000;
constexpr int kSendTimeoutSeconds = 60;
constexpr size_t kMaxHostName = 253;

DWORD WriteError(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EPIPE:
    case ECONNRESET: return ERROR_NETNAME_DELETED;
    case EAGAIN: return ERROR_SEM_TIMEOUT;
    default: return ERROR_WRITE_FAULT;
  }
}

DWORD WriteAll(int fd, const void* data, DWORD size, bool socket) {
  const char* p = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < size) {
    ssize_t n = socket ? send(fd, p + done, size - done, MSG_NOSIGNAL) : write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? WriteError(errno) : ERROR_WRITE_FAULT;
    done += DWORD(n);
  }
  return 0;
}

// A descriptor written as the job comes: a character device, where nothing can be
// taken back, and the base of the file port.
class DevicePort : public Port {
 public:
  explicit DevicePort(int fd) : fd_(fd) {}
  ~DevicePort() override { DevicePort::Discard(); }
  DWORD Write(const void* data, DWORD size) override { return fd_ < 0 ? ERROR_WRITE_FAULT : WriteAll(fd_, data, size, false); }
  DWORD Commit() override {
    if (fd_ < 0) return ERROR_WRITE_FAULT;
    int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : WriteError(errno);
  }
  void Discard() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 protected:
  int fd_;
};

// A file: the job goes to a temporary beside it, renamed over it only at the end.
class FilePort : public DevicePort {
 public:
  FilePort(std::string target, std::string temp, int fd)
      : DevicePort(fd), target_(std::move(target)), temp_(std::move(temp)) {}
  ~FilePort() override { FilePort::Discard(); }
  DWORD Commit() override {
    if (fd_ < 0) return ERROR_WRITE_FAULT;
    int fd = fd_;
    fd_ = -1;
    int err = fileint::RenameIntoPlace(temp_, target_, fd);
    if (err) {
      unlink(temp_.c_str());
      return WriteError(err);
    }
    temp_.clear();
    return 0;
  }
  void Discard() override {
    DevicePort::Discard();
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
  }

 private:
  std::string target_, temp_;
};

// A raw TCP connection: the device reads the job as it is sent. Sent bytes cannot be
// taken back, so a failed job resets the connection, which a device takes for an
// abandoned job rather than a finished one.
class SocketPort : public Port {
 public:
  // Reset on close until the job is whole, so that a job process that dies while it
  // sends (the kernel then closes the connection) leaves an abandoned job too.
  explicit SocketPort(int fd) : fd_(fd) { SetLinger(true); }
  ~SocketPort() override { Discard(); }
  DWORD Write(const void* data, DWORD size) override { return fd_ < 0 ? ERROR_WRITE_FAULT : WriteAll(fd_, data, size, true); }
  DWORD Commit() override {
    if (fd_ < 0) return ERROR_WRITE_FAULT;
    int err = SetLinger(false) && shutdown(fd_, SHUT_WR) == 0 ? AwaitPeerEnd() : errno;
    close(fd_);
    fd_ = -1;
    return err ? WriteError(err) : 0;
  }
  void Discard() override {
    if (fd_ < 0) return;
    SetLinger(true);
    close(fd_);
    fd_ = -1;
  }

 private:
  bool SetLinger(bool reset) {
    linger l{reset ? 1 : 0, 0};
    return setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0;
  }

  // Sent bytes sit in the kernel's buffers, and a device that drops the connection
  // without reading them resets it after our last send. A device that takes the job
  // closes its side once it has read our end, so the job has arrived only when that
  // close comes; what the device sends back meanwhile is its status, not wanted here.
  // A device that keeps the connection open past the wait has had every byte handed to
  // it; a reset is the only sign of a lost job, and none came.
  int AwaitPeerEnd() {
    char sink[512];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSendTimeoutSeconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      pollfd p{fd_, POLLIN, 0};
      int n = poll(&p, 1, int(left.count()));
      if (n < 0 && errno != EINTR) return errno;
      if (n <= 0) continue;
      ssize_t r = recv(fd_, sink, sizeof sink, 0);
      if (r == 0) return 0;
      if (r < 0 && errno != EINTR && errno != EAGAIN) return errno;
    }
  }

  int fd_;
};

bool HasControlCharacter(std::u16string_view s) {
  for (char16_t c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool IsDrivePath(std::u16string_view s) {
  return s.size() >= 3 && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z')) && s[1] == u':' &&
         (s[2] == u'\\' || s[2] == u'/');
}

// A host of letters, digits, '-' and '.', or an IPv6 address in brackets.
bool ParseHostPort(std::string_view rest, std::string* host, std::string* port) {
  size_t colon;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == rest.npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    *host = std::string(rest.substr(1, close - 1));
    colon = close + 1;
    if (host->empty() || host->find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
  } else {
    colon = rest.rfind(':');
    if (colon == rest.npos) return false;
    *host = std::string(rest.substr(0, colon));
    if (host->empty() || host->size() > kMaxHostName || host->front() == '-' ||
        host->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") != std::string::npos)
      return false;
  }
  *port = std::string(rest.substr(colon + 1));
  if (port->empty() || port->size() > 5 || port->find_first_not_of("0123456789") != std::string::npos) return false;
  long n = strtol(port->c_str(), nullptr, 10);
  return n >= 1 && n <= 65535;
}

int ConnectWithTimeout(int fd, const sockaddr* addr, socklen_t len) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, addr, len);
  int err = rc == 0 ? 0 : errno;
  if (err == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int n;
    while ((n = poll(&p, 1, kConnectTimeoutMs)) < 0 && errno == EINTR) {
    }
    if (n == 0) {
      err = ETIMEDOUT;
    } else {
      socklen_t sl = sizeof err;
      if (n < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &sl) != 0) err = errno ? errno : EIO;
    }
  }
  fcntl(fd, F_SETFL, flags);
  return err;
}

std::unique_ptr<Port> OpenSocket(std::u16string_view rest, DWORD* error) {
  std::string host, port;
  if (!ParseHostPort(plat::WideToUtf8(rest), &host, &port)) {
    *error = ERROR_UNKNOWN_PORT;
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list) {
    *error = ERROR_BAD_NET_NAME;
    return nullptr;
  }
  int last = ECONNREFUSED;
  for (addrinfo* a = list; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = errno;
      continue;
    }
    if ((last = ConnectWithTimeout(fd, a->ai_addr, a->ai_addrlen)) == 0) {
      freeaddrinfo(list);
      timeval tv{kSendTimeoutSeconds, 0};
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      return std::make_unique<SocketPort>(fd);
    }
    close(fd);
  }
  freeaddrinfo(list);
  *error = last == ETIMEDOUT ? ERROR_SEM_TIMEOUT : ERROR_CONNECTION_REFUSED;
  return nullptr;
}

// A link to a file that does not exist yet names the file to make, as a link to a file
// that exists names the file to replace: the link is followed, not replaced. False for
// a loop or a chain too long to follow.
bool FollowLinks(std::string* host) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    ssize_t n = readlink(host->c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    *host = target[0] == '/' ? std::string(target) : fileint::DirName(*host) + "/" + target;
  }
  return false;
}

std::unique_ptr<Port> OpenPath(std::u16string_view name, DWORD* error) {
  std::string host = plat::HostPath(plat::WideToUtf8(name));
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) {
      int fd = open(host.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        *error = fileint::ErrnoToWin32(errno, false);
        return nullptr;
      }
      return std::make_unique<DevicePort>(fd);
    }
    // A folder, a pipe, a socket file: none is a port this spooler writes.
    if (!S_ISREG(st.st_mode)) {
      *error = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_UNKNOWN_PORT;
      return nullptr;
    }
    // A link to a file: the file it names is replaced, not the link.
    char real[PATH_MAX];
    if (realpath(host.c_str(), real)) host = real;
  } else if (errno != ENOENT) {
    *error = fileint::ErrnoToWin32(errno, false);
    return nullptr;
  } else if (!FollowLinks(&host)) {
    *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  std::string temp;
  int fd = fileint::CreateTemporary(host, &temp);
  if (fd < 0) {
    *error = fileint::ErrnoToWin32(errno, errno == ENOENT);
    return nullptr;
  }
  return std::make_unique<FilePort>(host, temp, fd);
}

}  // namespace

std::unique_ptr<Port> OpenPort(std::u16string_view name, DWORD* error) {
  *error = ERROR_UNKNOWN_PORT;
  if (name.empty() || HasControlCharacter(name)) return nullptr;
  if (name.substr(0, kSocketScheme.size()) == kSocketScheme) return OpenSocket(name.substr(kSocketScheme.size()), error);
  // Absolute paths only: a relative one would depend on where the program runs, and
  // names such as "LPT1:" or "FILE:" are ports of kinds this spooler lacks.
  if (name[0] == u'/' || IsDrivePath(name)) return OpenPath(name, error);
  return nullptr;
}

}  // namespace plat::jobs
