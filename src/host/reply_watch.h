// What the instrument really sent, as the traffic decoder tells it, for the saved records:
// which settings its replies gave (a keyword missing from every reply so far leaves the
// system's value a start value, not one read), the channel's position as the instrument
// wrote it, and the framing of each channel's last waveform block (its 13 header bytes and
// its last byte). The system's own state keeps only what the screen needs. It also keeps
// what the host's own queries learned of the read's acquisition (the acquisition hold).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "control/traffic_decoder.h"
#include "records/channel_record.h"

namespace host {

class ReplyWatch final : public control::TrafficDecoder::Listener {
 public:
  static constexpr size_t kHeaderBytes = 13;
  static constexpr size_t kBlockBytes = control::TrafficDecoder::kBlockBytes;

  // Listens to `traffic` from now on.
  explicit ReplyWatch(control::TrafficDecoder& traffic) { traffic.add_listener(this); }
  ReplyWatch(const ReplyWatch&) = delete;
  ReplyWatch& operator=(const ReplyWatch&) = delete;

  // Value texts as the replies gave them (up to their ";" or line end); none when no reply
  // has carried the keyword yet.
  struct ChannelReplies {
    std::optional<std::string> probe, scale, position, coupling, bandwidth, invert;
  };
  struct TimeBaseReplies {
    std::optional<std::string> scale, position, trigger_source, trigger_level;
  };
  // The last waveform block of a channel as it came.
  struct Block {
    bool seen = false;       // a block was asked for
    std::string header;      // its first bytes, up to kHeaderBytes
    size_t bytes = 0;        // bytes that came for it (a drained rest included)
    uint8_t last = 0;        // byte number kBlockBytes, when that many came
  };

  const ChannelReplies& channel(unsigned ch) const { return channels_[ch & 3]; }
  const TimeBaseReplies& time_base() const { return time_base_; }
  const Block& block(unsigned ch) const { return blocks_[ch & 3]; }

  // Why the block of channel ch did not frame: a header that is not a whole record's count
  // (once its header is in), or a whole block's last byte; empty when it framed.
  std::string block_damage(unsigned ch) const;
  // Its header is the count of a whole record: the bytes after it are the samples.
  bool header_framed(unsigned ch) const;

  // A saved read served again (--open): what its files say of each channel's record holds
  // for every block of it, however whole the simulated instrument sends it.
  struct Served {
    size_t points;
    std::string damage;
  };
  void serve_saved(unsigned ch, Served s) { served_[ch & 3] = std::move(s); }
  const std::optional<Served>& served(unsigned ch) const { return served_[ch & 3]; }
  // The acquisition behind the last read (or the read under way), as the host learned it.
  void set_acquisition(const records::AcquisitionFields& a) { acquisition_ = a; }
  const records::AcquisitionFields& acquisition() const { return acquisition_; }
  // The instrument as it named itself (unknown until it has).
  void set_identity(const records::InstrumentIdentity& id) { identity_ = id; }
  const records::InstrumentIdentity& identity() const { return identity_; }
  // The instrument's whole setup for the read the key at the front starts (or the read under
  // way, or the last), as the host asked it before the read; empty when it has none.
  void set_setup(std::string setup) { setup_ = std::move(setup); }
  const std::string& setup() const { return setup_; }

  void reply_received(const std::string& command, const std::string& reply) override;
  void block_started(unsigned channel) override;
  void block_byte(unsigned channel, size_t index, uint8_t byte) override;

 private:
  std::array<ChannelReplies, 4> channels_;
  TimeBaseReplies time_base_;
  std::array<Block, 4> blocks_;
  std::array<std::optional<Served>, 4> served_;
  records::AcquisitionFields acquisition_;
  records::InstrumentIdentity identity_;
  std::string setup_;
};

}  // namespace host
