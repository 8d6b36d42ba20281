// The save after a waveform read, on the virtual PC: the channels' CSV files and the screen
// under one time stamp, the directory made when missing, and failures shown on message
// line 0 with nothing else changed.
#include <gtest/gtest.h>
#include <sys/mount.h>   // MS_RDONLY
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/graphics.h"
#include "host/png_writer.h"
#include "host/read_ends.h"
#include "host/record_export.h"
#include "host/record_files.h"
#include "host/run_report.h"
#include "state/viewer_state.h"
#include "support/png_reader.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/small_tmpfs.h"
#include "support/virtual_pc.h"

namespace {

using testing_pc::ScratchDir;
using testing_records::parse_record_csv;
using testing_records::read_text_file;
using testing_records::RecordCsv;
using testing_records::sorted_names;

constexpr uint16_t kAll = 0xF;

void remove_tree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      const std::string p = dir + "/" + n;
      if (std::remove(p.c_str()) != 0) remove_tree(p);
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

class RecordSave : public testing::Test {
 protected:
  void SetUp() override {
    const uint16_t probe[4] = {10, 1, 0, 100};
    const uint32_t vscale[4] = {100000, 50000, 0, 200};
    const int16_t gnd[4] = {-75, -25, 25, 75};
    const uint16_t coupling[4] = {0, 1, 3, 2}, bandwidth[4] = {0, 1, 2, 0},
                   invert[4] = {0, 0, 2, 1};
    for (int ch = 0; ch < 4; ++ch) {
      Probe[ch] = probe[ch];
      VScale[ch] = vscale[ch];
      GndPosi[ch] = gnd[ch];
      Coupling[ch] = coupling[ch];
      Bandwidth[ch] = bandwidth[ch];
      Invert[ch] = invert[ch];
      CurvePoints[ch] = kRecordPoints;
      for (int i = 0; i < kRecordPoints; ++i)
        Curve[ch][i] = int16_t(gnd[ch] + std::lround((20 + 10 * ch) *
                                                     std::sin(2 * M_PI * i / (125.0 * (ch + 1)))));
    }
    std::strcpy(TimeScale, "5.0E-4");
    std::strcpy(MainPosi, "0.0E0\r");
    std::strcpy(TrigLevel, "2.0E-1\r");
    TrigCH = 0;
    for (int k = 0; k < 8; ++k) {
      setfillstyle(SOLID_FILL, k + 1);
      bar(k * 80, 0, k * 80 + 79, 479);
    }
  }

  testing_pc::VirtualPc pc_;
  const records::Stamp stamp_{2024, 5, 17, 14, 3, 21, 457};
};

TEST_F(RecordSave, WritesTheChannelsReadAndTheScreenUnderOneStamp) {
  ScratchDir dir;
  std::string png, why;
  ASSERT_TRUE(host::save_records(dir.path(), 0x5, stamp_, &png, &why)) << why;
  EXPECT_EQ(png, dir.file("20240517-140321-457.png"));
  EXPECT_EQ(sorted_names(dir.path()), (std::vector<std::string>{"20240517-140321-457-CH1.csv",
                                                         "20240517-140321-457-CH3.csv",
                                                         "20240517-140321-457.csv",
                                                         "20240517-140321-457.png"}));
  for (int ch : {0, 2}) {
    const RecordCsv csv = parse_record_csv(
        read_text_file(dir.file("20240517-140321-457-CH" + std::to_string(ch + 1) + ".csv")));
    ASSERT_TRUE(csv.well_formed);
    EXPECT_EQ(csv.fields.at("channel"), "CH" + std::to_string(ch + 1));
    EXPECT_EQ(csv.fields.at("read_at"), "2024-05-17T14:03:21.457");
    EXPECT_EQ(csv.fields.at("ground_level"), std::to_string(GndPosi[ch]));
    EXPECT_EQ(csv.fields.at("time_per_div_s"), "0.0005");
    EXPECT_EQ(csv.fields.at("trigger_level_v"), "0.2");
    ASSERT_EQ(csv.rows.size(), size_t(kRecordPoints));
    for (int i = 0; i < kRecordPoints; ++i)
      ASSERT_EQ(csv.rows[size_t(i)][2], std::to_string(Curve[ch][i])) << "CH" << ch + 1 << " " << i;
  }
  const RecordCsv ch1 = parse_record_csv(read_text_file(dir.file("20240517-140321-457-CH1.csv")));
  EXPECT_EQ(ch1.fields.at("probe"), "10");
  EXPECT_EQ(ch1.fields.at("volts_per_div"), "1");
  EXPECT_EQ(ch1.fields.at("coupling"), "DC");
  EXPECT_NEAR(*ch1.number("vpp_v"), 40 / 25.0, 1 / 25.0);
  EXPECT_NEAR(*ch1.number("frequency_hz"), 1 / (125 * 2e-6), 40);
  // CH3's scale and switches were not read.
  const RecordCsv ch3 = parse_record_csv(read_text_file(dir.file("20240517-140321-457-CH3.csv")));
  for (const char* f : {"probe", "volts_per_div", "coupling", "bandwidth_limit", "invert",
                        "vpp_v", "rms_v"})
    EXPECT_EQ(ch3.fields.at(f), "") << f;
  EXPECT_EQ(ch3.rows[10][3], "");

  testing_pc::RgbImage image;
  ASSERT_TRUE(testing_pc::read_png_rgb(png, &image));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  std::vector<uint8_t> screen(640 * 480 * 3);
  pc_.fb().to_rgb(screen.data());
  EXPECT_TRUE(image.rgb == screen);
}

// The formats chosen are the files written; the save is known by its first file without the
// screen; a view that cannot be written leaves no file of the save.
TEST_F(RecordSave, WritesTheChosenFormatsOnly) {
  ScratchDir dir;
  host::SaveSet set;
  std::string png, why;
  ASSERT_TRUE(formats::SaveFormats::parse("sr,read-csv", &set.formats, &why));
  ASSERT_TRUE(host::save_records(dir.path(), 0x3, stamp_, &png, &why, nullptr, nullptr, set)) << why;
  EXPECT_EQ(sorted_names(dir.path()),
            (std::vector<std::string>{"20240517-140321-457.csv", "20240517-140321-457.sr"}));
  EXPECT_EQ(png, dir.file("20240517-140321-457.csv"));

  ScratchDir other;
  ASSERT_TRUE(formats::SaveFormats::parse("channel-csv,view", &set.formats, &why));
  uint16_t viewed = 0;
  set.view = [&viewed](uint16_t channels, const std::string& path, std::string* reason) {
    viewed = channels;
    *reason = path + ": no room";
    return false;
  };
  EXPECT_FALSE(host::save_records(other.path(), 0x4, stamp_, &png, &why, nullptr, nullptr, set));
  EXPECT_EQ(viewed, 0x4);
  EXPECT_NE(why.find("no room"), std::string::npos) << why;
  EXPECT_TRUE(sorted_names(other.path()).empty());
}

TEST_F(RecordSave, TheHookMakesTheDirectoryAndReportsThePicture) {
  ScratchDir scratch;
  const std::string dir = scratch.file("records/today");
  std::vector<std::string> saved;
  auto ends = std::make_unique<host::ReadEnds>();
  auto save = std::make_unique<host::SaveAfterRead>(
      dir, nullptr, [&](const std::string& p) { saved.push_back(p); });
  ends->add(host::ReadEnds::Stage::kSave, [&](uint16_t c) { save->after_read(c); });
  ASSERT_NE(AfterWaveformRead, nullptr);
  EXPECT_TRUE(ChannelReadTakesTimeBase);
  const std::string before(Msg0s, sizeof Msg0s);
  AfterWaveformRead(0x2);
  ASSERT_EQ(saved.size(), 1u);
  const std::vector<std::string> names = sorted_names(scratch.file("records/today"));
  ASSERT_EQ(names.size(), 3u);
  const std::regex stamp_re(R"((\d{8}-\d{6}-\d{3})-CH2\.csv)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(names[0], m, stamp_re)) << names[0];
  EXPECT_EQ(names[1], m[1].str() + ".csv");
  EXPECT_EQ(names[2], m[1].str() + ".png");
  EXPECT_EQ(saved[0], dir + "/" + names[2]);
  EXPECT_EQ(std::string(Msg0s, sizeof Msg0s), before);   // a save says nothing on the screen

  // A later read has a later stamp: the clock that stamps it has gone on to its next
  // millisecond.
  const auto stamp_now = [] {
    std::tm t{};
    int ms = 0;
    host::local_time_now(&t, &ms);
    return records::stamp_text(records::stamp_from_tm(t, ms));
  };
  for (const std::string first = stamp_now(); stamp_now() == first;) {
  }
  AfterWaveformRead(kAll);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(sorted_names(scratch.file("records/today")).size(), 3u + 6u);

  ends.reset();
  save.reset();
  EXPECT_EQ(AfterWaveformRead, nullptr);
  EXPECT_FALSE(ChannelReadTakesTimeBase);
  remove_tree(scratch.file("records"));
}

// A place that cannot take the files: a path under a regular file, or a small tmpfs that
// is full or read-only (skipped where mounting is not allowed).
struct FailureCase {
  const char* name;
  const char* mount_options;   // null: no mount, the directory lies under a plain file
  unsigned long mount_flags;
  const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RecordSaveFailure : public RecordSave, public testing::WithParamInterface<FailureCase> {};

TEST_P(RecordSaveFailure, ShowsTheReasonOnLineZeroAndChangesNothingElse) {
  const FailureCase& c = GetParam();
  ScratchDir scratch;
  std::unique_ptr<testing_pc::SmallTmpfs> fs;
  std::string dir;
  if (c.mount_options) {
    fs = std::make_unique<testing_pc::SmallTmpfs>(scratch.file("fs"), c.mount_options,
                                                  c.mount_flags);
    if (!fs->mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << fs->why();
    dir = fs->path();
  } else {
    const std::string file = scratch.file("plain");
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    dir = file + "/records";
  }

  std::vector<uint8_t> screen_before(pc_.fb().indexes(), pc_.fb().indexes() + 640 * 480);
  std::vector<int16_t> curve_before(&Curve[0][0], &Curve[0][0] + 4 * 2502);
  const uint32_t vscale_before = VScale[1];
  int saves = 0;
  std::vector<std::string> said;   // stderr
  host::RunReport report("", [&](const std::string& l) { said.push_back(l); });
  host::ReadEnds ends;
  host::SaveAfterRead save(
      dir, nullptr, [&](const std::string&) { ++saves; },
      [&](const std::string& why) { report.not_written(why); });
  ends.add(host::ReadEnds::Stage::kSave, [&](uint16_t c) { save.after_read(c); });
  AfterWaveformRead(kAll);

  EXPECT_EQ(saves, 0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("tdsview: cannot write ", 0), 0u) << said[0];
  EXPECT_EQ(report.end(0), host::kExitUnwritten);
  const std::string line(Msg0s, strnlen(Msg0s, sizeof Msg0s));
  ASSERT_EQ(line.size(), 80u);
  const size_t at = line.find(" Save error: ");
  ASSERT_NE(at, std::string::npos) << line;
  const std::string shown = line.substr(at);
  EXPECT_EQ(shown.substr(shown.size() - std::strlen(c.reason) - 2),
            std::string(": ") + c.reason)
      << line;
  // The path, or as much of its end as fits, names the place.
  EXPECT_TRUE(shown.find(scratch.path()) == 13 || shown.find("...") == 13) << line;

  // Only message line 0 changed on the screen, and there in ErrColor.
  int err_pixels = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t now = pc_.fb().index_at(x, y);
      if (y >= 432 && y <= 447) {
        err_pixels += now == ErrColor;
        continue;
      }
      ASSERT_EQ(now, screen_before[size_t(y) * 640 + size_t(x)]) << x << "," << y;
    }
  EXPECT_GT(err_pixels, 0);
  EXPECT_TRUE(std::equal(curve_before.begin(), curve_before.end(), &Curve[0][0]));
  EXPECT_EQ(VScale[1], vscale_before);
  // No file and no temporary file is left.
  if (fs) {
    EXPECT_EQ(sorted_names(fs->path()), std::vector<std::string>{});
  } else {
    EXPECT_EQ(sorted_names(scratch.path()), std::vector<std::string>{"plain"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, RecordSaveFailure,
    testing::Values(FailureCase{"under_a_file", nullptr, 0, "Not a directory"},
                    FailureCase{"full", "size=64k", 0, "No space left on device; saving stopped"},
                    FailureCase{"read_only", "size=64k", MS_RDONLY, "Read-only file system"}),
    [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// What may stand where a screenshot (shot:) or a saved file goes. A target that is not a
// regular file is refused and left exactly as it was. A symbolic link under a name the user
// gave (shot:) is followed and the file it points to replaced, the link staying a link; a
// save's names are its own, new files: whatever stands there, a link too, refuses the save
// and is left as it is, and so is the file a link points to.
struct Target {
  const char* name;
  const char* shot_reason;   // the refusal's reason; null: the write goes through
  const char* save_reason;
};

struct WriteTargets : RecordSave, testing::WithParamInterface<Target> {
  // Makes the target at `path`; false (with *why) when this machine does not allow it.
  bool make(const std::string& path, const std::string& elsewhere, std::string* why) {
    const std::string kind = GetParam().name;
    int rc = 0;
    if (kind == "device_node") {
      rc = mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));   // as /dev/null
    } else if (kind == "fifo") {
      rc = mkfifo(path.c_str(), 0644);
    } else if (kind == "directory") {
      rc = mkdir(path.c_str(), 0755);
    } else if (kind == "symlink" || kind == "symlink_to_device") {
      const std::string leaf = kind == "symlink" ? "real" : "node";
      if (kind == "symlink") {
        FILE* f = std::fopen((elsewhere + "/real").c_str(), "w");
        if (f) std::fputs("old", f), std::fclose(f);
      } else {
        rc = mknod((elsewhere + "/node").c_str(), S_IFCHR | 0666, makedev(1, 3));
      }
      // Relative, as links often are: it is taken from the link's own directory.
      if (rc == 0) rc = symlink(("../elsewhere/" + leaf).c_str(), path.c_str());
    }
    if (rc != 0) *why = kind + ": " + std::strerror(errno);
    return rc == 0;
  }
  static std::string kind_of(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "symlink";
    if (S_ISCHR(st.st_mode)) return "char device " + std::to_string(st.st_rdev);
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "directory";
    return "file of " + std::to_string(st.st_size) + " bytes";
  }
};

TEST_P(WriteTargets, RefusedOrFollowedNothingReplaced) {
  const Target& t = GetParam();
  // Each writer as the program uses it: shot: writes one PNG; --save writes a read's files
  // together, and a target in the way of one of them stops them all.
  struct Writer {
    const char* name;
    const char* reason;
    std::function<bool(const std::string& dir, std::string* target, std::string* why)> write;
  };
  const Writer writers[] = {
      {"shot", t.shot_reason, [this](const std::string& dir, std::string* target, std::string* why) {
         *target = dir + "/s.png";
         return host::write_png(pc_.fb(), *target, why);
       }},
      {"save", t.save_reason, [this](const std::string& dir, std::string* target, std::string* why) {
         *target = dir + "/20240517-140321-457-CH1.csv";
         return host::save_records(dir, 0x1, stamp_, nullptr, why);
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    ScratchDir scratch;
    const std::string dir = scratch.file("out"), elsewhere = scratch.file("elsewhere");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    std::string target, why;
    w.write(dir, &target, &why);   // learns the target's name; writes into an empty place
    for (const std::string& n : sorted_names(dir)) std::remove((dir + "/" + n).c_str());

    std::string cannot;
    if (!make(target, elsewhere, &cannot)) GTEST_SKIP() << cannot;
    const std::string before = kind_of(target);
    why.clear();
    const bool wrote = w.write(dir, &target, &why);
    EXPECT_EQ(kind_of(target), w.reason ? before : "symlink");
    if (w.reason) {
      EXPECT_FALSE(wrote);
      EXPECT_EQ(why, target + ": " + w.reason);
      EXPECT_EQ(sorted_names(dir), std::vector<std::string>{target.substr(dir.size() + 1)});
      if (std::string(t.name) == "symlink") {
        EXPECT_EQ(read_text_file(elsewhere + "/real"), "old");
      }
    } else {
      EXPECT_TRUE(wrote) << why;
      const std::string real = elsewhere + "/real";
      EXPECT_NE(kind_of(real), "file of 3 bytes");   // the old content is replaced
      EXPECT_EQ(sorted_names(elsewhere), std::vector<std::string>{"real"});   // no temporary
      EXPECT_EQ(read_text_file(real).substr(0, 4), std::string(w.name) == "shot" ? "\x89PNG" : "# td");
    }
    if (std::string(t.name) == "directory") rmdir(target.c_str());
    std::remove((elsewhere + "/real").c_str());
    std::remove((elsewhere + "/node").c_str());
    remove_tree(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, WriteTargets,
    testing::Values(
        Target{"device_node", "not a regular file", "there already; nothing replaced"},
        Target{"fifo", "not a regular file", "there already; nothing replaced"},
        Target{"directory", "Is a directory", "there already; nothing replaced"},
        Target{"symlink", nullptr, "a symbolic link is there; nothing written through it"},
        Target{"symlink_to_device", "not a regular file",
               "a symbolic link is there; nothing written through it"}),
    [](const testing::TestParamInfo<Target>& i) { return std::string(i.param.name); });

// Where nothing may be written (a read-only file system, which holds for root too), both
// writers say so and leave nothing.
TEST_F(RecordSave, AnUnwritablePlaceRefusesShotAndSaveAlike) {
  ScratchDir scratch;
  testing_pc::SmallTmpfs fs(scratch.file("ro"), "size=64k", MS_RDONLY);
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << fs.why();
  std::string why;
  EXPECT_FALSE(host::write_png(pc_.fb(), fs.path() + "/s.png", &why));
  EXPECT_EQ(why, fs.path() + "/s.png: Read-only file system");
  EXPECT_FALSE(host::save_records(fs.path(), 0x1, stamp_, nullptr, &why));
  EXPECT_EQ(why, fs.path() + "/20240517-140321-457-CH1.csv: Read-only file system");
  EXPECT_EQ(sorted_names(fs.path()), std::vector<std::string>{});
}

TEST(RecordSaveErrorText, KeepsTheReasonAndShortensThePathAtItsFront) {
  EXPECT_EQ(host::save_error_text("/tmp/x.csv: No space left on device", 80),
            " Save error: /tmp/x.csv: No space left on device");
  const std::string long_path =
      "/home/someone/measurements/2024/may/the-bench/20240517-140321-457-CH1.csv";
  const std::string text = host::save_error_text(long_path + ": No space left on device", 80);
  EXPECT_EQ(text.size(), 80u);
  EXPECT_EQ(text.rfind(" Save error: ...", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 52), "20240517-140321-457-CH1.csv: No space left on device");
  // A reason too long even for that is cut at the width.
  EXPECT_EQ(host::save_error_text("x: " + std::string(100, 'r'), 80).size(), 80u);
}

}  // namespace
