#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/fake/fake_file_system.h"

namespace varnox::platform {
namespace {

using Operation = FakeFileSystem::Operation;

FileHandle OpenOne(FakeFileSystem& files) {
  FileHandle handle = -1;
  EXPECT_EQ(files.Open("/A.TXT", Access::kRead, handle), HostCondition::kNone);
  return handle;
}

// The holder's end closes the handle; a move hands it on, and only its last holder closes it,
// once.
TEST(OwnedHandle, ClosedOnceByItsLastHolder) {
  FakeFileSystem files;
  files.AddFile("/A.TXT", "contents");
  {
    OwnedHandle first(files, OpenOne(files));
    EXPECT_TRUE(first.IsOpen());
    OwnedHandle second = std::move(first);
    EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_EQ(files.OpenHandles(), 1u);
    OwnedHandle third(files, OpenOne(files));
    third = std::move(second);  // the handle it held is closed
    EXPECT_EQ(files.OpenHandles(), 1u);
  }
  EXPECT_EQ(files.OpenHandles(), 0u);
  EXPECT_EQ(files.CountCalls(Operation::kClose), 2u);
}

// Close tells how the host's close went, and the handle is gone whatever it says.
TEST(OwnedHandle, CloseTellsTheHostsCondition) {
  FakeFileSystem files;
  files.AddFile("/A.TXT", "contents");
  OwnedHandle handle(files, OpenOne(files));
  files.FailCall(Operation::kClose, HostCondition::kIoError);
  EXPECT_EQ(handle.Close(), HostCondition::kIoError);
  EXPECT_FALSE(handle.IsOpen());
  EXPECT_EQ(handle.Close(), HostCondition::kNone);
  EXPECT_EQ(files.CountCalls(Operation::kClose), 1u);
}

}  // namespace
}  // namespace varnox::platform
