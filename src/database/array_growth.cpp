// Growth of the work arrays, with a spill of the old contents to a scratch
// file when the larger block cannot be had beside the old one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "database/array_growth.h"
#include "database/sizing_file.h"
#include "database/work_arrays.h"

namespace {

void* array_storage(int kind) {
  switch (kind) {
    case db_kind_i: return ia;
    case db_kind_r: return ra;
    case db_kind_s: return sa;
    default: return ca;
  }
}

void set_array_storage(int kind, void* block) {
  switch (kind) {
    case db_kind_i: ia = static_cast<int32_t*>(block); break;
    case db_kind_r: ra = static_cast<double*>(block); break;
    case db_kind_s: sa = static_cast<float*>(block); break;
    default: ca = static_cast<char*>(block); break;
  }
}

// Bytes of a block for entries 0..entries of the kind; 0 when it cannot be
// formed.
size_t allocation_bytes(int kind, int64_t entries) {
  const int64_t bytes_per_entry = db_entry_bytes(kind);
  if (entries < 0 || entries >= INT64_MAX / bytes_per_entry - 1) return 0;
  return static_cast<size_t>((entries + 1) * bytes_per_entry);
}

constexpr size_t page_bytes = 4096;

// Bytes of the address range held for each array (its reservation, or its
// block when no reservation could be had).
size_t held_bytes[4] = {0, 0, 0, 0};

size_t whole_pages(size_t bytes) { return (bytes + page_bytes - 1) & ~(page_bytes - 1); }

// A block for entries 0..entries of the kind, zero-filled, or null. The
// block is an anonymous mapping: its pages are zero and take memory only
// when first written, so a large array costs nothing for the room it does
// not use yet, and no start-up clearing is needed. It opens a reservation
// of address space that later growth fills in place: an array that moved
// would leave every page of it to be mapped again at its next touch, which
// costs more than the contents' copy.
void* try_allocate(DbAllocAttempt attempt, int kind, int64_t entries) {
  if (db_allocation_gate && !db_allocation_gate(attempt, kind, entries)) return nullptr;
  const size_t bytes = allocation_bytes(kind, entries);
  if (bytes == 0) return nullptr;
  const size_t reserved = std::max(whole_pages(bytes), whole_pages(db_reservation_bytes));
  void* block = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
  if (block != MAP_FAILED) {
    // Large pages where the system offers them: far fewer pages to map and
    // zero as the arrays fill. Only a hint.
    ::madvise(block, reserved, MADV_HUGEPAGE);
    if (::mprotect(block, bytes, PROT_READ | PROT_WRITE) == 0) {
      held_bytes[kind] = reserved;
      return block;
    }
    ::munmap(block, reserved);
  }
  // No reservation to be had: a block of the size asked, grown by remapping.
  block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  held_bytes[kind] = whole_pages(bytes);
  return block;
}

// The held block enlarged to entries 0..entries: in place within its
// reservation, else remapped elsewhere (never copied); the added pages are
// zero. Null, with the held block intact, when the larger block cannot be
// had.
void* try_enlarge(int kind, int64_t entries) {
  if (db_allocation_gate && !db_allocation_gate(DbAllocAttempt::beside_old, kind, entries)) {
    return nullptr;
  }
  const size_t bytes = allocation_bytes(kind, entries);
  if (bytes == 0) return nullptr;
  char* held = static_cast<char*>(array_storage(kind));
  const size_t open_bytes = whole_pages(allocation_bytes(kind, db_storage_length[kind]));
  if (bytes <= held_bytes[kind]) {
    if (bytes <= open_bytes) return held;
    return ::mprotect(held + open_bytes, bytes - open_bytes, PROT_READ | PROT_WRITE) == 0 ? held
                                                                                         : nullptr;
  }
  // Past the reservation: a mapping of its own, into which the open part
  // moves (the reservation's closed part is given back first).
  if (held_bytes[kind] > open_bytes) ::munmap(held + open_bytes, held_bytes[kind] - open_bytes);
  held_bytes[kind] = open_bytes;
  void* block = ::mremap(held, open_bytes, bytes, MREMAP_MAYMOVE);
  if (block == MAP_FAILED) return nullptr;
  held_bytes[kind] = whole_pages(bytes);
  return block;
}

bool write_all(int fd, const char* data, int64_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<int64_t>(bytes, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    bytes -= n;
  }
  return true;
}

bool read_all(int fd, char* data, int64_t bytes) {
  off_t offset = 0;
  while (bytes > 0) {
    const ssize_t n =
        ::pread(fd, data, static_cast<size_t>(std::min<int64_t>(bytes, 1 << 30)), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += n;
    bytes -= n;
  }
  return true;
}

// The scratch file holding the old contents while an array is moved through
// the disk. It is created only for a spill, and never over a file that is
// already there: another run with the same output prefix may be spilling
// into it, so this run then takes a name of its own beside it. Its name is
// removed as soon as it is open: the contents live as long as the open file,
// and no scratch file is left behind, however the run ends (a kill in the
// middle of a spill left gigabytes).
struct ScratchFile {
  std::string path;
  int fd = -1;

  bool create() {
    const std::string base = db_file_path(db_scratch_name);
    path = base;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::unlink(path.c_str());
        return true;
      }
      if (errno != EEXIST) return false;
      path = base + "." + std::to_string(::getpid()) + (attempt ? "." + std::to_string(attempt) : "");
    }
    return false;
  }

  void remove() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Grows a held array from old_length to new_length entries, keeping entries
// 1..old_length.
void grow_held_array(int kind, int64_t old_length, int64_t new_length) {
  void* old_block = array_storage(kind);
  const int64_t kept_bytes = (old_length + 1) * db_entry_bytes(kind);

  if (void* block = try_enlarge(kind, new_length)) {
    set_array_storage(kind, block);
    db_storage_length[kind] = new_length;
    return;
  }

  // Not enough memory for both blocks: park the old contents on disk, give
  // the old block back and try again.
  ScratchFile scratch;
  if (!scratch.create()) {
    const std::string line = "Error: cannot create the scratch file " + scratch.path;
    db_fatal("Error, out of memory", line.c_str());
  }
  if (!write_all(scratch.fd, static_cast<const char*>(old_block), kept_bytes)) {
    scratch.remove();
    const std::string line = "Error: cannot write the scratch file " + scratch.path;
    db_fatal("Error, out of memory", line.c_str());
  }
  const int64_t written_end = db_written_end[kind];
  db_release_array(kind);

  void* block = try_allocate(DbAllocAttempt::after_release, kind, new_length);
  int64_t held_length = new_length;
  if (!block) {
    // Keep the model: take the old length back so the contents return to
    // memory before the run stops.
    block = try_allocate(DbAllocAttempt::restore_old, kind, old_length);
    held_length = old_length;
    if (!block) {
      scratch.remove();
      db_fatal("Error, out of memory");
    }
  }
  if (!read_all(scratch.fd, static_cast<char*>(block), kept_bytes)) {
    const std::string line = "Error: cannot read back the scratch file " + scratch.path;
    scratch.remove();
    db_fatal(line.c_str());
  }
  scratch.remove();
  set_array_storage(kind, block);
  db_storage_length[kind] = held_length;
  db_written_end[kind] = written_end;
  if (held_length != new_length) db_fatal("Error, out of memory");
}

}  // namespace

void db_release_array(int kind) {
  if (void* block = array_storage(kind)) ::munmap(block, held_bytes[kind]);
  held_bytes[kind] = 0;
  set_array_storage(kind, nullptr);
  db_storage_length[kind] = 0;
  db_written_end[kind] = 0;
}

int64_t db_entry_bytes(int kind) {
  switch (kind) {
    case db_kind_i: return sizeof(int32_t);
    case db_kind_r: return sizeof(double);
    case db_kind_s: return sizeof(float);
    default: return sizeof(char);
  }
}

int64_t db_next_length(int kind, int64_t size, int64_t& increment, int64_t request) {
  // The raise is formed in single precision and truncated to a 32-bit
  // integer; a value beyond that range gives the most negative one, which
  // leaves the increment as it was.
  const float raise = static_cast<float>(size) * (kind == db_kind_c ? 0.2f : 0.1f);
  const int32_t candidate = (raise >= 2147483648.0f || raise < -2147483648.0f || raise != raise)
                                ? INT32_MIN
                                : static_cast<int32_t>(raise);
  increment = std::max<int64_t>(increment, candidate);
  return std::max(size + increment, request + 1);
}

void db_alloc(int64_t request, std::string_view kind) {
  const int k = db_kind_index(kind);
  if (k < 0) db_fatal("Invalid array type in db_alloc");
  if (db_worker_threads_running.load() != 0)
    db_fatal("Error: the model database cannot grow while contact threads run");
  WorkArrayCounters& counters = db_counters[k];
  if (request < counters.size) return;

  const int64_t new_length = db_next_length(k, counters.size, counters.increment, request);
  if (counters.size == 0) {
    // First allocation, or a fresh one for the restart reader: no contents.
    db_release_array(k);
    void* block = try_allocate(DbAllocAttempt::first, k, new_length);
    if (!block) db_fatal("Error, out of memory");
    set_array_storage(k, block);
    db_storage_length[k] = new_length;
  } else if (db_storage_length[k] < new_length) {
    grow_held_array(k, counters.size, new_length);
  }
  // A compaction may have left more storage than recorded: it is used as is.
  counters.size = new_length;
}

uint64_t db_memory_limit_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  uint64_t limit = pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : UINT64_MAX;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit bound{};
    if (::getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY)
      limit = std::min<uint64_t>(limit, bound.rlim_cur);
  }
  return limit;
}

std::string db_model_size_refusal(double elements, double nodes) {
  // The least a solid element and a node take in the work arrays (a linear
  // hexahedron's eight points keep some 50 values each; a node its
  // position, velocity, force and mass): the estimate errs low, so that
  // only what cannot fit is refused.
  constexpr double element_bytes = 1024.0, node_bytes = 128.0;
  constexpr double ids = 2147483647.0;
  const double bytes = elements * element_bytes + nodes * node_bytes;
  const double limit = static_cast<double>(db_memory_limit_bytes());
  const double gib = 1024.0 * 1024.0 * 1024.0;
  char text[256];
  std::snprintf(text, sizeof text, "would have %.4g elements and %.4g nodes", elements, nodes);
  std::string refusal = text;
  if (elements > ids || nodes > ids) return refusal + ", more than the 2147483647 that element and node numbers reach";
  if (bytes <= limit) return {};
  std::snprintf(text, sizeof text, ", which take at least %.4g GB, more than the %.4g GB of memory this run may use",
                bytes / gib, limit / gib);
  return refusal + text;
}

void db_remove_scratch_files() {
  const std::string base = db_file_path(db_scratch_name);
  ::unlink(base.c_str());
  const size_t slash = base.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
  // The names of their own that runs took beside it: "mem.tmp.<pid>[.<n>]".
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view other = entry->d_name;
      if (!other.starts_with(name + ".") || other.size() == name.size() + 1) continue;
      const std::string_view tail = other.substr(name.size() + 1);
      if (tail.find_first_not_of("0123456789.") != std::string_view::npos) continue;
      ::unlink((base.substr(0, base.size() - name.size()) + std::string(other)).c_str());
    }
    ::closedir(dir);
  }
}
