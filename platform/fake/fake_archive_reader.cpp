#include "platform/fake/fake_archive_reader.h"

#include <algorithm>
#include <cstring>

namespace varnox::platform {

class FakeArchiveReading : public ArchiveReading {
 public:
  FakeArchiveReading(FakeArchiveReader& reader, const FakeArchiveReader::Archive& archive)
      : reader_(reader), archive_(archive) {}

  ArchiveCondition NextEntry(ArchiveEntry& entry) override {
    ++next_;
    offset_ = 0;
    const uint64_t total = archive_.fillers + archive_.entries.size();
    if (next_ > total) {
      reason_ = "truncated";
      return archive_.after;
    }
    current_ = nullptr;
    unpacked_ += archive_.headerBytes;
    if (next_ <= archive_.fillers) {
      entry = ArchiveEntry{"filler/" + std::to_string(next_), EntryKind::kRegular, false};
      return ArchiveCondition::kNone;
    }
    current_ = &archive_.entries[next_ - archive_.fillers - 1];
    entry = ArchiveEntry{current_->name, current_->kind, current_->encrypted};
    return ArchiveCondition::kNone;
  }

  ArchiveCondition ReadData(char* buffer, size_t size, size_t& count) override {
    count = 0;
    if (current_ == nullptr) return ArchiveCondition::kNone;
    if (current_->dataCondition != ArchiveCondition::kNone) {
      reason_ = "the data cannot be read";
      return current_->dataCondition;
    }
    ++reader_.pieces_;
    count = std::min({size, archive_.piece, current_->data.size() - offset_});
    std::memcpy(buffer, current_->data.data() + offset_, count);
    offset_ += count;
    unpacked_ += count;
    return ArchiveCondition::kNone;
  }

  bool PassingUnpacks() const override { return archive_.passingUnpacks; }
  uint64_t Unpacked() const override { return unpacked_; }
  std::string Reason() const override { return reason_; }

 private:
  FakeArchiveReader& reader_;
  const FakeArchiveReader::Archive& archive_;
  uint64_t next_ = 0;
  const FakeArchiveReader::Entry* current_ = nullptr;
  size_t offset_ = 0;
  uint64_t unpacked_ = 0;
  std::string reason_;
};

std::unique_ptr<ArchiveReading> FakeArchiveReader::Open(FileHandle handle,
                                                        ArchiveCondition& condition,
                                                        std::string& reason) {
  std::string contents;
  char buffer[4096];
  for (uint64_t offset = 0;;) {
    size_t count = 0;
    if (files_.ReadAt(handle, buffer, sizeof buffer, offset, count) != HostCondition::kNone) {
      condition = ArchiveCondition::kDamaged;
      reason = "the file cannot be read";
      return nullptr;
    }
    if (count == 0) break;
    contents.append(buffer, count);
    offset += count;
  }
  const auto it = archives_.find(contents);
  if (it == archives_.end()) {
    condition = ArchiveCondition::kNotArchive;
    reason = "Unrecognized archive format";
    return nullptr;
  }
  ++opened_;
  condition = ArchiveCondition::kNone;
  return std::make_unique<FakeArchiveReading>(*this, it->second);
}

}  // namespace varnox::platform
