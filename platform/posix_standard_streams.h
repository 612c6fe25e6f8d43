// The three standard descriptors of a Linux process, made safe before anything else is opened.
#pragma once

namespace varnox::platform::posix {

// Opens each of standard input, output and error that the process was started without on
// /dev/null. A file opened later takes the lowest free descriptor: were 0 or 1 free, the list
// could be read as the keyboard, or the screen's texts written into the output file.
void OpenClosedStandardStreams();

}  // namespace varnox::platform::posix
