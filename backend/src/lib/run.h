#pragma once

namespace bonko {

// The backend's entry: builds the application and runs its event loop until the
// user quits. Returns the process exit code.
int run(int argc, char** argv);

}  // namespace bonko
