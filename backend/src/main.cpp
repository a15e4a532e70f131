#include "lib/run.h"

int main(int argc, char** argv) { return bonko::run(argc, argv); }
