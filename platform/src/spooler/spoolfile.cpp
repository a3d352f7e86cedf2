// The spool file's writer and reader.
#include "spooler/spoolfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat::jobs {
namespace {

// Bytes gathered before they go to the file: records are small (the renderer's are at
// most a few kilobytes) and many.
constexpr size_t kWriteBuffer = 64 * 1024;
constexpr size_t kReadBuffer = 64 * 1024;

// A write may take only part of the bytes, so it repeats from where the last one ended. A write
// that takes nothing becomes EIO, which keeps the loop from spinning.
int WriteAll(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    p += w;
    n -= size_t(w);
  }
  return 0;
}

// The length goes low byte first whatever the host's byte order: a record of 300 bytes (0x12C)
// gets the header 01 2C 01 00 00.
void PutHeader(char* h, SpoolEntry kind, DWORD size) {
  h[0] = char(kind);
  for (int i = 0; i < 4; ++i) h[1 + i] = char((size >> (8 * i)) & 0xFF);
}

DWORD GetLength(const char* h) {
  DWORD v = 0;
  // Without the uint8_t cast, a byte of 0x80 or more would be sign-extended where char is signed
  // and would set the higher bits of the length.
  for (int i = 0; i < 4; ++i) v |= DWORD(uint8_t(h[1 + i])) << (8 * i);
  return v;
}

bool KnownKind(uint8_t k) { return k >= uint8_t(SpoolEntry::Record) && k <= uint8_t(SpoolEntry::EndPage); }

}  // namespace

// Closes without flushing: entries still in the buffer reach the file only through Flush or Close.
SpoolWriter::~SpoolWriter() {
  if (fd_ >= 0) close(fd_);
}

int SpoolWriter::Create(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) return errno;
  buffer_.assign(kSpoolMagic, sizeof kSpoolMagic);
  size_ = sizeof kSpoolMagic;
  return 0;
}

int SpoolWriter::Add(SpoolEntry kind, const void* data, DWORD size) {
  if (fd_ < 0) return EBADF;
  // Taken before size_ grows, so it is the offset of the entry's header: the first record after
  // the magic is at 8, and if it holds 300 bytes the next entry begins at 8 + 5 + 300 = 313.
  if (kind == SpoolEntry::Record) records_.push_back(size_);
  char h[kSpoolEntryHeader];
  PutHeader(h, kind, size);
  buffer_.append(h, sizeof h);
  size_ += sizeof h + size;
  // The header is already in the buffer, so flushing first keeps it ahead of a payload that is
  // written directly.
  if (buffer_.size() + size > kWriteBuffer) {
    if (int err = Flush()) return err;
    if (size > kWriteBuffer) return WriteAll(fd_, static_cast<const char*>(data), size);
  }
  buffer_.append(static_cast<const char*>(data), size);
  return 0;
}

int SpoolWriter::Flush() {
  if (fd_ < 0) return EBADF;
  int err = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return err;
}

int SpoolWriter::Close() {
  if (fd_ < 0) return 0;
  int err = Flush();
  if (close(fd_) != 0 && !err) err = errno;
  fd_ = -1;
  return err;
}

// Uses pread, which leaves the descriptor's position alone, so reading through the writer's own
// descriptor does not disturb its appends. The record must have been flushed, as buffered bytes
// are not in the file yet.
bool ReadRecordAt(int fd, uint64_t offset, std::string* payload) {
  char h[kSpoolEntryHeader];
  if (pread(fd, h, sizeof h, off_t(offset)) != ssize_t(sizeof h) || uint8_t(h[0]) != uint8_t(SpoolEntry::Record))
    return false;
  payload->resize(GetLength(h));
  if (payload->empty()) return true;
  size_t done = 0;
  while (done < payload->size()) {
    ssize_t n = pread(fd, payload->data() + done, payload->size() - done, off_t(offset + sizeof h + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

SpoolReader::~SpoolReader() {
  if (fd_ >= 0) close(fd_);
}

int SpoolReader::Open(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  struct stat st;
  if (fstat(fd_, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  left_ = uint64_t(st.st_size);
  if (!Fill(sizeof kSpoolMagic) || memcmp(buf_.data(), kSpoolMagic, sizeof kSpoolMagic) != 0) return EINVAL;
  pos_ = sizeof kSpoolMagic;
  return 0;
}

// Makes n bytes available from pos_; false when the file holds fewer.
bool SpoolReader::Fill(size_t n) {
  if (buf_.size() - pos_ >= n) return true;
  if (left_ < n - (buf_.size() - pos_)) return false;
  buf_.erase(0, pos_);
  pos_ = 0;
  // Never more than left_, given the check above. With an empty buffer and 200000 bytes left, a
  // need of 5 reads 65536 and a need of 100000 reads 100000.
  size_t want = std::max(n - buf_.size(), size_t(std::min<uint64_t>(left_, kReadBuffer)));
  size_t have = buf_.size();
  buf_.resize(have + want);
  while (have < buf_.size()) {
    ssize_t r = read(fd_, buf_.data() + have, buf_.size() - have);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      buf_.resize(have);
      left_ = 0;
      return false;
    }
    have += size_t(r);
    left_ -= uint64_t(r);
  }
  return buf_.size() - pos_ >= n;
}

int SpoolReader::Next(SpoolEntry* kind, std::string* payload) {
  if (fd_ < 0) return -1;
  // Only a file that stops exactly between entries ends cleanly; one to four stray bytes fail the
  // header's Fill below.
  if (pos_ == buf_.size() && left_ == 0) return 0;
  if (!Fill(kSpoolEntryHeader)) return -1;
  // Points into buf_, which the second Fill may shift or reallocate, so kind and length are copied
  // out before it.
  const char* h = buf_.data() + pos_;
  const uint8_t k = uint8_t(h[0]);
  const DWORD size = GetLength(h);
  if (!KnownKind(k) || (k != uint8_t(SpoolEntry::Record) && size != 0)) return -1;
  // The length is checked against what is left before anything of that size is made.
  if (uint64_t(size) > uint64_t(buf_.size() - pos_ - kSpoolEntryHeader) + left_) return -1;
  pos_ += kSpoolEntryHeader;
  if (!Fill(size)) return -1;
  payload->assign(buf_.data() + pos_, size);
  pos_ += size;
  *kind = SpoolEntry(k);
  return 1;
}

}  // namespace plat::jobs
