// Which numbered error a host condition becomes, by what the services were doing.
#pragma once

#include <cstdint>

#include "platform/file_system.h"

namespace varnox {

enum class HostStep {
  kSearch,      // listing the directories of a path, looking at an entry
  kOpenInput,   // opening an existing file to read it
  kOpenOutput,  // opening an existing file to write it
  kCreate,      // creating a new output file
  kRead,        // a block read from an input file
  kTransfer,    // emptying an output file or writing a block to it
  kClose,       // giving the handle back
};

// `condition` is never kNone.
uint16_t ErrorForHost(HostStep step, platform::HostCondition condition);

// The conditions that stop a search with an error instead of meaning that nothing is there:
// device failures and running out of handles or memory. Raises their error; returns for every
// other condition.
void RaiseSearchFailure(platform::HostCondition condition);

}  // namespace varnox
