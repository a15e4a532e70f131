#pragma once

#include "core/sound_lookup.h"

namespace bonko {

// Where sound names are looked up for this copy of the program, installed or in
// its build tree. Needs the application object (for the program's folder).
SoundSearchDirs soundSearchDirs();

}  // namespace bonko
