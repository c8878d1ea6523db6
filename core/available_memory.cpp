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

// A container or a systemd slice may cap the program well below the
// machine's memory; past the cap the kernel kills it just the same.
std::uint64_t controlGroupAvailable() {
  std::string group = "/";
  std::ifstream membership("/proc/self/cgroup");
  std::string line;
  while (std::getline(membership, line)) {
    if (line.starts_with("0::")) {
      group = line.substr(3);
    }
  }
  for (const std::string& directory : {"/sys/fs/cgroup" + group, std::string("/sys/fs/cgroup")}) {
    const auto limitText = firstLine(directory + "/memory.max");
    if (!limitText) {
      continue;
    }
    const auto limit = parseNumber(*limitText);
    if (!limit) {  // "max": no cap of its own.
      return kUnknown;
    }
    const auto used = firstLine(directory + "/memory.current");
    const std::uint64_t current = used ? parseNumber(*used).value_or(0) : 0;
    return *limit > current ? *limit - current : 0;
  }
  return kUnknown;
}

}  // namespace

std::uint64_t availableMemoryBytes() {
  return std::min(systemAvailable(), controlGroupAvailable());
}

}  // namespace tallyweave
