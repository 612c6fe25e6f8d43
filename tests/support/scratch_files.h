// Real files for the tests of the file services: a scratch directory, and the host set-ups
// the services must cope with (FIFOs, links, read-only files, another process's lock, limits
// that only a child process may lower).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace varnox::testing {

// A fresh directory /tmp/vxXXXXXX (a name that folds to itself in 8.3 form), removed with
// everything in it at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The absolute host path of `relative` ("" for the directory itself).
  std::string Path(const std::string& relative = "") const;

  void WriteFile(const std::string& relative, const std::string& contents, int mode = 0644);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;  // without following a last link
  // The names in a directory of it, hidden ones included, sorted.
  std::vector<std::string> Names(const std::string& relative = "") const;
  int ModeOf(const std::string& relative) const;  // permission bits, links followed
  void MakeDirectory(const std::string& relative);
  void Remove(const std::string& relative);  // a file or link, if there is one
  void MakeFifo(const std::string& relative);
  void MakeSymlink(const std::string& target, const std::string& relative);
  void MakeHardLink(const std::string& existing, const std::string& relative);
  // The file's modification (and access) time, in seconds since 1970.
  void SetModificationTime(const std::string& relative, time_t seconds);

 private:
  std::string path_;
};

// Changes the working directory and restores it at the end.
class WorkingDirectoryChange {
 public:
  explicit WorkingDirectoryChange(const std::string& directory);
  ~WorkingDirectoryChange();
  WorkingDirectoryChange(const WorkingDirectoryChange&) = delete;
  WorkingDirectoryChange& operator=(const WorkingDirectoryChange&) = delete;

 private:
  std::string saved_;
};

// Runs `body` in a forked child and gives its exit code, or 128 + the signal that ended it.
// Limits lowered in the child leave the test runner alone.
int RunInChild(const std::function<int()>& body);

// In a child process: the host may not let this process's files grow past `bytes`, and a
// write that would is cut short instead of killing the process.
void LimitFileSize(size_t bytes);
// In a child process: no further file handle can be opened.
void LimitOpenFiles();

// Another process holding an fcntl lock over the whole of a file, until destroyed.
class LockHolder {
 public:
  LockHolder(const std::string& path, bool exclusive);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t child_ = -1;
  int release_ = -1;  // write end of the pipe that tells the child to let go
};

}  // namespace varnox::testing
