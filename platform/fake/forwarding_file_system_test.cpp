#include "platform/fake/forwarding_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"

namespace varnox::platform {
namespace {

using Operation = FakeFileSystem::Operation;

void Prepare(FakeFileSystem& files) {
  files.SetWorkingDirectory("/DIR");
  files.AddFile("/DIR/A.TXT", "contents");
  files.AddFile("/DIR/B.TXT", "other");
  files.SetExtendedAttribute("/DIR/A.TXT", "user.note", "kept");
  files.SetInodeFlags("/DIR/A.TXT", "d");
  files.SetStandardStream(StandardStream::kOutput, "/DIR/B.TXT");
  files.SetFileSystem("/DIR", FileSystemKind::kTracefs);
}

std::string Answer(HostCondition condition, const std::string& results = "") {
  return std::string(HostConditionName(condition)) + " " + results;
}

std::string Facts(const FileInfo& info) {
  return std::to_string(info.size) + " bytes, mode " + std::to_string(info.mode) + ", owner " +
         std::to_string(info.owner) + ":" + std::to_string(info.group);
}

// What the calls left in `files` and what it recorded of them.
std::string Trace(const FakeFileSystem& files) {
  std::string trace;
  for (const FakeFileSystem::Call& call : files.Calls()) {
    trace += std::to_string(static_cast<int>(call.operation)) + " " + call.path + " " +
             std::to_string(call.size) + " " + std::to_string(call.offset.value_or(0)) + "; ";
  }
  for (const auto& [path, contents] : files.AllFiles()) trace += path + "=" + contents + "; ";
  return trace;
}

// Each call of the file system, made through the wrapper, reaches the wrapped one with its
// arguments and brings back its condition and its results: done through the wrapper and done
// straight, the same calls give the same answers and leave the same calls and files behind;
// also when the wrapped file system fails the call.
TEST(ForwardingFileSystem, EveryCallReachesTheWrappedOneAndBringsBackItsAnswer) {
  struct Case {
    const char* name;
    Operation failing;
    std::function<std::string(FileSystem&)> calls;
  };
  auto opened = [](FileSystem& files, Access access = Access::kRead) {
    FileHandle handle = -1;
    files.Open("/DIR/A.TXT", access, handle);
    return handle;
  };
  const Case cases[] = {
      {"working directory", Operation::kWorkingDirectory,
       [](FileSystem& files) {
         std::string directory;
         return Answer(files.WorkingDirectory(directory), directory);
       }},
      {"list", Operation::kListDirectory,
       [](FileSystem& files) {
         std::vector<std::string> names;
         const HostCondition condition = files.ListDirectory("/DIR", names);
         std::sort(names.begin(), names.end());
         std::string all;
         for (const std::string& name : names) all += name + " ";
         return Answer(condition, all);
       }},
      {"can list", Operation::kListDirectory,
       [](FileSystem& files) { return Answer(files.CanListDirectory("/DIR"), ""); }},
      {"list with facts", Operation::kListDirectory,
       [](FileSystem& files) {
         std::vector<FileSystem::EntryFacts> entries;
         const HostCondition condition = files.ListDirectoryFacts("/DIR", entries);
         std::string all;
         for (const auto& entry : entries) all += entry.name + " " + Facts(entry.info) + "; ";
         return Answer(condition, all);
       }},
      {"stat", Operation::kStat,
       [](FileSystem& files) {
         FileInfo info;
         return Answer(files.Stat("/DIR/A.TXT", info), Facts(info));
       }},
      {"open and read", Operation::kRead,
       [&](FileSystem& files) {
         const FileHandle handle = opened(files);
         char buffer[8] = {};
         size_t count = 0;
         const HostCondition condition = files.ReadAt(handle, buffer, 4, 2, count);
         return Answer(condition, std::string(buffer, count));
       }},
      {"open", Operation::kOpen,
       [](FileSystem& files) {
         FileHandle handle = -1;
         return Answer(files.Open("/DIR/A.TXT", Access::kWrite, handle), std::to_string(handle));
       }},
      {"create and write", Operation::kWrite,
       [](FileSystem& files) {
         FileHandle handle = -1;
         const HostCondition created = files.Create("/DIR/NEW.TXT", handle);
         size_t count = 0;
         const HostCondition written = files.WriteAt(handle, "abcdef", 3, 1, count);
         return Answer(created) + Answer(written, std::to_string(count));
       }},
      {"create", Operation::kCreate,
       [](FileSystem& files) {
         FileHandle handle = -1;
         return Answer(files.Create("/DIR/A.TXT", handle));
       }},
      {"describe", Operation::kDescribe,
       [&](FileSystem& files) {
         FileInfo info;
         return Answer(files.Describe(opened(files), info), Facts(info));
       }},
      {"truncate", Operation::kTruncate,
       [&](FileSystem& files) { return Answer(files.Truncate(opened(files, Access::kWrite))); }},
      {"close", Operation::kClose,
       [&](FileSystem& files) { return Answer(files.Close(opened(files))); }},
      {"lock probe", Operation::kLockProbe,
       [&](FileSystem& files) {
         const FileHandle first = opened(files, Access::kWrite);
         files.Lock(first, Access::kWrite);
         bool held = false;
         const HostCondition condition = files.LockHeldByOther(opened(files), Access::kRead, held);
         return Answer(condition, held ? "held" : "free");
       }},
      {"lock", Operation::kLock,
       [&](FileSystem& files) {
         const FileHandle first = opened(files);
         const HostCondition shared = files.Lock(first, Access::kRead);
         return Answer(shared) + Answer(files.Lock(opened(files, Access::kWrite), Access::kWrite));
       }},
      {"standard stream", Operation::kDescribeStandardStream,
       [](FileSystem& files) {
         FileInfo info;
         return Answer(files.DescribeStandardStream(StandardStream::kOutput, info), Facts(info));
       }},
      {"file system", Operation::kFileSystemOf,
       [](FileSystem& files) {
         FileSystemKind kind = FileSystemKind::kOrdinary;
         return Answer(files.FileSystemOf("/DIR/A.TXT", kind), FileSystemKindName(kind));
       }},
      {"standard stream's file system", Operation::kFileSystemOf,
       [](FileSystem& files) {
         FileSystemKind kind = FileSystemKind::kOrdinary;
         return Answer(files.FileSystemOfStandardStream(StandardStream::kOutput, kind),
                       FileSystemKindName(kind));
       }},
      {"resolve links", Operation::kResolveLinks,
       [](FileSystem& files) {
         std::string resolved;
         return Answer(files.ResolveLinks("/DIR/A.TXT", resolved), resolved);
       }},
      {"name taken", Operation::kNameTaken,
       [](FileSystem& files) {
         bool taken = false;
         return Answer(files.NameTaken("/DIR/B.TXT", taken), taken ? "taken" : "free");
       }},
      {"unnamed, then named", Operation::kLinkHidden,
       [](FileSystem& files) {
         FileHandle handle = -1;
         const HostCondition created = files.CreateUnnamed("/DIR", handle);
         std::string path;
         const HostCondition linked = files.LinkHidden(handle, "/DIR", "OUT", path);
         return Answer(created) + Answer(linked, path);
       }},
      {"unnamed", Operation::kCreateUnnamed,
       [](FileSystem& files) {
         FileHandle handle = -1;
         return Answer(files.CreateUnnamed("/DIR", handle), std::to_string(handle));
       }},
      {"hidden", Operation::kCreateHidden,
       [](FileSystem& files) {
         FileHandle handle = -1;
         std::string path;
         return Answer(files.CreateHidden("/DIR", "OUT", handle, path), path);
       }},
      {"rename", Operation::kRename,
       [](FileSystem& files) { return Answer(files.Rename("/DIR/A.TXT", "/DIR/B.TXT")); }},
      {"remove", Operation::kRemoveFile,
       [](FileSystem& files) { return Answer(files.RemoveFile("/DIR/B.TXT")); }},
      {"sync", Operation::kSync,
       [&](FileSystem& files) { return Answer(files.Sync(opened(files))); }},
      {"sync directory", Operation::kSyncDirectory,
       [](FileSystem& files) { return Answer(files.SyncDirectory("/DIR")); }},
      {"mode and owner", Operation::kSetOwner,
       [&](FileSystem& files) {
         const FileHandle handle = opened(files, Access::kWrite);
         const HostCondition mode = files.SetMode(handle, 0600);
         const HostCondition owner = files.SetOwner(handle, 5, 6);
         FileInfo info;
         files.Stat("/DIR/A.TXT", info);
         return Answer(mode) + Answer(owner, Facts(info));
       }},
      {"mode", Operation::kSetMode,
       [&](FileSystem& files) { return Answer(files.SetMode(opened(files), 0640)); }},
      {"extended attributes", Operation::kCopyExtendedAttributes,
       [&](FileSystem& files) {
         FileHandle target = -1;
         files.Open("/DIR/B.TXT", Access::kWrite, target);
         return Answer(files.CopyExtendedAttributes(opened(files), target));
       }},
      {"inode flags", Operation::kCopyInodeFlags,
       [&](FileSystem& files) {
         FileHandle target = -1;
         files.Open("/DIR/B.TXT", Access::kWrite, target);
         return Answer(files.CopyInodeFlags(opened(files), target));
       }},
  };
  for (const Case& c : cases) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fail ? ", failing" : ""));
      FakeFileSystem straight;
      FakeFileSystem wrapped;
      Prepare(straight);
      Prepare(wrapped);
      if (fail) {
        straight.FailCall(c.failing, HostCondition::kIoError);
        wrapped.FailCall(c.failing, HostCondition::kIoError);
      }
      ForwardingFileSystem forwarding(wrapped);
      EXPECT_EQ(c.calls(forwarding), c.calls(straight));
      EXPECT_EQ(Trace(wrapped), Trace(straight));
      EXPECT_EQ(wrapped.ExtendedAttributesOf("/DIR/B.TXT"),
                straight.ExtendedAttributesOf("/DIR/B.TXT"));
      EXPECT_EQ(wrapped.InodeFlagsOf("/DIR/B.TXT"), straight.InodeFlagsOf("/DIR/B.TXT"));
    }
  }
}

}  // namespace
}  // namespace varnox::platform
