#include "core/available_memory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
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

std::optional<std::string> firstLine(const std::string& path) {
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
std::uint64_t statValue(const std::string& path, std::string_view key) {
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
  std::string root;
  const char* limit;
  const char* usage;
  const char* inactiveFileKey;
};

// A container or a systemd slice may cap the program well below the
// machine's memory; past the cap the kernel kills it just the same. What the
// group uses includes file cache, which the kernel drops before it kills, so
// the inactive part of that cache counts as available.
std::uint64_t controlGroupAvailable() {
  std::string unifiedPath;
  std::string memoryPath;
  std::ifstream membership("/proc/self/cgroup");
  std::string line;
  while (std::getline(membership, line)) {
    // "hierarchy:controllers:path"; the unified hierarchy has id 0 and no
    // controllers, the first version names "memory" among them.
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      continue;
    }
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.starts_with("0::")) {
      unifiedPath = path;
    } else if (controllers == "memory" || controllers.starts_with("memory,") ||
               controllers.find(",memory") != std::string_view::npos) {
      memoryPath = path;
    }
  }

  const GroupLayout layouts[] = {
      {"/sys/fs/cgroup/memory" + memoryPath, "memory.limit_in_bytes", "memory.usage_in_bytes",
       "total_inactive_file"},
      {"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
       "total_inactive_file"},
      {"/sys/fs/cgroup" + unifiedPath, "memory.max", "memory.current", "inactive_file"},
      {"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file"},
  };
  for (const GroupLayout& layout : layouts) {
    const auto limitText = firstLine(layout.root + "/" + layout.limit);
    if (!limitText) {
      continue;
    }
    const auto limit = parseNumber(*limitText);
    // "max", or the first version's stand-in for no cap, a value near 2^63.
    if (!limit || *limit >= (std::uint64_t{1} << 60)) {
      return kUnknown;
    }
    const auto usageText = firstLine(layout.root + "/" + layout.usage);
    const std::uint64_t usage = usageText ? parseNumber(*usageText).value_or(0) : 0;
    const std::uint64_t inactive = statValue(layout.root + "/memory.stat", layout.inactiveFileKey);
    const std::uint64_t used = usage > inactive ? usage - inactive : 0;
    return *limit > used ? *limit - used : 0;
  }
  return kUnknown;
}

}  // namespace

std::uint64_t availableMemoryBytes() {
  return std::min(systemAvailable(), controlGroupAvailable());
}

}  // namespace tallyweave
