// Scenario arguments: a path is taken as it is, a name is an installed scenario beside the
// program's bin/ or in the configured data directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/scenario_files.h"

namespace {

namespace fs = std::filesystem;
using sim::find_scenario;
using sim::ScenarioError;

// An installed tree in a scratch directory: PREFIX/bin/tdsview and
// PREFIX/share/tdsview/scenarios/{default,factory}.scn, and a second data directory.
class InstalledTree : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "tdsview_tree_XXXXXX";
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    root_ = tmpl;
    prefix_ = root_ / "usr";
    installed_ = prefix_ / "share" / "tdsview" / "scenarios";
    other_ = root_ / "data" / "scenarios";
    fs::create_directories(prefix_ / "bin");
    fs::create_directories(installed_);
    fs::create_directories(other_);
    write(installed_ / "default.scn");
    write(installed_ / "factory.scn");
    write(other_ / "factory.scn");
    write(other_ / "only_here.scn");
    fs::create_directories(installed_ / "a_directory.scn");
  }
  void TearDown() override {
    if (!saved_cwd_.empty()) fs::current_path(saved_cwd_);
    fs::remove_all(root_);
  }

  static void write(const fs::path& p, const std::string& text = "seed = 1\n") {
    std::ofstream(p) << text;
  }
  std::vector<std::string> dirs() const {
    std::vector<std::string> d = sim::scenario_dirs((prefix_ / "bin" / "tdsview").string());
    d[1] = other_.string();   // in place of the data directory the build was configured with
    return d;
  }
  void enter(const fs::path& dir) {
    saved_cwd_ = fs::current_path();
    fs::current_path(dir);
  }

  fs::path root_, prefix_, installed_, other_, saved_cwd_;
};

TEST_F(InstalledTree, TheDirectoryBesideTheProgramComesFirstThenTheConfiguredOne) {
  const auto d = sim::scenario_dirs((prefix_ / "bin" / "tdsview").string());
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], installed_.string());
  EXPECT_EQ(d[1], TDS_DATA_DIR "/scenarios");
}

TEST_F(InstalledTree, ANameIsTheInstalledScenarioOfThatName) {
  struct Case {
    std::string arg;
    fs::path found;
  };
  const std::vector<Case> cases = {
      {"default", installed_ / "default.scn"},
      {"default.scn", installed_ / "default.scn"},
      {"factory", installed_ / "factory.scn"},     // the first directory wins
      {"only_here", other_ / "only_here.scn"},
  };
  for (const Case& c : cases) EXPECT_EQ(find_scenario(c.arg, dirs()), c.found.string()) << c.arg;
}

TEST_F(InstalledTree, APathIsTakenAsItIs) {
  // With a '/', even a missing file: loading it then names the path as before.
  EXPECT_EQ(find_scenario("./default", dirs()), "./default");
  EXPECT_EQ(find_scenario("/nonexistent/default.scn", dirs()), "/nonexistent/default.scn");
  const std::string absolute = (other_ / "factory.scn").string();
  EXPECT_EQ(find_scenario(absolute, dirs()), absolute);
  // A file of that name in the working directory comes before an installed one.
  write(root_ / "default");
  enter(root_);
  EXPECT_EQ(find_scenario("default", dirs()), "default");
  EXPECT_EQ(find_scenario("default.scn", dirs()), (installed_ / "default.scn").string());
}

TEST_F(InstalledTree, AnUnknownNameSaysWhichScenariosThereAre) {
  for (const char* arg : {"nosuch", "a_directory"}) {
    try {
      find_scenario(arg, dirs());
      ADD_FAILURE() << arg << " was found";
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string(arg) + ": no such file, nor an installed scenario "
                                   "(installed: default factory only_here)");
    }
  }
  try {
    find_scenario("nosuch", {(root_ / "none").string()});
    ADD_FAILURE();
  } catch (const ScenarioError& e) {
    EXPECT_NE(std::string(e.what()).find("none found in " + (root_ / "none").string()),
              std::string::npos)
        << e.what();
  }
}

TEST_F(InstalledTree, LoadingByNameReadsTheFileFound) {
  write(installed_ / "default.scn", "ch1.frequency = 2500\n");
  const sim::Scenario s = sim::load_scenario_file(find_scenario("default", dirs()));
  EXPECT_EQ(s.channel[0].frequency, 2500.0);
}

}  // namespace

// A program in its CMake build tree: the cache beside it names the source tree, whose
// src/sim/scenarios serve names; a cache that names no source tree adds nothing.
TEST_F(InstalledTree, AProgramInItsBuildTreeFindsTheSourceTreesScenarios) {
  const fs::path source = root_ / "source", build = root_ / "source" / "build";
  fs::create_directories(source / "src" / "sim" / "scenarios");
  fs::create_directories(build);
  write(source / "src" / "sim" / "scenarios" / "factory.scn");
  write(build / "CMakeCache.txt", "# This is the CMakeCache file.\n"
                                  "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n"
                                  "CMAKE_HOME_DIRECTORY:INTERNAL=" + source.string() + "\n");
  const auto d = sim::scenario_dirs((build / "tdsview").string());
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1], (source / "src" / "sim" / "scenarios").string());
  EXPECT_EQ(find_scenario("factory", d), (source / "src" / "sim" / "scenarios" / "factory.scn").string());

  write(build / "CMakeCache.txt", "CMAKE_HOME_DIRECTORY:INTERNAL=" + (root_ / "gone").string() + "\n");
  EXPECT_EQ(sim::scenario_dirs((build / "tdsview").string()).size(), 2u);
}
