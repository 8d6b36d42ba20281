// Listing the serial ports under a root's /dev and /sys.
#include "line/port_list.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace serial {
namespace {

namespace fs = std::filesystem;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "ttyS12" with `prefix` "ttyS": the digits after it, all of them.
bool numbered(const std::string& name, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  return name.size() > n && starts_with(name, prefix) &&
         name.find_first_not_of("0123456789", n) == std::string::npos;
}

std::string kind_of(const std::string& device_name) {
  if (starts_with(device_name, "ttyUSB")) return "USB serial adapter";
  if (starts_with(device_name, "ttyACM")) return "USB modem (CDC ACM)";
  if (starts_with(device_name, "ttyS")) return "serial port";
  return "serial device";
}

// A ttyS node exists for every port the kernel could have; sysfs says whether a UART is
// behind it (type 0 is none). Without sysfs the node is taken as it is.
bool has_uart(const fs::path& sys_tty, const std::string& name) {
  std::ifstream type(sys_tty / name / "type");
  int t = -1;
  if (!(type >> t)) return true;
  return t != 0;
}

std::string mode_text(mode_t m) {
  char t[11];
  t[0] = S_ISCHR(m) ? 'c' : S_ISDIR(m) ? 'd' : S_ISREG(m) ? '-' : '?';
  const char* rwx = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) t[1 + i] = (m & (0400 >> i)) ? rwx[i] : '-';
  t[10] = 0;
  return t;
}

std::string group_name(gid_t gid) {
  char buf[4096];
  group g{}, *found = nullptr;
  if (getgrgid_r(gid, &g, buf, sizeof buf, &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

std::string user_name(uid_t uid) {
  char buf[4096];
  passwd p{}, *found = nullptr;
  if (getpwuid_r(uid, &p, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

// ttyS2 before ttyS10: by the name without its number, then by the number.
bool numbered_before(const PortEntry& a, const PortEntry& b) {
  const auto split = [](const std::string& s) {
    const size_t d = s.find_last_not_of("0123456789") + 1;
    const unsigned long n = d < s.size() && s.size() - d < 10 ? std::stoul(s.substr(d)) : 0;
    return std::make_pair(s.substr(0, d), n);
  };
  return split(a.path) < split(b.path);
}

PortEntry entry(const fs::path& name, const fs::path& device, const Identity& who) {
  PortEntry e;
  e.path = name.string();
  e.device = device.string();
  e.kind = kind_of(device.filename().string());
  e.may_open = may_open(device.string(), who, &e.why_not, &e.hint);
  return e;
}

}  // namespace

Identity Identity::of_process() {
  Identity who;
  who.uid = geteuid();
  who.groups.push_back(getegid());
  const int n = getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> more(static_cast<size_t>(n));
    const int got = getgroups(n, more.data());
    if (got > 0) who.groups.insert(who.groups.end(), more.begin(), more.begin() + got);
  }
  return who;
}

bool may_open(const std::string& path, const Identity& who, std::string* why, std::string* hint) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (why) *why = std::string("cannot be reached: ") + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    if (why) *why = "not a device";
    return false;
  }
  if (who.uid == 0) return true;
  const bool in_group =
      std::find(who.groups.begin(), who.groups.end(), st.st_gid) != who.groups.end();
  mode_t need = S_IROTH | S_IWOTH;
  if (st.st_uid == who.uid)
    need = S_IRUSR | S_IWUSR;
  else if (in_group)
    need = S_IRGRP | S_IWGRP;
  if ((st.st_mode & need) == need) return true;
  if (why)
    *why = "Permission denied (" + mode_text(st.st_mode) + " " + user_name(st.st_uid) + " " +
           group_name(st.st_gid) + ")";
  // The usual way in is the device's group (dialout on Debian).
  const mode_t group_rw = S_IRGRP | S_IWGRP;
  if (hint && st.st_uid != who.uid && !in_group && (st.st_mode & group_rw) == group_rw) {
    const std::string g = group_name(st.st_gid);
    *hint = "members of the group " + g + " may open it: sudo adduser $USER " + g +
            ", then log in again";
  }
  return false;
}

std::vector<PortEntry> list_ports(const PortScan& scan) {
  const fs::path root = scan.root;
  const fs::path dev = root.empty() ? fs::path("/dev") : root / "dev";
  const fs::path sys_tty = root.empty() ? fs::path("/sys/class/tty") : root / "sys/class/tty";
  std::vector<PortEntry> by_id, ttys, usb;
  std::vector<std::string> behind;   // devices that a by-id name stands for
  std::error_code ec;

  const fs::path ids = dev / "serial" / "by-id";
  for (fs::directory_iterator it(ids, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code lec;
    const fs::path link = it->path();
    fs::path target = fs::read_symlink(link, lec);
    if (lec) continue;
    if (target.is_relative()) target = ids / target;
    target = target.lexically_normal();
    by_id.push_back(entry(link, target, scan.who));
    behind.push_back(target.filename().string());
  }

  ec.clear();
  for (fs::directory_iterator it(dev, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (numbered(name, "ttyS")) {
      if (has_uart(sys_tty, name)) ttys.push_back(entry(it->path(), it->path(), scan.who));
    } else if (numbered(name, "ttyUSB") || numbered(name, "ttyACM")) {
      if (std::find(behind.begin(), behind.end(), name) == behind.end())
        usb.push_back(entry(it->path(), it->path(), scan.who));
    }
  }

  std::sort(by_id.begin(), by_id.end(), [](const PortEntry& a, const PortEntry& b) {
    return a.path < b.path;
  });
  std::sort(ttys.begin(), ttys.end(), numbered_before);
  std::sort(usb.begin(), usb.end(), numbered_before);
  by_id.insert(by_id.end(), ttys.begin(), ttys.end());
  by_id.insert(by_id.end(), usb.begin(), usb.end());
  return by_id;
}

std::string port_list_text(const std::vector<PortEntry>& ports) {
  if (ports.empty())
    return "No serial ports found (no USB adapter plugged in, no serial port with a UART).\n";
  std::string out;
  for (const PortEntry& p : ports) {
    out += p.path;
    if (p.device != p.path) out += " -> " + p.device;
    out += "  (" + p.kind + ")";
    out += p.may_open ? "\n" : "  cannot be opened\n";
    if (!p.why_not.empty()) out += "    " + p.why_not + "\n";
    if (!p.hint.empty()) out += "    " + p.hint + "\n";
  }
  return out;
}

}  // namespace serial
