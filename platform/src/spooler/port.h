// The port a job is written to: a file, a character device or a raw TCP connection.
#pragma once
#include <plat/types.h>

#include <memory>
#include <string_view>

namespace plat::jobs {

class Port {
 public:
  virtual ~Port() = default;
  // Writes all of the bytes: 0, or the Win32 error of a failed or short write.
  virtual DWORD Write(const void* data, DWORD size) = 0;
  // The job succeeded: the file renamed into place, the connection closed. 0 or a
  // Win32 error (the job then failed after all, and what it wrote is gone).
  virtual DWORD Commit() = 0;
  // The job failed: a file port keeps its previous file, a connection is reset.
  virtual void Discard() = 0;
};

// Opens the port a port name names, or null with the Win32 error: ERROR_UNKNOWN_PORT
// for a name that is none of the kinds (relative paths, other schemes, Windows device
// names, control characters), and the failure to open or connect otherwise.
std::unique_ptr<Port> OpenPort(std::u16string_view name, DWORD* error);

}  // namespace plat::jobs
