// One header, compiled as a file of the library the build gives it: WENLO_FENCE_HEADER names it.
#include WENLO_FENCE_HEADER
