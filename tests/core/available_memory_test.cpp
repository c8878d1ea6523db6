/*
 * Tests the available-memory functions, each fed text and files that the test builds itself.
 * controlGroupAvailableBytes takes the group lines of a process and a mount point, and is checked
 * against cap files written into a temporary tree that is built afresh for each case.
 * systemAvailableBytes takes meminfo text and an overcommit mode as strings, so no real system
 * file is read. The last tests cover the injected figure that availableMemoryBytes returns, and
 * the unlimited result when no group or mount is found.
 */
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

// The all-ones value that both functions return when no limit applies, so every "unlimited"
// expectation compares against this one constant.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A control group file system of the test's own, in a folder that is removed
// again at the end.
class FakeControlGroups {
 public:
  // The process id in the folder name keeps test processes that run at once from sharing or
  // deleting each other's tree.
  FakeControlGroups()
      : folder_(fs::temp_directory_path() /
                ("tallyweave-cgroup-test-" + std::to_string(::getpid()))) {
    // Clears what an earlier run of the same process id left behind, so that stale files cannot
    // change a case's result.
    fs::remove_all(folder_);
    fs::create_directories(mountPoint());
  }
  // Removes the whole tree, mount point included, when the object leaves scope, which happens at
  // the end of each loop pass below.
  ~FakeControlGroups() { fs::remove_all(folder_); }
  FakeControlGroups(const FakeControlGroups&) = delete;
  FakeControlGroups& operator=(const FakeControlGroups&) = delete;

  fs::path mountPoint() const { return folder_ / "cgroup"; }

  // Writes a file at `path`, relative to the mount point.
  void write(const fs::path& path, const std::string& contents) const {
    const fs::path file = mountPoint() / path;
    fs::create_directories(file.parent_path());
    // Parent folders are made first, as the stream cannot create them; a file with no trailing
    // newline is written just as given.
    std::ofstream(file) << contents;
  }

 private:
  fs::path folder_;
};

// Each case expects the least of (cap minus usage) over the own group and its ancestors. In the
// first case, 1000 - (400 - 100 inactive file) = 700; in the dirty-pages case, file cache 800 less
// 300 mapped, 50 dirty and 25 writeback leaves 425 reclaimable, so usage counts as 900 - 425 = 475
// and room is 1000 - 475 = 525.
TEST(ControlGroupAvailableBytes, TakesTheLeastRoomOfTheGroupAndEveryGroupAboveIt) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    const char* membership;
    Files files;
    std::uint64_t expected;
  };
  // In the memory.high cases the lower of memory.high and memory.max is the cap: 700 - 200 = 500.
  // In the case with both hierarchies, v1 leaves 4000 - 1000 = 3000 and v2 leaves 2000 - 500 =
  // 1500, and the lesser wins.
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
      {"active file cache counts as free too, as files read a moment ago sit there",
       "0::/a\n",
       {{"a/memory.max", "1000\n"},
        {"a/memory.current", "900\n"},
        {"a/memory.stat", "anon 100\nfile 800\nactive_file 600\ninactive_file 200\n"}},
       900},
      {"dirty, written-back and mapped file pages stay in use",
       "0::/a\n",
       {{"a/memory.max", "1000\n"},
        {"a/memory.current", "900\n"},
        {"a/memory.stat",
         "anon 100\nfile 800\nactive_file 600\ninactive_file 200\nfile_mapped 300\n"
         "file_dirty 50\nfile_writeback 25\n"}},
       525},
      {"more pinned than cached leaves only the cap",
       "0::/a\n",
       {{"a/memory.max", "1000\n"},
        {"a/memory.current", "400\n"},
        {"a/memory.stat", "active_file 10\ninactive_file 10\nfile_mapped 300\n"}},
       600},
      {"memory.high below memory.max caps the group",
       "0::/a\n",
       {{"a/memory.max", "1000\n"}, {"a/memory.high", "700\n"}, {"a/memory.current", "200\n"}},
       500},
      {"memory.high alone caps the group",
       "0::/a\n",
       {{"a/memory.max", "max\n"}, {"a/memory.high", "700\n"}, {"a/memory.current", "200\n"}},
       500},
      {"first version, the whole file cache of the hierarchy, less what is pinned",
       "4:memory:/p\n",
       {{"memory/p/memory.limit_in_bytes", "2000\n"},
        {"memory/p/memory.usage_in_bytes", "1500\n"},
        {"memory/p/memory.stat",
         "active_file 1\ninactive_file 1\nmapped_file 1\ntotal_active_file 600\n"
         "total_inactive_file 300\ntotal_mapped_file 100\ntotal_dirty 40\n"
         "total_writeback 10\n"}},
       1250},
      {"a path out of the namespace is not followed out of the mount",
       "0::/../outside\n",
       {{"../outside/memory.max", "10\n"}, {"memory.max", "700\n"}},
       700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop so each case starts from an empty tree and no file of one case reaches
    // the next.
    const FakeControlGroups groups;
    for (const auto& [path, contents] : c.files) {
      groups.write(path, contents);
    }
    // SCOPED_TRACE adds the case name to any failure, as all cases share this one assertion.
    EXPECT_EQ(controlGroupAvailableBytes(c.membership, groups.mountPoint()), c.expected);
  }
}

// Under mode 2 the result is the lesser of MemAvailable and (CommitLimit minus Committed_AS):
// 3000000 - 2500000 = 500000 kB, times 1024 gives bytes. Other modes return MemAvailable alone.
TEST(SystemAvailableBytes, IsMemAvailableBoundedByTheCommitLimitUnderStrictOvercommit) {
  const std::string meminfo =
      "MemTotal:       24682156 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:    2000000 kB\n"
      "CommitLimit:     3000000 kB\n"
      "Committed_AS:    2500000 kB\n";
  const std::string overcommitted =
      "MemAvailable:    2000000 kB\n"
      "CommitLimit:     3000000 kB\n"
      "Committed_AS:    3500000 kB\n";
  struct Case {
    const char* name;
    std::string meminfo;
    const char* mode;
    std::uint64_t expected;
  };
  // The cases also require a key to match exactly (MemAvailableX is skipped), a mode without its
  // newline to be read, a commit figure past the limit to give zero rather than wrap, and empty
  // input to give the no-limit value.
  const Case cases[] = {
      {"heuristic overcommit: MemAvailable", meminfo, "0\n", 2000000ULL * 1024},
      {"overcommit always: MemAvailable", meminfo, "1\n", 2000000ULL * 1024},
      {"strict overcommit: what may still be committed", meminfo, "2\n", 500000ULL * 1024},
      {"strict overcommit, committed past the limit: nothing", overcommitted, "2\n", 0},
      {"strict overcommit, more committable than available: MemAvailable",
       "MemAvailable: 100 kB\nCommitLimit: 5000 kB\nCommitted_AS: 1000 kB\n", "2", 100 * 1024},
      {"strict overcommit without the commit lines: MemAvailable", "MemAvailable: 100 kB\n", "2\n",
       100 * 1024},
      {"a key that only starts like MemAvailable is not taken",
       "MemAvailableX: 5 kB\nMemAvailable: 7 kB\n", "0\n", 7 * 1024},
      {"no MemAvailable: unknown", "MemTotal: 100 kB\n", "0\n", kNoLimit},
      {"no MemAvailable, strict overcommit: the commit limit",
       "CommitLimit: 300 kB\nCommitted_AS: 100 kB\n", "2\n", 200 * 1024},
      {"unreadable files", "", "", kNoLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(systemAvailableBytes(c.meminfo, c.mode), c.expected);
  }
}

// The figure that tests inject stands for the machine's until it is taken
// back; the machine's own figure is never zero on a running system.
TEST(AvailableMemoryBytes, ReturnsTheInjectedFigureUntilItIsTakenBack) {
  // Zero is a valid injected figure; only std::nullopt takes the injection back.
  setAvailableMemoryForTesting(12345);
  EXPECT_EQ(availableMemoryBytes(), 12345U);
  setAvailableMemoryForTesting(0);
  EXPECT_EQ(availableMemoryBytes(), 0U);
  setAvailableMemoryForTesting(std::nullopt);
  // Greater than zero is all that can be asserted about the machine's own figure.
  EXPECT_GT(availableMemoryBytes(), 0U);
}

// An empty membership text, or a mount point that does not exist, both mean no group caps the
// process.
TEST(ControlGroupAvailableBytes, IsUnlimitedWithoutControlGroups) {
  const FakeControlGroups groups;
  EXPECT_EQ(controlGroupAvailableBytes("", groups.mountPoint()), kNoLimit);
  EXPECT_EQ(controlGroupAvailableBytes("0::/a\n", groups.mountPoint() / "missing"), kNoLimit);
}

}  // namespace
}  // namespace tallyweave
