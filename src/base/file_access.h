// Opening the files tdssim and tdsview read (scenarios, saved reads, recordings) safely: a
// path that names a FIFO, a device or a directory must be refused, not waited on or read
// for ever, and a file far larger than any the program writes must not be read into memory.
// Files are opened without blocking and checked on the open descriptor, so that nothing put
// in a file's place between a check and the open is taken for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

class InputFile {
 public:
  // Opens `path` for reading; ok() false with why() ("PATH: reason") when it cannot, or when
  // it is not a regular file.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& why() const { return why_; }
  // Its size when it was opened.
  uint64_t size() const { return size_; }
  // Up to n bytes; 0 at the end; -1 on a read error (why() says which).
  long read(char* buf, size_t n);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string name_;
  std::string why_;
};

// Whether `path` is a directory (links followed).
bool is_directory(const std::string& path);
// Whether something stands at `path`, even a link to nothing: a file of a read that is there
// but cannot be read is an error, not a file that was never saved.
bool present(const std::string& path);

// The whole of a regular file of at most max_bytes (`what` names what it should be, for the
// message: "larger than 1 MiB, not a scenario"). False with *why ("PATH: reason") when it
// cannot be opened or read, is not a regular file, is larger, or memory runs out.
bool read_small_file(const std::string& path, size_t max_bytes, const std::string& what,
                     std::string* text, std::string* why);

}  // namespace base
