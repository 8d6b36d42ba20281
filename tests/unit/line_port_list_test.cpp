// The port list over a /dev and /sys laid out by the test: which devices are listed under
// which name, in which order, and who may open them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "line/port_list.h"

namespace {

namespace fs = std::filesystem;

class FakeDevices : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "tdsview_devs_XXXXXX";
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "dev/serial/by-id");
    for (const char* n : {"ttyS0", "ttyS1", "ttyS4", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0",
                          "tty0", "ttyUSBx", "console"})
      node(n, 0660);
    // ttyS1 has no UART behind it; the others do, or sysfs does not say.
    sys_type("ttyS0", 4);
    sys_type("ttyS1", 0);
    sys_type("ttyS4", 4);
    fs::create_symlink("../../ttyUSB0", root_ / "dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0");
    fs::create_symlink("../../ttyUSB9", root_ / "dev/serial/by-id/usb-Prolific_gone-if00-port0");
  }
  void TearDown() override { fs::remove_all(root_); }

  void node(const std::string& name, mode_t mode) {
    const fs::path p = root_ / "dev" / name;
    std::ofstream(p).put('\n');
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
  }
  void sys_type(const std::string& name, int type) {
    fs::create_directories(root_ / "sys/class/tty" / name);
    std::ofstream(root_ / "sys/class/tty" / name / "type") << type << "\n";
  }
  // Someone who owns none of the nodes, in the groups given.
  serial::PortScan as(std::vector<gid_t> groups) const {
    serial::PortScan scan;
    scan.root = root_.string();
    scan.who.uid = getuid() + 4242;
    scan.who.groups = std::move(groups);
    return scan;
  }

  fs::path root_;
};

TEST_F(FakeDevices, AdaptersByTheirByIdNameThenSerialPortsThenOtherUsbDevices) {
  const auto ports = serial::list_ports(as({getgid()}));
  std::vector<std::string> listed;
  const std::string r = root_.string();
  for (const auto& p : ports) {
    // Paths keep the root they were found under.
    EXPECT_EQ(p.path.rfind(r + "/dev/", 0), 0u) << p.path;
    EXPECT_EQ(p.device.rfind(r + "/dev/", 0), 0u) << p.device;
    listed.push_back(p.path.substr(r.size()) + " " + p.device.substr(r.size()) + " " + p.kind);
  }
  const std::vector<std::string> want = {
      "/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0 /dev/ttyUSB0 USB serial adapter",
      "/dev/serial/by-id/usb-Prolific_gone-if00-port0 /dev/ttyUSB9 USB serial adapter",
      "/dev/ttyS0 /dev/ttyS0 serial port",
      "/dev/ttyS4 /dev/ttyS4 serial port",
      "/dev/ttyS10 /dev/ttyS10 serial port",
      "/dev/ttyACM0 /dev/ttyACM0 USB modem (CDC ACM)",
      "/dev/ttyUSB1 /dev/ttyUSB1 USB serial adapter",
  };
  EXPECT_EQ(listed, want);
  // In the nodes' group every present one may be opened; the dangling link may not.
  for (const auto& p : ports)
    EXPECT_EQ(p.may_open, p.device != r + "/dev/ttyUSB9") << p.path << ": " << p.why_not;
  EXPECT_NE(ports[1].why_not.find("cannot be reached"), std::string::npos) << ports[1].why_not;
}

TEST_F(FakeDevices, OutsideTheDevicesGroupTheReasonAndTheGroupHintAreGiven) {
  node("ttyS0", 0600);   // only its owner may
  const auto ports = serial::list_ports(as({getgid() + 4242}));
  ASSERT_GE(ports.size(), 3u);
  const serial::PortEntry& usb = ports[0];
  EXPECT_FALSE(usb.may_open);
  EXPECT_NE(usb.why_not.find("Permission denied (-rw-rw----"), std::string::npos) << usb.why_not;
  EXPECT_NE(usb.hint.find("members of the group "), std::string::npos) << usb.hint;
  EXPECT_NE(usb.hint.find("sudo adduser $USER "), std::string::npos) << usb.hint;
  const serial::PortEntry& s0 = ports[2];
  ASSERT_EQ(s0.path, (root_ / "dev/ttyS0").string());
  EXPECT_FALSE(s0.may_open);
  EXPECT_EQ(s0.hint, "");   // no group would help

  serial::PortScan root = as({});
  root.who.uid = 0;
  for (const auto& p : serial::list_ports(root))
    EXPECT_EQ(p.may_open, p.device != (root_ / "dev/ttyUSB9").string());

  const std::string text = serial::port_list_text(ports);
  EXPECT_NE(text.find("/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0 -> " + root_.string() +
                      "/dev/ttyUSB0  (USB serial adapter)  cannot be opened\n    Permission denied"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n    members of the group "), std::string::npos) << text;
}

TEST(PortList, AnEmptyOrMissingDevFolderListsNothingAndSaysSo) {
  serial::PortScan scan;
  scan.root = testing::TempDir() + "tdsview_no_such_root";
  EXPECT_TRUE(serial::list_ports(scan).empty());
  EXPECT_NE(serial::port_list_text({}).find("No serial ports found"), std::string::npos);
}

}  // namespace
