// The character type locale of a program that converts text with iconv.
#pragma once

namespace varnox::platform::posix {

// Sets the process's character type locale to C.UTF-8: iconv's transliteration depends on it,
// and the user's own locale would make the same list come out differently from run to run.
void UseUtf8CharacterTypes();

}  // namespace varnox::platform::posix
