// The serial devices a user may mean by a port: USB adapters by their stable
// /dev/serial/by-id names (with the device behind each), the ttyS ports that have a UART
// behind them, and the ttyUSB and ttyACM devices without such a name; each with whether this
// user may open it, and why not. The device folders are read under a root, so that tests
// can lay out a /dev and a /sys of their own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace serial {

struct PortEntry {
  std::string path;      // the name to give --port: a by-id link, else the device
  std::string device;    // the device node behind it (/dev/ttyUSB0)
  std::string kind;      // "USB serial adapter", "USB modem (CDC ACM)", "serial port"
  bool may_open = false;
  std::string why_not;   // "Permission denied (crw-rw---- root:dialout)", "not a device"
  std::string hint;      // what to do about it: the dialout group
};

// Who is asking: the process's effective user and groups, or a made-up one for tests.
struct Identity {
  uid_t uid = 0;
  std::vector<gid_t> groups;   // the effective group and the supplementary ones
  static Identity of_process();
};

struct PortScan {
  std::string root;            // "" for the real /dev and /sys; paths listed keep the root
  Identity who = Identity::of_process();
};

// Sorted: by-id adapters first, then the ttyS ports, then the other USB devices.
std::vector<PortEntry> list_ports(const PortScan& scan = {});

// The list as `tdsview --list-ports` prints it, one port a line with its notes indented
// beneath; a line saying so when there is none.
std::string port_list_text(const std::vector<PortEntry>& ports);

// Whether `who` may open the node `path` for reading and writing, by its mode, owner and
// group; `why` says what stands in the way, `hint` what to do about it.
bool may_open(const std::string& path, const Identity& who, std::string* why, std::string* hint);

}  // namespace serial
