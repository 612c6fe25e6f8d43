#include "platform/fake/fake_file_system.h"

#include <algorithm>
#include <stdexcept>

namespace varnox::platform {

struct FakeFileSystem::Node {
  FileType type = FileType::kRegular;
  uint32_t mode = 0644;
  uint64_t inode = 0;
  std::string data;
  std::map<std::string, std::shared_ptr<Node>> children;
  bool lockedByOther = false;
  std::map<FileHandle, Access> locks;  // by the handle that holds each
  int64_t modifiedSeconds = 0;
  uint32_t modifiedNanoseconds = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  std::map<std::string, std::string> attributes;
  std::string inodeFlags;
  // Differs from 1 in an overlay view, which takes the next number after its original's.
  uint64_t device = 1;
};

namespace {

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultAccessList[] = "system.posix_acl_default";

// Empty names are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing, which Find takes for
// the root. "." and ".." are names like any other.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  for (char c : path) {
    if (c == '/') {
      if (!name.empty()) names.push_back(std::move(name));
      // A string that was moved from has no specified contents, so it is emptied before the next
      // name.
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

}  // namespace

FileInfo FakeFileSystem::InfoOf(const Node& node) const {
  FileInfo info;
  info.type = node.type;
  info.mode = node.mode;
  info.device = node.device;
  info.inode = node.inode;
  info.size = node.type == FileType::kRegular ? node.data.size() : 0;
  // Counted afresh from the tree on each call, so no operation has to keep a link count up to
  // date.
  info.linkCount = LinkCount(*root_, node);
  info.modifiedSeconds = node.modifiedSeconds;
  info.modifiedNanoseconds = node.modifiedNanoseconds;
  info.owner = node.owner;
  info.group = node.group;
  info.onOverlay = overlay_;
  return info;
}

// Counts the names that lead to the node, below this directory and all those under it: 2 for a
// file with one extra hard link, 0 for one that is unnamed or already removed. The recursion needs
// a tree in which no directory lies below itself.
uint64_t FakeFileSystem::LinkCount(const Node& directory, const Node& node) {
  uint64_t count = 0;
  for (const auto& [name, child] : directory.children) {
    if (child.get() == &node) ++count;
    if (child->type == FileType::kDirectory) count += LinkCount(*child, node);
  }
  return count;
}

// WriteTo and Truncate leave the times alone, so a test that wants a file to look changed sets
// them here. A missing path throws, since it is a mistake in the test and not a condition of the
// host.
void FakeFileSystem::SetModificationTime(const std::string& path, int64_t seconds,
                                         uint32_t nanoseconds) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  node->modifiedSeconds = seconds;
  node->modifiedNanoseconds = nanoseconds;
}

// Changes the node itself, so each of its hard links shows the new owner. The overload that takes
// a handle is the host call, which is recorded and can fail.
void FakeFileSystem::SetOwner(const std::string& path, uint32_t owner, uint32_t group) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  node->owner = owner;
  node->group = group;
}

void FakeFileSystem::SetExtendedAttribute(const std::string& path, const std::string& name,
                                          std::string value) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  node->attributes[name] = std::move(value);
}

void FakeFileSystem::SetInodeFlags(const std::string& path, std::string flags) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  node->inodeFlags = std::move(flags);
}

void FakeFileSystem::AddOverlayView(const std::string& existing, const std::string& path) {
  std::shared_ptr<Node> node;
  if (Find(existing, node) != HostCondition::kNone) throw std::logic_error("fake: no " + existing);
  // A copy of the node: it keeps the inode number but has data of its own, so a later write to one
  // is not seen in the other.
  auto view = std::make_shared<Node>(*node);
  view->device = node->device + 1;
  // The copied locks belong to handles on the original, and closing those would not remove them
  // from here.
  view->locks.clear();
  Place(path, view);
}

void FakeFileSystem::SetStandardStream(StandardStream stream, const std::string& path) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  standardStreams_[stream] = node;
  standardStreamPaths_[stream] = path;
}

void FakeFileSystem::SetFileSystem(const std::string& path, FileSystemKind kind) {
  MakeDirectories(path);
  std::string mountPoint;
  for (const std::string& name : SplitPath(path)) mountPoint += "/" + name;
  mounts_[mountPoint.empty() ? "/" : mountPoint] = kind;
}

// Gives 0 for a missing path, the same as for a file whose mode is 0.
uint32_t FakeFileSystem::ModeOf(const std::string& path) const {
  std::shared_ptr<Node> node;
  return Find(path, node) == HostCondition::kNone ? node->mode : 0;
}

std::map<std::string, std::string> FakeFileSystem::ExtendedAttributesOf(
    const std::string& path) const {
  std::shared_ptr<Node> node;
  return Find(path, node) == HostCondition::kNone ? node->attributes
                                                  : std::map<std::string, std::string>{};
}

std::string FakeFileSystem::InodeFlagsOf(const std::string& path) const {
  std::shared_ptr<Node> node;
  return Find(path, node) == HostCondition::kNone ? node->inodeFlags : std::string();
}

// In the map's sorted order, unlike ListDirectory. A missing path and a file both give an empty
// list.
std::vector<std::string> FakeFileSystem::NamesIn(const std::string& directory) const {
  std::shared_ptr<Node> node;
  std::vector<std::string> names;
  if (Find(directory, node) != HostCondition::kNone) return names;
  for (const auto& [name, child] : node->children) names.push_back(name);
  return names;
}

// Walks the tree with a list of directories still to visit. The result is keyed by full path; a
// file with two names appears under both, and directories and special files are left out.
std::map<std::string, std::string> FakeFileSystem::AllFiles() const {
  std::map<std::string, std::string> files;
  // The root's path is empty so that adding "/" and a name gives "/a" and not "//a".
  std::vector<std::pair<std::string, const Node*>> pending = {{"", root_.get()}};
  while (!pending.empty()) {
    // Copied, not referred to, because pop_back destroys the element.
    const auto [path, node] = pending.back();
    pending.pop_back();
    for (const auto& [name, child] : node->children) {
      if (child->type == FileType::kDirectory) {
        pending.emplace_back(path + "/" + name, child.get());
      } else if (child->type == FileType::kRegular) {
        files[path + "/" + name] = child->data;
      }
    }
  }
  return files;
}

FakeFileSystem::FakeFileSystem() : root_(std::make_shared<Node>()) {
  root_->type = FileType::kDirectory;
  root_->mode = 0755;
  root_->inode = 1;
}

FakeFileSystem::~FakeFileSystem() = default;

// --- Setting up -------------------------------------------------------------------------------

void FakeFileSystem::SetWorkingDirectory(std::string path) {
  // Just what WorkingDirectory reports: Find starts at the root whether or not a path begins with
  // a slash.
  workingDirectory_ = std::move(path);
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::MakeDirectories(const std::string& path) {
  std::shared_ptr<Node> node = root_;
  for (const std::string& name : SplitPath(path)) {
    // A reference into the map: a name not there yet gets an empty pointer, which the next lines
    // fill in place.
    auto& child = node->children[name];
    if (!child) {
      child = std::make_shared<Node>();
      child->type = FileType::kDirectory;
      child->mode = 0755;
      child->inode = nextInode_++;
    }
    // An existing file on the way is an error of the set-up; it is not replaced by a directory.
    if (child->type != FileType::kDirectory) {
      throw std::logic_error("fake file system: not a directory on the way to " + path);
    }
    node = child;
  }
  return node;
}

// Puts the node under the path and makes the directories above it where they are missing. A node
// already under that name is displaced, though handles open on it keep it.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::Place(const std::string& path,
                                                            std::shared_ptr<Node> node) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) throw std::logic_error("fake file system: relative " + path);
  // For "/a.txt" the part before the slash is empty, which yields the root.
  MakeDirectories(path.substr(0, slash))->children[path.substr(slash + 1)] = node;
  return node;
}

void FakeFileSystem::AddDirectory(const std::string& path) {
  MakeDirectories(path);
}

// Adding a path a second time gives it a new node with a new inode, so it looks like a file
// replaced, not one rewritten.
void FakeFileSystem::AddFile(const std::string& path, std::string contents, uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->data = std::move(contents);
  node->mode = mode;
  node->inode = nextInode_++;
  Place(path, node);
}

// Neither a file nor a directory: InfoOf reports its size as 0, and AllFiles passes it by.
void FakeFileSystem::AddSpecial(const std::string& path) {
  auto node = std::make_shared<Node>();
  node->type = FileType::kOther;
  node->inode = nextInode_++;
  Place(path, node);
}

void FakeFileSystem::AddHardLink(const std::string& existing, const std::string& path) {
  std::shared_ptr<Node> node;
  if (Find(existing, node) != HostCondition::kNone) {
    throw std::logic_error("fake file system: no " + existing);
  }
  // The same node under a second name: contents, mode, owner and locks are shared, and the link
  // count rises by one.
  Place(path, node);
}

// A missing path is passed over silently. A directory goes with all that is below it.
void FakeFileSystem::Remove(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::shared_ptr<Node> parent;
  if (Find(path.substr(0, slash), parent) == HostCondition::kNone) {
    parent->children.erase(path.substr(slash + 1));
  }
}

void FakeFileSystem::SetLockedByOther(const std::string& path) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  node->lockedByOther = true;
}

// Each action runs once. Two set for the same operation run before its first and its second call,
// since Enter takes one at a time.
void FakeFileSystem::BeforeCall(Operation operation, std::function<void()> action) {
  actions_.emplace_back(operation, std::move(action));
}

// One allowance for all files together. Every byte written uses it up, overwritten ones included,
// and Truncate gives nothing back.
void FakeFileSystem::SetFreeSpace(size_t bytes) {
  freeSpace_ = bytes;
}

// Fails one call, after letting `skip` calls of the operation through: with 2, the third call
// fails and the fourth works again.
void FakeFileSystem::FailCall(Operation operation, HostCondition condition, int skip) {
  failures_.push_back({operation, condition, skip});
}

// --- Inspection -------------------------------------------------------------------------------

bool FakeFileSystem::Exists(const std::string& path) const {
  std::shared_ptr<Node> node;
  return Find(path, node) == HostCondition::kNone;
}

// A missing file and an empty one look alike here; Exists tells them apart.
std::string FakeFileSystem::Contents(const std::string& path) const {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) return {};
  return node->data;
}

// The sizes asked for, in the order of the calls, and not the bytes transferred. Calls that failed
// are among them, since Enter records before it does anything else.
std::vector<size_t> FakeFileSystem::BlockSizes(Operation operation) const {
  std::vector<size_t> sizes;
  for (const Call& call : calls_) {
    if (call.operation == operation) sizes.push_back(call.size);
  }
  return sizes;
}

size_t FakeFileSystem::CountCalls(Operation operation) const {
  return static_cast<size_t>(std::count_if(
      calls_.begin(), calls_.end(), [&](const Call& call) { return call.operation == operation; }));
}

// --- Helpers ----------------------------------------------------------------------------------

HostCondition FakeFileSystem::Find(const std::string& path, std::shared_ptr<Node>& node) const {
  node = root_;
  for (const std::string& name : SplitPath(path)) {
    // Tested before going down, so that a path through a file, as "/a.txt/b", gives kNotDirectory
    // and not kNotFound.
    if (node->type != FileType::kDirectory) return HostCondition::kNotDirectory;
    auto it = node->children.find(name);
    if (it == node->children.end()) return HostCondition::kNotFound;
    node = it->second;
  }
  return HostCondition::kNone;
}

// The start of the host calls: an empty result means go on, a condition is what the call must
// return. The order is record, action, failure, so an action can still arrange a failure for the
// very call it precedes.
std::optional<HostCondition> FakeFileSystem::Enter(Operation operation, const std::string& path,
                                                   size_t size, std::optional<uint64_t> offset) {
  calls_.push_back({operation, path, size, offset});
  for (auto it = actions_.begin(); it != actions_.end(); ++it) {
    if (it->first != operation) continue;
    // Taken out first: the action may make calls of its own.
    const std::function<void()> action = std::move(it->second);
    actions_.erase(it);
    // The action may change the tree, to play another process at work. Calls that take a path look
    // it up after Enter and so see the change.
    action();
    // The loop cannot go on: the erase and the action may both have invalidated the iterator.
    break;
  }
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->operation != operation) continue;
    if (it->skip > 0) {
      --it->skip;
      // Returns without looking at later failures, so these count one after the other: two for the
      // same operation with a skip of 1 each make its second and fourth calls fail.
      return std::nullopt;
    }
    const HostCondition condition = it->condition;
    failures_.erase(it);
    return condition;
  }
  return std::nullopt;
}

// Null for a handle that was not given out or is closed. Callers still go through Enter then, with
// an empty path, so the call is recorded before it returns kOther.
FakeFileSystem::OpenFile* FakeFileSystem::FindHandle(FileHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

// Read locks go together; a write lock on either side conflicts. A handle's own lock is not in its
// way, but that of another handle on the same node is, even within one test.
bool FakeFileSystem::LockInTheWay(FileHandle handle, const OpenFile& file, Access access) const {
  if (file.node->lockedByOther) return true;
  for (const auto& [holder, lock] : file.node->locks) {
    if (holder != handle && (lock == Access::kWrite || access == Access::kWrite)) return true;
  }
  return false;
}

// --- The host calls ---------------------------------------------------------------------------

HostCondition FakeFileSystem::WorkingDirectory(std::string& directory) {
  if (auto failure = Enter(Operation::kWorkingDirectory, workingDirectory_)) return *failure;
  directory = workingDirectory_;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::ListDirectory(const std::string& directory,
                                            std::vector<std::string>& names) {
  if (auto failure = Enter(Operation::kListDirectory, directory)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(directory, node); found != HostCondition::kNone) return found;
  if (node->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  // Emptied after the checks, so a failed call leaves the caller's list as it was.
  names.clear();
  // Reversed, so that nothing comes to depend on the host's order.
  for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
    names.push_back(it->first);
  }
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::CanListDirectory(const std::string& directory) {
  // As a listing: a failure set for the listings fails this too.
  if (auto failure = Enter(Operation::kListDirectory, directory)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(directory, node); found != HostCondition::kNone) return found;
  return node->type == FileType::kDirectory ? HostCondition::kNone : HostCondition::kNotDirectory;
}

// Recorded as one kListDirectory and one kStat for each entry. A failed Stat is noted in that
// entry's condition and does not end the listing.
HostCondition FakeFileSystem::ListDirectoryFacts(const std::string& directory,
                                                 std::vector<EntryFacts>& entries) {
  std::vector<std::string> names;
  if (HostCondition listed = ListDirectory(directory, names); listed != HostCondition::kNone) {
    return listed;
  }
  entries.clear();
  for (const std::string& name : names) {
    // Each entry's facts as a Stat of its own, so that a test can fail one of them.
    EntryFacts facts;
    facts.name = name;
    // For the root the directory part is dropped, or the recorded path would begin with two
    // slashes.
    facts.condition = Stat((directory == "/" ? "" : directory) + "/" + name, facts.info);
    // Stat fills this from overlay_; a listing reports false whatever the setting is.
    facts.info.onOverlay = false;
    entries.push_back(std::move(facts));
  }
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Stat(const std::string& path, FileInfo& info) {
  if (auto failure = Enter(Operation::kStat, path)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(path, node); found != HostCondition::kNone) return found;
  info = InfoOf(*node);
  return HostCondition::kNone;
}

// Opens what is there without creating or emptying it, and without looking at the mode.
HostCondition FakeFileSystem::Open(const std::string& path, Access access, FileHandle& handle) {
  if (auto failure = Enter(Operation::kOpen, path)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(path, node); found != HostCondition::kNone) return found;
  // A directory may be opened for reading, to sync or describe it; ReadFrom refuses its data
  // later.
  if (node->type == FileType::kDirectory && access == Access::kWrite) {
    return HostCondition::kIsDirectory;
  }
  // Numbers go upwards and a closed one is not given out again, so a handle used after its close
  // is noticed.
  handle = nextHandle_++;
  handles_[handle] = {node, path, access};
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Create(const std::string& path, FileHandle& handle) {
  if (auto failure = Enter(Operation::kCreate, path)) return *failure;
  const size_t slash = path.find_last_of('/');
  std::shared_ptr<Node> parent;
  if (HostCondition found = Find(path.substr(0, slash), parent); found != HostCondition::kNone) {
    return found;
  }
  if (parent->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  const std::string name = path.substr(slash + 1);
  if (parent->children.count(name) != 0) return HostCondition::kExists;
  auto node = NewFile(*parent);
  parent->children[name] = node;
  handle = nextHandle_++;
  handles_[handle] = {node, path, Access::kWrite};
  return HostCondition::kNone;
}

// Goes by the handle's node, so it still answers when the name is gone, with a link count of 0.
HostCondition FakeFileSystem::Describe(FileHandle handle, FileInfo& info) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kDescribe, file ? file->path : "")) return *failure;
  if (!file) return HostCondition::kOther;
  info = InfoOf(*file->node);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::ReadFrom(OpenFile& file, char* buffer, size_t size, size_t position,
                                       size_t& count) {
  // A handle for writing cannot read, except those from CreateUnnamed and CreateHidden, which set
  // readWrite.
  if (file.access != Access::kRead && !file.readWrite) return HostCondition::kOther;
  if (file.node->type == FileType::kDirectory) return HostCondition::kIsDirectory;
  const std::string& data = file.node->data;
  // At or past the end the read succeeds with a count of 0. From a file of 10 bytes, 8 asked for
  // at position 4 give 6.
  count = position >= data.size() ? 0 : std::min(size, data.size() - position);
  std::copy_n(data.data() + position, count, buffer);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::WriteTo(OpenFile& file, const char* data, size_t size,
                                      size_t position, size_t& count) {
  if (file.access != Access::kWrite) return HostCondition::kOther;
  count = shortWrites_ ? std::min(size, *shortWrites_) : size;
  if (freeSpace_) {
    count = std::min(count, *freeSpace_);
    if (count == 0 && size > 0) return HostCondition::kNoSpace;
    *freeSpace_ -= count;
  }
  std::string& contents = file.node->data;
  if (contents.size() < position + count) contents.resize(position + count);
  contents.replace(position, count, data, count);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                                     size_t& count) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kRead, file ? file->path : "", size, offset)) {
    return *failure;
  }
  if (!file) return HostCondition::kOther;
  return ReadFrom(*file, buffer, size, static_cast<size_t>(offset), count);
}

HostCondition FakeFileSystem::WriteAt(FileHandle handle, const char* data, size_t size,
                                      uint64_t offset, size_t& count) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kWrite, file ? file->path : "", size, offset)) {
    return *failure;
  }
  if (!file) return HostCondition::kOther;
  return WriteTo(*file, data, size, static_cast<size_t>(offset), count);
}

// Cuts to nothing; there is no other length. The node stays, so other names and handles see the
// empty file too.
HostCondition FakeFileSystem::Truncate(FileHandle handle) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kTruncate, file ? file->path : "")) return *failure;
  if (!file || file->access != Access::kWrite) return HostCondition::kOther;
  file->node->data.clear();
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Close(FileHandle handle) {
  OpenFile* file = FindHandle(handle);
  // Kept and not returned at once, because the handle must be released below even when the close
  // is made to fail.
  const std::optional<HostCondition> failure = Enter(Operation::kClose, file ? file->path : "");
  if (!file) return HostCondition::kOther;
  // The node can outlive the handle, and a lock left behind would block the other handles for
  // good.
  file->node->locks.erase(handle);
  handles_.erase(handle);  // gone even when the close reports a failure, as on Linux
  return failure.value_or(HostCondition::kNone);
}

// Asks the same question as Lock but takes nothing. `held` is set on success alone, so a caller
// must look at the condition first.
HostCondition FakeFileSystem::LockHeldByOther(FileHandle handle, Access access, bool& held) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kLockProbe, file ? file->path : "")) return *failure;
  if (!file || noLocks_) return HostCondition::kOther;
  held = LockInTheWay(handle, *file, access);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Lock(FileHandle handle, Access access) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kLock, file ? file->path : "")) return *failure;
  if (!file || noLocks_) return HostCondition::kOther;
  // A conflict is reported at once; there is no waiting for the other holder.
  if (LockInTheWay(handle, *file, access)) return HostCondition::kLocked;
  // A second lock by the same handle replaces its first, which turns a read lock into a write lock
  // or back.
  file->node->locks[handle] = access;
  return HostCondition::kNone;
}

// --- Replacing a file whole ------------------------------------------------------------------

HostCondition FakeFileSystem::FindParent(const std::string& path, std::shared_ptr<Node>& parent,
                                         std::string& name) const {
  // Splits "/a/b.txt" into the directory "/a" and the name "b.txt". Whether that name exists is
  // left to the caller, as the target of a rename need not.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return HostCondition::kNotFound;
  if (HostCondition found = Find(path.substr(0, slash), parent); found != HostCondition::kNone) {
    return found;
  }
  if (parent->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  name = path.substr(slash + 1);
  return HostCondition::kNone;
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::NewFile(const Node& directory) {
  auto node = std::make_shared<Node>();
  node->mode = 0644;
  node->inode = nextInode_++;
  if (auto inherited = directory.attributes.find(kDefaultAccessList);
      inherited != directory.attributes.end()) {
    node->attributes[kAccessList] = inherited->second;
  }
  return node;
}

// Finds a free name without taking it: the caller enters the node in `parent` under `name`.
HostCondition FakeFileSystem::NewHiddenName(const std::string& directory, const std::string& stem,
                                            std::shared_ptr<Node>& parent, std::string& name,
                                            std::string& path) {
  if (HostCondition found = Find(directory, parent); found != HostCondition::kNone) return found;
  if (parent->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  do {
    // One counter serves all directories: when it stands at 4, the stem "LIST" gives
    // ".LIST.hidden5". The loop goes on past names that a test has placed there itself.
    name = "." + stem + ".hidden" + std::to_string(++hiddenNames_);
  } while (parent->children.count(name) != 0);
  path = (directory == "/" ? "" : directory) + "/" + name;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::DescribeStandardStream(StandardStream stream, FileInfo& info) {
  if (auto failure = Enter(Operation::kDescribeStandardStream, "")) return *failure;
  auto it = standardStreams_.find(stream);
  if (it == standardStreams_.end()) {
    info = FileInfo{};  // a terminal or a pipe: no file of the tree
    return HostCondition::kNone;
  }
  info = InfoOf(*it->second);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::FileSystemOf(const std::string& path, FileSystemKind& kind) {
  if (auto failure = Enter(Operation::kFileSystemOf, path)) return *failure;
  return MountOf(path, kind);
}

HostCondition FakeFileSystem::FileSystemOfStandardStream(StandardStream stream,
                                                         FileSystemKind& kind) {
  auto it = standardStreamPaths_.find(stream);
  if (auto failure =
          Enter(Operation::kFileSystemOf, it == standardStreamPaths_.end() ? "" : it->second)) {
    return *failure;
  }
  kind = FileSystemKind::kOrdinary;  // a terminal or a pipe: no file of the tree
  return it == standardStreamPaths_.end() ? HostCondition::kNone : MountOf(it->second, kind);
}

HostCondition FakeFileSystem::MountOf(const std::string& path, FileSystemKind& kind) const {
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(path, node); found != HostCondition::kNone) return found;
  // The mount nearest the entry, on its way from the root.
  kind = FileSystemKind::kOrdinary;
  const std::vector<std::string> names = SplitPath(path);
  for (size_t depth = 0; depth <= names.size(); ++depth) {
    std::string prefix;
    for (size_t i = 0; i < depth; ++i) prefix += "/" + names[i];
    if (auto mount = mounts_.find(prefix.empty() ? "/" : prefix); mount != mounts_.end()) {
      kind = mount->second;
    }
  }
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::ResolveLinks(const std::string& path, std::string& resolved) {
  if (auto failure = Enter(Operation::kResolveLinks, path)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(path, node); found != HostCondition::kNone) return found;
  // Handed back exactly as given: doubled slashes are not tidied up.
  resolved = path;  // the tree has no symbolic links
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::NameTaken(const std::string& path, bool& taken) {
  if (auto failure = Enter(Operation::kNameTaken, path)) return *failure;
  std::shared_ptr<Node> node;
  const HostCondition found = Find(path, node);
  // A missing name is an answer here and not a failure. Other conditions, such as a file in the
  // middle of the path, are passed on with `taken` left unset.
  if (found != HostCondition::kNone && found != HostCondition::kNotFound) return found;
  taken = found == HostCondition::kNone;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::CreateUnnamed(const std::string& directory, FileHandle& handle) {
  if (auto failure = Enter(Operation::kCreateUnnamed, directory)) return *failure;
  if (noReplacements_) return HostCondition::kAccessDenied;
  if (noUnnamedFiles_) return HostCondition::kOther;
  std::shared_ptr<Node> parent;
  if (HostCondition found = Find(directory, parent); found != HostCondition::kNone) return found;
  if (parent->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  handle = nextHandle_++;
  handles_[handle] = {NewFile(*parent), (directory == "/" ? "" : directory) + "/(unnamed)",
                      Access::kWrite, true};
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::CreateHidden(const std::string& directory, const std::string& stem,
                                           FileHandle& handle, std::string& path) {
  if (auto failure = Enter(Operation::kCreateHidden, directory)) return *failure;
  if (noReplacements_) return HostCondition::kAccessDenied;
  std::shared_ptr<Node> parent;
  std::string name;
  if (HostCondition named = NewHiddenName(directory, stem, parent, name, path);
      named != HostCondition::kNone) {
    return named;
  }
  auto node = NewFile(*parent);
  parent->children[name] = node;
  handle = nextHandle_++;
  handles_[handle] = {node, path, Access::kWrite, true};
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::LinkHidden(FileHandle handle, const std::string& directory,
                                         const std::string& stem, std::string& path) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kLinkHidden, directory)) return *failure;
  if (!file) return HostCondition::kOther;
  std::shared_ptr<Node> parent;
  std::string name;
  if (HostCondition named = NewHiddenName(directory, stem, parent, name, path);
      named != HostCondition::kNone) {
    return named;
  }
  // The name leads to the node the handle has open, so what is written through the handle
  // afterwards shows under the name too.
  parent->children[name] = file->node;
  return HostCondition::kNone;
}

// Moves the node to the new name, where it takes the place of a file already there. The node keeps
// its inode, mode and locks, and handles on the replaced file go on reading the old contents.
HostCondition FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  if (auto failure = Enter(Operation::kRename, from)) return *failure;
  std::shared_ptr<Node> fromParent;
  std::string fromName;
  if (HostCondition found = FindParent(from, fromParent, fromName); found != HostCondition::kNone) {
    return found;
  }
  auto it = fromParent->children.find(fromName);
  if (it == fromParent->children.end()) return HostCondition::kNotFound;
  std::shared_ptr<Node> toParent;
  std::string toName;
  if (HostCondition found = FindParent(to, toParent, toName); found != HostCondition::kNone) {
    return found;
  }
  auto target = toParent->children.find(toName);
  // A directory as the target is refused before anything has changed, so both names stay as they
  // were.
  if (target != toParent->children.end() && target->second->type == FileType::kDirectory) {
    return HostCondition::kIsDirectory;
  }
  // Held here because erasing the entry drops the map's own pointer.
  std::shared_ptr<Node> node = it->second;
  // Taken out before it is put in: with the same path for both, the other order would delete the
  // file.
  fromParent->children.erase(it);
  toParent->children[toName] = node;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::RemoveFile(const std::string& path) {
  if (auto failure = Enter(Operation::kRemoveFile, path)) return *failure;
  std::shared_ptr<Node> parent;
  std::string name;
  if (HostCondition found = FindParent(path, parent, name); found != HostCondition::kNone) {
    return found;
  }
  // Takes away the name alone; further hard links and open handles keep the node.
  if (parent->children.erase(name) == 0) return HostCondition::kNotFound;
  return HostCondition::kNone;
}

// There is nothing to flush in memory. The call exists to be recorded, so that a test can check
// its place in the order, and to be made to fail.
HostCondition FakeFileSystem::Sync(FileHandle handle) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kSync, file ? file->path : "")) return *failure;
  return file ? HostCondition::kNone : HostCondition::kOther;
}

HostCondition FakeFileSystem::SyncDirectory(const std::string& directory) {
  if (auto failure = Enter(Operation::kSyncDirectory, directory)) return *failure;
  std::shared_ptr<Node> node;
  // The outcome of the lookup is the result: a missing directory is reported, and an existing path
  // needs no work.
  return Find(directory, node);
}

HostCondition FakeFileSystem::SetMode(FileHandle handle, uint32_t mode) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kSetMode, file ? file->path : "")) return *failure;
  if (!file) return HostCondition::kOther;
  // Keeps the permission, set-id and sticky bits and drops the file type, so the st_mode value
  // 0100644 is stored as 0644.
  file->node->mode = mode & 07777;
  return HostCondition::kNone;
}

// Goes by the handle, so it works on a file that has no name yet.
HostCondition FakeFileSystem::SetOwner(FileHandle handle, uint32_t owner, uint32_t group) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kSetOwner, file ? file->path : "")) return *failure;
  if (!file) return HostCondition::kOther;
  file->node->owner = owner;
  file->node->group = group;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::CopyExtendedAttributes(FileHandle from, FileHandle to) {
  OpenFile* source = FindHandle(from);
  OpenFile* target = FindHandle(to);
  if (auto failure = Enter(Operation::kCopyExtendedAttributes, target ? target->path : "")) {
    return *failure;
  }
  if (!source || !target) return HostCondition::kOther;
  std::map<std::string, std::string>& attributes = target->node->attributes;
  for (const auto& [name, value] : source->node->attributes) attributes[name] = value;
  if (source->node->attributes.count(kAccessList) == 0) attributes.erase(kAccessList);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::CopyInodeFlags(FileHandle from, FileHandle to) {
  OpenFile* source = FindHandle(from);
  OpenFile* target = FindHandle(to);
  if (auto failure = Enter(Operation::kCopyInodeFlags, target ? target->path : "")) {
    return *failure;
  }
  if (!source || !target) return HostCondition::kOther;
  // As on Linux: append-only (a) and immutable (i) are never given to a new file.
  std::string flags = source->node->inodeFlags;
  std::erase_if(flags, [](char flag) { return flag == 'a' || flag == 'i'; });
  target->node->inodeFlags = flags;
  return HostCondition::kNone;
}

}  // namespace varnox::platform
