// A job's spool file: the records of EngWritePrinter, each with its length, and the page
// events between them, in the order they came. One writer (while the job is open) and
// one reader (when it is despooled or a test reads a record back), both here.
//
// Layout: the 8 bytes "QSPOOL\x01\x00", then entries: a kind byte (1 record, 2 page
// start, 3 page end), a little-endian 32-bit length, and that many payload bytes (page
// events have none).
#pragma once
#include <plat/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::jobs {

enum class SpoolEntry : uint8_t { Record = 1, StartPage = 2, EndPage = 3 };

constexpr char kSpoolMagic[8] = {'Q', 'S', 'P', 'O', 'O', 'L', 1, 0};
constexpr size_t kSpoolEntryHeader = 5;

class SpoolWriter {
 public:
  SpoolWriter() = default;
  ~SpoolWriter();
  SpoolWriter(const SpoolWriter&) = delete;
  SpoolWriter& operator=(const SpoolWriter&) = delete;

  // Creates the file (O_EXCL) and writes its magic; an errno on failure.
  int Create(const std::string& path);
  // Appends an entry; an errno on failure (the file is then of no use).
  int Add(SpoolEntry kind, const void* data, DWORD size);
  // Writes out what is buffered; an errno on failure.
  int Flush();
  // Flushes and closes; an errno on failure.
  int Close();
  // Where the records begin (their entry headers), for reading one back.
  const std::vector<uint64_t>& recordOffsets() const { return records_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;  // bytes in the file and the buffer
  std::string buffer_;
  std::vector<uint64_t> records_;
};

// Reads the payload of the record whose entry begins at offset (an offset the writer
// reported): false when the entry is not a whole record there.
bool ReadRecordAt(int fd, uint64_t offset, std::string* payload);

// Reads a spool file from its beginning, checking every length against what the file
// holds before it is used.
class SpoolReader {
 public:
  SpoolReader() = default;
  ~SpoolReader();
  SpoolReader(const SpoolReader&) = delete;
  SpoolReader& operator=(const SpoolReader&) = delete;

  // Opens the file and checks its magic; an errno (EINVAL for a file that is not a
  // spool file) on failure.
  int Open(const std::string& path);
  // The next entry: 1 with kind and payload, 0 at the end, -1 for a damaged file (a
  // short or unknown entry) or a read error.
  int Next(SpoolEntry* kind, std::string* payload);

 private:
  bool Fill(size_t n);
  int fd_ = -1;
  uint64_t left_ = 0;  // bytes of the file not yet taken
  std::string buf_;
  size_t pos_ = 0;
};

}  // namespace plat::jobs
