// Assembles the instrument's command lines from received characters. A line ends with CR, LF,
// CR LF or LF CR, as far as the instrument accepts each: a line end it does not accept throws
// the line away, and one that may be the first half of an accepted pair waits for the second.
// Empty lines are nothing; a line longer than the input buffer is thrown away at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class CommandInput {
 public:
  static constexpr size_t kCapacity = 1024;
  // A definite block in a line ("CURVE #42500" and its bytes) is taken as bytes, line ends
  // among them; the bytes of one as long as a whole record at two bytes a point count
  // beside the line's capacity.
  static constexpr size_t kBlockCapacity = 5000;

  explicit CommandInput(unsigned accepted_line_ends) : accepted_(accepted_line_ends) {}
  // One character; true when it completed a line, which is then in *line.
  bool feed(uint8_t c, std::string* line);
  // A device clear.
  void clear();

 private:
  enum class Pending { None, AfterCr, AfterLf };
  bool end_line(std::string* line);
  unsigned accepted_;
  std::string buf_;
  bool overflow_ = false;
  Pending pending_ = Pending::None;
  // Inside a block: its header's digits still to come, then its bytes.
  enum class Block { None, Digits, Length, Bytes };
  Block block_ = Block::None;
  size_t block_digits_ = 0;
  size_t block_left_ = 0;
  bool quoted_ = false;
  bool block_byte(uint8_t c);
};

}  // namespace sim
