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

// MemAvailable counts the page cache that the kernel can drop, which free
// memory alone (sysconf's _SC_AVPHYS_PAGES) does not.
std::uint64_t systemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.starts_with("MemAvailable:")) {
      if (const auto kib = parseNumber(line)) {
        return *kib * 1024;
      }
    }
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  return kUnknown;
}

// The value of one key of a control group's memory.stat, or 0.
std::uint64_t statValue(const std::filesystem::path& path, std::string_view key) {
  std::ifstream stat(path);
  std::string line;
  while (std::getline(stat, line)) {
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ') {
      return parseNumber(std::string_view(line).substr(key.size())).value_or(0);
    }
  }
  return 0;
}

// The files that hold a control group's memory cap and use, in the second
// version of control groups and in the first.
struct GroupLayout {
  const char* limit;
  const char* usage;
  const char* inactiveFileKey;
};

constexpr GroupLayout kUnifiedLayout{"memory.max", "memory.current", "inactive_file"};
constexpr GroupLayout kVersion1Layout{"memory.limit_in_bytes", "memory.usage_in_bytes",
                                      "total_inactive_file"};

// The room left under one group's limit, or nothing when the group has no
// limit (or no such group exists). What the group uses includes file cache,
// which the kernel drops before it kills, so the inactive part of that cache
// counts as available.
std::optional<std::uint64_t> roomInGroup(const std::filesystem::path& group,
                                         const GroupLayout& layout) {
  const auto limitText = firstLine(group / layout.limit);
  if (!limitText) {
    return std::nullopt;
  }
  const auto limit = parseNumber(*limitText);
  // "max", or the first version's stand-in for no cap, a value near 2^63.
  if (!limit || *limit >= (std::uint64_t{1} << 60)) {
    return std::nullopt;
  }
  const auto usageText = firstLine(group / layout.usage);
  const std::uint64_t usage = usageText ? parseNumber(*usageText).value_or(0) : 0;
  const std::uint64_t inactive = statValue(group / "memory.stat", layout.inactiveFileKey);
  const std::uint64_t used = usage > inactive ? usage - inactive : 0;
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

std::uint64_t availableMemoryBytes() {
  if (testFigure) {
    return *testFigure;
  }
  std::ifstream file("/proc/self/cgroup");
  const std::string membership{std::istreambuf_iterator<char>(file), {}};
  return std::min(systemAvailable(), controlGroupAvailableBytes(membership, "/sys/fs/cgroup"));
}

}  // namespace tallyweave
