#include "core/available_memory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tallyweave {
namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

std::optional<std::uint64_t> parseNumber(std::string_view text) {
  const std::size_t begin = text.find_first_of("0123456789");
  if (begin == std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data() + begin, text.data() + text.size(), value);
  if (result.ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> firstLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) {
    return std::nullopt;
  }
  return line;
}

// The value of the line "key: value kB" of /proc/meminfo, in bytes.
std::optional<std::uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key) {
  while (!meminfo.empty()) {
    const std::size_t lineEnd = meminfo.find('\n');
    const std::string_view line = meminfo.substr(0, lineEnd);
    meminfo.remove_prefix(lineEnd == std::string_view::npos ? meminfo.size() : lineEnd + 1);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
      if (const auto kib = parseNumber(line.substr(key.size() + 1))) {
        return *kib * 1024;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string readWholeFile(const char* path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The value of one key of a control group's memory.stat, or 0.
std::uint64_t statValue(std::string_view stat, std::string_view key) {
  while (!stat.empty()) {
    const std::size_t lineEnd = stat.find('\n');
    const std::string_view line = stat.substr(0, lineEnd);
    stat.remove_prefix(lineEnd == std::string_view::npos ? stat.size() : lineEnd + 1);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ') {
      return parseNumber(line.substr(key.size())).value_or(0);
    }
  }
  return 0;
}

// The files and memory.stat keys of a control group, in the second version
// of control groups and in the first. The first version's keys with "total_"
// include the groups below, as its usage does; the second version's are
// hierarchical already.
struct GroupLayout {
  const char* limit;
  // A second, softer cap (the second version's memory.high): past it the
  // kernel does not kill but throttles the group until it has reclaimed, so
  // a run that crossed it would crawl. Null where there is none.
  const char* highLimit;
  const char* usage;
  const char* activeFile;
  const char* inactiveFile;
  const char* dirty;
  const char* writeback;
  const char* mapped;
};

constexpr GroupLayout kUnifiedLayout{"memory.max",     "memory.high",   "memory.current",
                                     "active_file",    "inactive_file", "file_dirty",
                                     "file_writeback", "file_mapped"};
constexpr GroupLayout kVersion1Layout{
    "memory.limit_in_bytes", nullptr,       "memory.usage_in_bytes", "total_active_file",
    "total_inactive_file",   "total_dirty", "total_writeback",       "total_mapped_file"};

// A cap from one of the limit files, or nothing for "max", the first
// version's stand-in for no cap (a value near 2^63), or a missing file.
std::optional<std::uint64_t> readCap(const std::filesystem::path& file) {
  const auto text = firstLine(file);
  if (!text) {
    return std::nullopt;
  }
  const auto cap = parseNumber(*text);
  if (!cap || *cap >= (std::uint64_t{1} << 60)) {
    return std::nullopt;
  }
  return cap;
}

// The part of a group's use that the kernel can drop at once when the group
// reaches its cap, as MemAvailable counts it for the whole machine: the file
// cache on the file lists, active and inactive alike (files read a moment ago
// sit on the active list). Not counted: dirty pages and pages under
// writeback, which must reach the disk before they can go, and pages mapped
// into running programs (this program's own code and its libraries among
// them), which the kernel takes last and which fault straight back in.
// Shared memory and tmpfs files sit on the anonymous lists and so are not
// counted either: they cannot be dropped without swap.
std::uint64_t reclaimableFileCache(std::string_view stat, const GroupLayout& layout) {
  const std::uint64_t cache =
      statValue(stat, layout.activeFile) + statValue(stat, layout.inactiveFile);
  const std::uint64_t pinned = statValue(stat, layout.dirty) + statValue(stat, layout.writeback) +
                               statValue(stat, layout.mapped);
  return cache > pinned ? cache - pinned : 0;
}

// The room left under one group's caps, or nothing when the group has no cap
// (or no such group exists). What the group uses includes its file cache,
// whose droppable part counts as available.
std::optional<std::uint64_t> roomInGroup(const std::filesystem::path& group,
                                         const GroupLayout& layout) {
  std::optional<std::uint64_t> limit = readCap(group / layout.limit);
  if (layout.highLimit != nullptr) {
    if (const auto high = readCap(group / layout.highLimit)) {
      limit = limit ? std::min(*limit, *high) : *high;
    }
  }
  if (!limit) {
    return std::nullopt;
  }
  const auto usageText = firstLine(group / layout.usage);
  const std::uint64_t usage = usageText ? parseNumber(*usageText).value_or(0) : 0;
  std::ifstream statFile(group / "memory.stat");
  const std::string stat{std::istreambuf_iterator<char>(statFile), {}};
  const std::uint64_t reclaimable = reclaimableFileCache(stat, layout);
  const std::uint64_t used = usage > reclaimable ? usage - reclaimable : 0;
  return *limit > used ? *limit - used : 0;
}

// A container or a systemd slice may cap the program well below the
// machine's memory, at its own group or at any group above it; past the cap
// the kernel kills it just the same. This is the least room left under the
// limits of the group at `groupPath` (as /proc/self/cgroup names it) and of
// each group above it, up to `hierarchy`, the root of the mounted hierarchy.
// Inside a container the program's own
// group is usually the root of the mount and the named path does not exist
// there; the walk up reaches the root all the same.
std::uint64_t roomInGroupAndAncestors(const std::filesystem::path& hierarchy,
                                      std::string_view groupPath, const GroupLayout& layout) {
  const std::filesystem::path relative = std::filesystem::path(groupPath).relative_path();
  // A path that leads out of the hierarchy (a group outside the program's
  // control group namespace) names nothing inside the mount.
  const bool leavesHierarchy =
      std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
  std::uint64_t least = kUnknown;
  for (std::filesystem::path group = leavesHierarchy ? std::filesystem::path() : relative;;
       group = group.parent_path()) {
    if (const auto room = roomInGroup(hierarchy / group, layout)) {
      least = std::min(least, *room);
    }
    if (group.empty()) {
      return least;
    }
  }
}

}  // namespace

std::uint64_t controlGroupAvailableBytes(std::string_view membership,
                                         const std::filesystem::path& mountPoint) {
  std::uint64_t least = kUnknown;
  // One line per hierarchy: "hierarchy:controllers:path". The unified
  // hierarchy of the second version has id 0 and no controllers; in the
  // first version, the memory hierarchy names "memory" among its controllers.
  while (!membership.empty()) {
    const std::size_t lineEnd = membership.find('\n');
    const std::string_view line = membership.substr(0, lineEnd);
    membership.remove_prefix(lineEnd == std::string_view::npos ? membership.size() : lineEnd + 1);
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      continue;
    }
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (line.starts_with("0::")) {
      least = std::min(least, roomInGroupAndAncestors(mountPoint, path, kUnifiedLayout));
    } else if (controllers == "memory" || controllers.starts_with("memory,") ||
               controllers.find(",memory") != std::string_view::npos) {
      least =
          std::min(least, roomInGroupAndAncestors(mountPoint / "memory", path, kVersion1Layout));
    }
  }
  return least;
}

namespace {
std::optional<std::uint64_t> testFigure;
}  // namespace

void setAvailableMemoryForTesting(std::optional<std::uint64_t> bytes) noexcept {
  testFigure = bytes;
}

bool availableMemoryIsInjected() noexcept { return testFigure.has_value(); }

std::uint64_t systemAvailableBytes(std::string_view meminfo, std::string_view overcommitMode) {
  // MemAvailable counts the page cache that the kernel can drop, which free
  // memory alone (sysconf's _SC_AVPHYS_PAGES) does not.
  std::uint64_t available = meminfoBytes(meminfo, "MemAvailable").value_or(kUnknown);
  // Under strict overcommit (mode 2) the kernel refuses a request once what
  // all processes have asked for would pass the commit limit, whatever is
  // free: the allocation then fails at once, with no chance to tell the user
  // before. What may still be committed bounds the figure too.
  if (overcommitMode.starts_with("2")) {
    const auto limit = meminfoBytes(meminfo, "CommitLimit");
    const auto committed = meminfoBytes(meminfo, "Committed_AS");
    if (limit && committed) {
      available = std::min(available, *limit > *committed ? *limit - *committed : 0);
    }
  }
  return available;
}

std::uint64_t availableMemoryBytes() {
  if (testFigure) {
    return *testFigure;
  }
  std::uint64_t system = systemAvailableBytes(readWholeFile("/proc/meminfo"),
                                              readWholeFile("/proc/sys/vm/overcommit_memory"));
  if (system == kUnknown) {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
      system = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
  }
  return std::min(system,
                  controlGroupAvailableBytes(readWholeFile("/proc/self/cgroup"), "/sys/fs/cgroup"));
}

}  // namespace tallyweave
