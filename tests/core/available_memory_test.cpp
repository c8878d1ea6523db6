#include "core/available_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tallyweave {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A control group file system of the test's own, in a folder that is removed
// again at the end.
class FakeControlGroups {
 public:
  FakeControlGroups()
      : folder_(fs::temp_directory_path() /
                ("tallyweave-cgroup-test-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(mountPoint());
  }
  ~FakeControlGroups() { fs::remove_all(folder_); }
  FakeControlGroups(const FakeControlGroups&) = delete;
  FakeControlGroups& operator=(const FakeControlGroups&) = delete;

  fs::path mountPoint() const { return folder_ / "cgroup"; }

  // Writes a file at `path`, relative to the mount point.
  void write(const fs::path& path, const std::string& contents) const {
    const fs::path file = mountPoint() / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << contents;
  }

 private:
  fs::path folder_;
};

TEST(ControlGroupAvailableBytes, TakesTheLeastRoomOfTheGroupAndEveryGroupAboveIt) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    const char* membership;
    Files files;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"own group limited, inactive file cache counts as free",
       "0::/a/b\n",
       {{"a/b/memory.max", "1000\n"},
        {"a/b/memory.current", "400\n"},
        {"a/b/memory.stat", "anon 300\nactive_file 0\ninactive_file 100\n"}},
       700},
      {"own group without a cap, the parent's cap holds",
       "0::/a/b\n",
       {{"a/b/memory.max", "max\n"},
        {"a/b/memory.current", "100\n"},
        {"a/memory.max", "500\n"},
        {"a/memory.current", "200\n"}},
       300},
      {"the least room left counts, not the least limit",
       "0::/a/b\n",
       {{"a/b/memory.max", "1000\n"},
        {"a/b/memory.current", "900\n"},
        {"a/memory.max", "800\n"},
        {"a/memory.current", "100\n"}},
       100},
      {"the grandparent has the least room",
       "0::/a/b/c\n",
       {{"a/b/c/memory.max", "5000\n"},
        {"a/b/c/memory.current", "100\n"},
        {"a/b/memory.max", "max\n"},
        {"a/memory.max", "1000\n"},
        {"a/memory.current", "950\n"}},
       50},
      {"no group has a cap",
       "0::/a/b\n",
       {{"a/b/memory.max", "max\n"}, {"a/memory.max", "max\n"}},
       kNoLimit},
      {"use above the cap leaves nothing",
       "0::/a\n",
       {{"a/memory.max", "100\n"}, {"a/memory.current", "150\n"}},
       0},
      {"inside a container, the named group is the root of the mount",
       "0::/system.slice/docker-1.scope\n",
       {{"memory.max", "600\n"}, {"memory.current", "100\n"}},
       500},
      {"first version, capped above the own group",
       "12:pids:/\n4:memory:/p/q\n0::/\n",
       {{"memory/p/q/memory.limit_in_bytes", "9223372036854771712\n"},
        {"memory/p/q/memory.usage_in_bytes", "10\n"},
        {"memory/p/memory.limit_in_bytes", "3000\n"},
        {"memory/p/memory.usage_in_bytes", "1000\n"},
        {"memory/p/memory.stat", "inactive_file 999\ntotal_inactive_file 500\n"},
        {"memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       2500},
      {"first version, memory named among other controllers",
       "4:cpu,memory:/p\n",
       {{"memory/p/memory.limit_in_bytes", "400\n"}, {"memory/p/memory.usage_in_bytes", "100\n"}},
       300},
      {"both versions, the lesser room",
       "4:memory:/p\n0::/a\n",
       {{"memory/p/memory.limit_in_bytes", "4000\n"},
        {"memory/p/memory.usage_in_bytes", "1000\n"},
        {"a/memory.max", "2000\n"},
        {"a/memory.current", "500\n"}},
       1500},
      {"a path out of the namespace is not followed out of the mount",
       "0::/../outside\n",
       {{"../outside/memory.max", "10\n"}, {"memory.max", "700\n"}},
       700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeControlGroups groups;
    for (const auto& [path, contents] : c.files) {
      groups.write(path, contents);
    }
    EXPECT_EQ(controlGroupAvailableBytes(c.membership, groups.mountPoint()), c.expected);
  }
}

TEST(ControlGroupAvailableBytes, IsUnlimitedWithoutControlGroups) {
  const FakeControlGroups groups;
  EXPECT_EQ(controlGroupAvailableBytes("", groups.mountPoint()), kNoLimit);
  EXPECT_EQ(controlGroupAvailableBytes("0::/a\n", groups.mountPoint() / "missing"), kNoLimit);
}

}  // namespace
}  // namespace tallyweave
