#include "startup.h"

// Hands all the arguments to runStation and exits with its status.
int main(int argc, char** argv) { return blend::runStation(argc, argv); }
