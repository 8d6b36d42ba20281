// tdsview's command line: what runs, what is printed, and the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

host::ParsedCommandLine parse(std::vector<const char*> args, const char* env_port = nullptr) {
  args.insert(args.begin(), "tdsview");
  return host::parse_options(static_cast<int>(args.size()), args.data(), env_port);
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(PcOptions, WithoutOptionsTheFirstSerialPortInAWindow) {
  const auto r = parse({});
  ASSERT_TRUE(r.run);
  EXPECT_EQ(r.options.port, "/dev/ttyS0");
  EXPECT_FALSE(r.options.sim);
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.has_keys);
  EXPECT_EQ(r.options.scale, 0);
  EXPECT_FALSE(r.options.setup_link);
  EXPECT_TRUE(r.options.save_dir.empty());
}

TEST(PcOptions, PortComesFromTheOptionBeforeTheEnvironment) {
  EXPECT_EQ(parse({}, "/dev/ttyUSB0").options.port, "/dev/ttyUSB0");
  EXPECT_EQ(parse({}, "").options.port, "/dev/ttyS0");
  EXPECT_EQ(parse({"--port", "/dev/pts/3"}, "/dev/ttyUSB0").options.port, "/dev/pts/3");
  EXPECT_EQ(parse({"--port=/dev/pts/4"}).options.port, "/dev/pts/4");
}

TEST(PcOptions, EveryOptionSetsItsField) {
  const auto r = parse({"--sim", "--headless", "--keys", "5 idle shot:a.png ESC", "--scale", "3",
                        "--setup-link", "--save", "out", "--scenario", "faults.txt",
                        "--save-format", "sr,view"});
  ASSERT_TRUE(r.run) << r.err;
  const host::Options& o = r.options;
  EXPECT_TRUE(o.sim);
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.has_keys);
  ASSERT_EQ(o.keys.size(), 4u);
  EXPECT_EQ(o.keys[2].file, "a.png");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.setup_link);
  EXPECT_EQ(o.save_dir, "out");
  EXPECT_EQ(o.scenario, "faults.txt");
  EXPECT_EQ(o.save_formats.text(), "sr,view");
  EXPECT_EQ(parse({}).options.save_formats.text(), "channel-csv,read-csv,screen");
  EXPECT_TRUE(parse({"--scenario", "s"}).options.sim);   // a scenario means the simulator
  EXPECT_TRUE(parse({"--keys", ""}).options.has_keys);
}

TEST(PcOptions, BadCommandLinesNameTheirFaultThenShowUsageAndExit64) {
  struct Case {
    std::vector<const char*> args;
    const char* named;   // must appear in the first line
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "--bogus"},
      {{"-p"}, "-p"},
      {{"stray"}, "stray"},
      {{"--port"}, "--port"},
      {{"--keys"}, "--keys"},
      {{"--scale"}, "--scale"},
      {{"--save"}, "--save"},
      {{"--scenario"}, "--scenario"},
      {{"--port="}, "--port"},
      {{"--scale", "0"}, "0"},
      {{"--scale", "17"}, "17"},
      {{"--scale", "two"}, "two"},
      {{"--scale", "-1"}, "-1"},
      {{"--port", "/dev/ttyS1", "--sim"}, "--sim"},
      {{"--scenario", "s", "--port", "/dev/ttyS1"}, "--scenario"},
      {{"--open", "d", "--port", "/dev/ttyS1"}, "--open"},
      {{"--open"}, "--open"},
      {{"--record"}, "--record"},
      {{"--keys", "5 FOO ESC"}, "FOO"},
      {{"--headless=yes"}, "--headless"},
      {{"--sim", "--headless"}, "--headless needs --keys or --repeat"},
      {{"--repeat=0"}, "0"},
      {{"--repeat=x"}, "x"},
      {{"--scale", "fits"}, "fits"},
      {{"--save-format"}, "--save-format"},
      {{"--save-format", "csv"}, "unknown format \"csv\""},
      {{"--save-format=sr,"}, "an empty name"},
  };
  for (const Case& c : cases) {
    const auto r = parse(c.args);
    SCOPED_TRACE(c.named);
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(first_line(r.err).find(c.named), std::string::npos) << r.err;
    // The one line and where to look, not the whole help.
    EXPECT_EQ(r.err, first_line(r.err) + "\nsee tdsview --help\n");
  }
}

// A key token of a known kind out of its range says the range.
TEST(PcOptions, AKeyTokenOutOfRangeSaysTheRange) {
  struct Case {
    const char* keys;
    const char* said;
  } cases[] = {
      {"cursorA:3000", "bad key token 'cursorA:3000': a time cursor's sample is 0 to 2499"},
      {"cursorV1:200", "bad key token 'cursorV1:200': a voltage cursor's level is -128 to 127"},
      {"F13", "bad key token 'F13': function keys F1 to F12"},
      {"wait:x", "bad key token 'wait:x': wait:MS, MS 0 to 86400000"},
      {"at:100:F13", "bad key token 'at:100:F13': function keys F1 to F12"},
      {"at:100:idle", "bad key token 'at:100:idle': at:MS:KEY, MS 0 to 86400000, KEY a key"},
      {"FOO", "unknown key token 'FOO'"},
  };
  for (const Case& c : cases) {
    const auto r = parse({"--sim", "--keys", c.keys});
    EXPECT_EQ(first_line(r.err), std::string("tdsview: ") + c.said + " in --keys") << c.keys;
  }
}

// A saved read is shown by the simulated instrument, and key 0 comes before the script's keys.
TEST(PcOptions, OpenImpliesTheSimulatedInstrumentAndPressesZeroFirst) {
  const auto r = parse({"--open", "/data/scope", "--record", "s.rec", "--keys", "m ESC"});
  ASSERT_TRUE(r.run) << r.err;
  EXPECT_TRUE(r.options.sim);
  EXPECT_EQ(r.options.open_path, "/data/scope");
  EXPECT_EQ(r.options.record_file, "s.rec");
  ASSERT_EQ(r.options.keys.size(), 3u);
  EXPECT_EQ(r.options.keys[0].code, '0');
  EXPECT_EQ(r.options.keys[1].code, 'm');
  const auto alone = parse({"--open", "/data/scope"});
  ASSERT_TRUE(alone.run);
  EXPECT_TRUE(alone.options.has_keys);
  ASSERT_EQ(alone.options.keys.size(), 1u);
}

TEST(PcOptions, RepeatTakesAnOptionalCountAndScaleTakesFit) {
  struct Case {
    std::vector<const char*> args;
    unsigned reads;
  };
  const std::vector<Case> cases = {
      {{"--repeat"}, 0},
      {{"--repeat", "5"}, 5},
      {{"--repeat=12"}, 12},
      {{"--repeat", "--save", "d"}, 0},          // the next word is no count
      {{"--repeat", "3", "--repeat"}, 0},        // the last one wins
      {{"--headless", "--repeat", "2"}, 2},      // a data logger needs no key script
  };
  for (const Case& c : cases) {
    const auto r = parse(c.args);
    ASSERT_TRUE(r.run) << r.err;
    EXPECT_TRUE(r.options.repeat);
    EXPECT_EQ(r.options.repeat_reads, c.reads) << c.args.size();
  }
  EXPECT_EQ(parse({"--repeat", "--save", "d"}).options.save_dir, "d");
  EXPECT_FALSE(parse({}).options.repeat);
  EXPECT_EQ(parse({"--scale", "fit"}).options.scale, -1);
}

TEST(PcOptions, HelpAndVersionPrintToStdoutAndExitZero) {
  const auto help = parse({"--sim", "--help"});
  EXPECT_FALSE(help.run);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.err.empty());
  EXPECT_EQ(first_line(help.out).rfind("usage: tdsview ", 0), 0u);
  // Every option in the usage line and on a line of its own below it.
  for (const char* opt : {"--port", "--sim", "--headless", "--keys", "--scale", "--help",
                          "--version", "--setup-link", "--save", "--scenario", "--repeat",
                          "--open", "--record", "--interval", "--list-ports"}) {
    const std::string usage = first_line(help.out) + " ";
    EXPECT_TRUE(usage.find(std::string(opt) + " ") != std::string::npos ||
                usage.find(std::string(opt) + "]") != std::string::npos) << opt;
    EXPECT_NE(help.out.find("\n  " + std::string(opt) + " "), std::string::npos) << opt;
  }
  for (const char* key : {"F1 ", "F5 ", "F11 ", "F12 "})
    EXPECT_NE(help.out.find(key), std::string::npos) << key;

  const auto version = parse({"--version"});
  EXPECT_FALSE(version.run);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "tdsview " TDS_VERSION "\n");   // the project's version
}

TEST(PcOptions, IntervalSecondsAndWhereThePortCameFrom) {
  struct Case {
    const char* value;
    bool ok;
    uint64_t ms;
  };
  for (const Case& c : std::vector<Case>{{"2", true, 2000}, {"0.5", true, 500},
                                         {"1.25", true, 1250}, {"0", true, 0},
                                         {"86400", true, 86400000}, {"86400.001", false, 0},
                                         {"1.", false, 0}, {".5", false, 0}, {"1.2345", false, 0},
                                         {"-1", false, 0}, {"2s", false, 0}, {"", false, 0}}) {
    const auto r = parse({"--repeat", "--interval", c.value});
    EXPECT_EQ(r.run, c.ok) << c.value << ": " << r.err;
    if (c.ok) {
      EXPECT_EQ(r.options.interval_ms, c.ms) << c.value;
    } else {
      EXPECT_EQ(r.exit_code, 64) << c.value;
    }
  }
  EXPECT_TRUE(parse({"--list-ports"}).options.list_ports);
  EXPECT_EQ(parse({}).options.port_from, host::PortFrom::kDefault);
  EXPECT_EQ(parse({}, "/dev/ttyUSB0").options.port_from, host::PortFrom::kEnvironment);
  EXPECT_EQ(parse({"--port", "/dev/x"}, "/dev/ttyUSB0").options.port_from, host::PortFrom::kOption);
}

}  // namespace
