#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tallyweave {

// The memory, in bytes, that the program can still take. Linux over-commits:
// a request that does not fit is usually granted, and the process is killed
// once the pages are touched. Large tables are therefore checked against this
// figure before they are allocated. It is the kernel's estimate of available
// memory (see systemAvailableBytes), lowered to what the program's control
// groups still allow; when neither can be read it is the maximum, so that
// nothing is refused on a guess.
std::uint64_t availableMemoryBytes();

// Makes availableMemoryBytes return `bytes` instead of the machine's figure,
// so that tests and the fuzz target can run every stage against a known
// amount; nullopt puts the machine's figure back.
void setAvailableMemoryForTesting(std::optional<std::uint64_t> bytes) noexcept;

// Whether a figure set by setAvailableMemoryForTesting is in force.
bool availableMemoryIsInjected() noexcept;

// What the machine as a whole still allows: `meminfo` is the text of
// /proc/meminfo, `overcommitMode` that of /proc/sys/vm/overcommit_memory.
// MemAvailable, which counts the file cache that the kernel can drop; under
// strict overcommit (mode 2) no more than CommitLimit less Committed_AS
// either. The maximum when MemAvailable is missing.
std::uint64_t systemAvailableBytes(std::string_view meminfo, std::string_view overcommitMode);

// What the control groups still allow: `membership` is the text of
// /proc/self/cgroup, `mountPoint` the folder where the control group file
// system is mounted (/sys/fs/cgroup). A limit set on any group above the
// program's own caps it just the same, so every group from the program's up
// to the root of the mount is read, and the least room left under any limit
// is returned; the maximum when no group has a limit. A group's file cache
// that the kernel can drop at once counts as room, as MemAvailable counts it
// for the machine. Takes the two as
// arguments so that tests can give it a tree of their own.
std::uint64_t controlGroupAvailableBytes(std::string_view membership,
                                         const std::filesystem::path& mountPoint);

}  // namespace tallyweave
