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
};

namespace {

constexpr uint64_t kDevice = 1;

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  for (char c : path) {
    if (c == '/') {
      if (!name.empty()) names.push_back(std::move(name));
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
  info.device = kDevice;
  info.inode = node.inode;
  info.size = node.type == FileType::kRegular ? node.data.size() : 0;
  info.linkCount = LinkCount(*root_, node);
  info.modifiedSeconds = node.modifiedSeconds;
  info.modifiedNanoseconds = node.modifiedNanoseconds;
  return info;
}

uint64_t FakeFileSystem::LinkCount(const Node& directory, const Node& node) {
  uint64_t count = 0;
  for (const auto& [name, child] : directory.children) {
    if (child.get() == &node) ++count;
    if (child->type == FileType::kDirectory) count += LinkCount(*child, node);
  }
  return count;
}

void FakeFileSystem::SetModificationTime(const std::string& path, int64_t seconds,
                                         uint32_t nanoseconds) {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) throw std::logic_error("fake: no " + path);
  node->modifiedSeconds = seconds;
  node->modifiedNanoseconds = nanoseconds;
}

FakeFileSystem::FakeFileSystem() : root_(std::make_shared<Node>()) {
  root_->type = FileType::kDirectory;
  root_->mode = 0755;
  root_->inode = 1;
}

FakeFileSystem::~FakeFileSystem() = default;

// --- Setting up -------------------------------------------------------------------------------

void FakeFileSystem::SetWorkingDirectory(std::string path) {
  workingDirectory_ = std::move(path);
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::MakeDirectories(const std::string& path) {
  std::shared_ptr<Node> node = root_;
  for (const std::string& name : SplitPath(path)) {
    auto& child = node->children[name];
    if (!child) {
      child = std::make_shared<Node>();
      child->type = FileType::kDirectory;
      child->mode = 0755;
      child->inode = nextInode_++;
    }
    if (child->type != FileType::kDirectory) {
      throw std::logic_error("fake file system: not a directory on the way to " + path);
    }
    node = child;
  }
  return node;
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::Place(const std::string& path,
                                                            std::shared_ptr<Node> node) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) throw std::logic_error("fake file system: relative " + path);
  MakeDirectories(path.substr(0, slash))->children[path.substr(slash + 1)] = node;
  return node;
}

void FakeFileSystem::AddDirectory(const std::string& path) {
  MakeDirectories(path);
}

void FakeFileSystem::AddFile(const std::string& path, std::string contents, uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->data = std::move(contents);
  node->mode = mode;
  node->inode = nextInode_++;
  Place(path, node);
}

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
  Place(path, node);
}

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

void FakeFileSystem::BeforeCall(Operation operation, std::function<void()> action) {
  actions_.emplace_back(operation, std::move(action));
}

void FakeFileSystem::SetFreeSpace(size_t bytes) {
  freeSpace_ = bytes;
}

void FakeFileSystem::FailCall(Operation operation, HostCondition condition, int skip) {
  failures_.push_back({operation, condition, skip});
}

// --- Inspection -------------------------------------------------------------------------------

bool FakeFileSystem::Exists(const std::string& path) const {
  std::shared_ptr<Node> node;
  return Find(path, node) == HostCondition::kNone;
}

std::string FakeFileSystem::Contents(const std::string& path) const {
  std::shared_ptr<Node> node;
  if (Find(path, node) != HostCondition::kNone) return {};
  return node->data;
}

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
    if (node->type != FileType::kDirectory) return HostCondition::kNotDirectory;
    auto it = node->children.find(name);
    if (it == node->children.end()) return HostCondition::kNotFound;
    node = it->second;
  }
  return HostCondition::kNone;
}

std::optional<HostCondition> FakeFileSystem::Enter(Operation operation, const std::string& path,
                                                   size_t size, std::optional<uint64_t> offset) {
  calls_.push_back({operation, path, size, offset});
  for (auto it = actions_.begin(); it != actions_.end(); ++it) {
    if (it->first != operation) continue;
    // Taken out first: the action may make calls of its own.
    const std::function<void()> action = std::move(it->second);
    actions_.erase(it);
    action();
    break;
  }
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->operation != operation) continue;
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    const HostCondition condition = it->condition;
    failures_.erase(it);
    return condition;
  }
  return std::nullopt;
}

FakeFileSystem::OpenFile* FakeFileSystem::FindHandle(FileHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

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
  names.clear();
  // Reversed, so that nothing comes to depend on the host's order.
  for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
    names.push_back(it->first);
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

HostCondition FakeFileSystem::Open(const std::string& path, Access access, FileHandle& handle) {
  if (auto failure = Enter(Operation::kOpen, path)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(path, node); found != HostCondition::kNone) return found;
  if (node->type == FileType::kDirectory && access == Access::kWrite) {
    return HostCondition::kIsDirectory;
  }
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
  auto node = std::make_shared<Node>();
  node->mode = 0644;
  node->inode = nextInode_++;
  parent->children[name] = node;
  handle = nextHandle_++;
  handles_[handle] = {node, path, Access::kWrite};
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Describe(FileHandle handle, FileInfo& info) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kDescribe, file ? file->path : "")) return *failure;
  if (!file) return HostCondition::kOther;
  info = InfoOf(*file->node);
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::ReadFrom(OpenFile& file, char* buffer, size_t size, size_t& position,
                                       size_t& count) {
  if (file.access != Access::kRead) return HostCondition::kOther;
  if (file.node->type == FileType::kDirectory) return HostCondition::kIsDirectory;
  const std::string& data = file.node->data;
  count = position >= data.size() ? 0 : std::min(size, data.size() - position);
  std::copy_n(data.data() + position, count, buffer);
  position += count;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::WriteTo(OpenFile& file, const char* data, size_t size,
                                      size_t& position, size_t& count) {
  if (file.access != Access::kWrite) return HostCondition::kOther;
  count = size;
  if (freeSpace_) {
    count = std::min(size, *freeSpace_);
    if (count == 0 && size > 0) return HostCondition::kNoSpace;
    *freeSpace_ -= count;
  }
  std::string& contents = file.node->data;
  if (contents.size() < position + count) contents.resize(position + count);
  contents.replace(position, count, data, count);
  position += count;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Read(FileHandle handle, char* buffer, size_t size, size_t& count) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kRead, file ? file->path : "", size)) return *failure;
  if (!file) return HostCondition::kOther;
  return ReadFrom(*file, buffer, size, file->position, count);
}

HostCondition FakeFileSystem::Write(FileHandle handle, const char* data, size_t size,
                                    size_t& count) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kWrite, file ? file->path : "", size)) return *failure;
  if (!file) return HostCondition::kOther;
  return WriteTo(*file, data, size, file->position, count);
}

HostCondition FakeFileSystem::ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                                     size_t& count) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kRead, file ? file->path : "", size, offset)) {
    return *failure;
  }
  if (!file) return HostCondition::kOther;
  size_t position = static_cast<size_t>(offset);
  return ReadFrom(*file, buffer, size, position, count);
}

HostCondition FakeFileSystem::WriteAt(FileHandle handle, const char* data, size_t size,
                                      uint64_t offset, size_t& count) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kWrite, file ? file->path : "", size, offset)) {
    return *failure;
  }
  if (!file) return HostCondition::kOther;
  size_t position = static_cast<size_t>(offset);
  return WriteTo(*file, data, size, position, count);
}

HostCondition FakeFileSystem::Truncate(FileHandle handle) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kTruncate, file ? file->path : "")) return *failure;
  if (!file || file->access != Access::kWrite) return HostCondition::kOther;
  file->node->data.clear();
  file->position = 0;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Close(FileHandle handle) {
  OpenFile* file = FindHandle(handle);
  const std::optional<HostCondition> failure = Enter(Operation::kClose, file ? file->path : "");
  if (!file) return HostCondition::kOther;
  file->node->locks.erase(handle);
  handles_.erase(handle);  // gone even when the close reports a failure, as on Linux
  return failure.value_or(HostCondition::kNone);
}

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
  if (LockInTheWay(handle, *file, access)) return HostCondition::kLocked;
  file->node->locks[handle] = access;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::CreateHidden(const std::string& directory, const std::string& name,
                                           const uint32_t* mode, std::string& path,
                                           FileHandle& handle) {
  if (auto failure = Enter(Operation::kCreateHidden, directory + "/." + name)) return *failure;
  std::shared_ptr<Node> parent;
  if (HostCondition found = Find(directory, parent); found != HostCondition::kNone) return found;
  if (parent->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  std::string hidden;
  do {
    hidden = "." + name + "." + std::to_string(100000 + nextHidden_++);
  } while (parent->children.count(hidden) != 0);
  auto node = std::make_shared<Node>();
  node->mode = mode ? *mode : 0644;
  node->inode = nextInode_++;
  parent->children[hidden] = node;
  path = (directory == "/" ? "" : directory) + "/" + hidden;
  handle = nextHandle_++;
  handles_[handle] = {node, path, Access::kWrite};
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::Sync(FileHandle handle) {
  OpenFile* file = FindHandle(handle);
  if (auto failure = Enter(Operation::kSync, file ? file->path : "")) return *failure;
  return file ? HostCondition::kNone : HostCondition::kOther;
}

HostCondition FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  if (auto failure = Enter(Operation::kRename, from)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(from, node); found != HostCondition::kNone) return found;
  const size_t slash = to.find_last_of('/');
  std::shared_ptr<Node> parent;
  if (HostCondition found = Find(to.substr(0, slash), parent); found != HostCondition::kNone) {
    return found;
  }
  if (parent->type != FileType::kDirectory) return HostCondition::kNotDirectory;
  auto existing = parent->children.find(to.substr(slash + 1));
  if (existing != parent->children.end() && existing->second->type == FileType::kDirectory) {
    return HostCondition::kIsDirectory;
  }
  Remove(from);
  parent->children[to.substr(slash + 1)] = node;
  return HostCondition::kNone;
}

HostCondition FakeFileSystem::RemoveFile(const std::string& path) {
  if (auto failure = Enter(Operation::kRemoveFile, path)) return *failure;
  std::shared_ptr<Node> node;
  if (HostCondition found = Find(path, node); found != HostCondition::kNone) return found;
  if (node->type == FileType::kDirectory) return HostCondition::kIsDirectory;
  Remove(path);
  return HostCondition::kNone;
}

}  // namespace varnox::platform
